/*
 * Start-up helpers: fit a buffer size to free memory, build the usage banner, and find the running
 * program's own path.
 */
#include "config/startup.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "host/format.h"

int32_t adjust_bufsize(int32_t BufSize, unsigned long free_bytes) {
  // A non-positive size is returned unchanged; for example, 1000 with 600 free bytes gives 300.
  if (BufSize > 0 && static_cast<unsigned long>(BufSize) > free_bytes)
    return static_cast<int32_t>(free_bytes / 2);
  return BufSize;
}

std::string usage_banner() {
  return std::string("ZEB-7 Server for ZEB to handle /ack,/qsl,/req & 7+ files\n") +
         "Usage: zeb-7 MESSAGE-FILE - CALLSIGN   or   zeb-7 UPDATE\n" +
         strprintf("This is version %s (R=Public/\xE1=Beta Release)\n", kVersion) +
         "Settings are read from the .cfg file beside this program.\n" +
         "Questions and reports go to your station's sysop.\n";
}

std::string own_program_path(const char* argv0) {
  std::vector<char> buf(PATH_MAX + 1);
  // readlink adds no terminator, so the string is built from the returned length; on failure it
  // falls back to argv0, or "zeb-7" when that is null.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n > 0) return std::string(buf.data(), static_cast<size_t>(n));
  return argv0 ? argv0 : "zeb-7";
}
