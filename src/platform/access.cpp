/*
 * Answers access questions with stat, then access(2). access(2) checks the real user and group
 * IDs. A missing path, or one of the wrong kind, gives false.
 */
#include "platform/access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/platform.h"

namespace plat {

namespace {

bool stat_native(const std::string& native_path, struct stat& st) {
  return ::stat(native_path.c_str(), &st) == 0;
}

}  // namespace

bool is_executable(const std::string& path) {
  std::string p = program_path(path);
  struct stat st;
  return stat_native(p, st) && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

bool is_writable_dir(const std::string& path) {
  std::string p = native(path);
  struct stat st;
  // Creating a file in a directory needs both write and search permission on it.
  return stat_native(p, st) && S_ISDIR(st.st_mode) && ::access(p.c_str(), W_OK | X_OK) == 0;
}

bool is_readable_file(const std::string& path) {
  std::string p = native(path);
  struct stat st;
  return stat_native(p, st) && S_ISREG(st.st_mode) && ::access(p.c_str(), R_OK) == 0;
}

char unmapped_drive(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return 0;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  std::string var = std::string("ZEB7_DRIVE_") + letter;
  const char* v = std::getenv(var.c_str());
  // A variable set but empty counts as unmapped. For example, "c:\x" with ZEB7_DRIVE_C unset gives
  // 'C', and "x" gives 0.
  return v && *v ? 0 : letter;
}

}  // namespace plat
