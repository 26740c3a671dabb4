#include "server/listing_size.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kPiece = 80;

// Reads up to `n` bytes at `at`; 0 at the end or on a read error (as a line
// read ends there too).
size_t read_at(int fd, char* buf, size_t n, long long at) {
  while (true) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

}  // namespace

ListingSize listing_size(plat::File& dirc, size_t block) {
  ListingSize r;
  const int fd = dirc.fd();
  // A window of the file: `base` is the offset of buf[0]. Each "&" or CR is
  // looked at only once the piece it could begin (81 bytes with a CR LF at
  // its end) lies whole in the window, or the file ends within it.
  block = std::max(block, 4 * (kPiece + 1));
  std::vector<char> buf(block);
  long long base = 0;
  size_t len = 0;
  bool end = false;
  long long line_start = 0;  // offset of the line the window's next byte is in
  // The listing is the file read with CR LF as LF, less the pieces left out.
  long long removed = 0, folds = 0, total_bytes = 0;
  size_t done = 0;  // bytes of the window looked at
  while (true) {
    if (!end) {
      // Keep what is not looked at yet, fill the rest.
      std::memmove(buf.data(), buf.data() + done, len - done);
      base += static_cast<long long>(done);
      len -= done;
      done = 0;
      while (len < buf.size() && !end) {
        size_t got = read_at(fd, buf.data() + len, buf.size() - len, base + static_cast<long long>(len));
        if (got == 0) end = true;
        len += got;
        total_bytes = std::max(total_bytes, base + static_cast<long long>(len));
      }
    }
    // Bytes up to `safe` have their whole piece in the window.
    const size_t safe = end ? len : (len > kPiece + 1 ? len - (kPiece + 1) : 0);
    const char* b = buf.data();
    auto find = [&](size_t from, char c) {
      const void* p = std::memchr(b + from, c, safe - from);
      return p ? static_cast<size_t>(static_cast<const char*>(p) - b) : safe;
    };
    size_t amp = find(done, '&'), cr = find(done, '\r');
    for (size_t i = done; i < safe;) {
      const size_t at = std::min(amp, cr);
      // The line the byte at `at` lies in begins after the last LF before it.
      if (const void* lf = memrchr(b + i, '\n', at - i))
        line_start = base + (static_cast<const char*>(lf) - b) + 1;
      if (at >= safe) break;
      i = at + 1;
      if (at == cr) {
        if (at + 1 < len && b[at + 1] == '\n')
          ++folds;
        else
          r.lone_cr = true;
        cr = find(i, '\r');
        continue;
      }
      amp = find(i, '&');
      // An "&" that begins a piece: the piece, as read, is left out.
      const long long col = base + static_cast<long long>(at) - line_start;
      if (col % static_cast<long long>(kPiece) != 0) continue;
      const size_t avail = std::min(len - at, kPiece + 1);
      const void* lf = std::memchr(b + at, '\n', avail);
      const size_t nl = lf ? static_cast<size_t>(static_cast<const char*>(lf) - (b + at)) : avail;
      if (lf && nl < kPiece)
        removed += static_cast<long long>(nl + 1 - (nl > 0 && b[at + nl - 1] == '\r' ? 1 : 0));
      else
        removed += static_cast<long long>(std::min(avail, kPiece));
    }
    done = std::max(done, safe);
    if (end && done >= len) break;
  }
  r.bytes = total_bytes - folds - removed;
  return r;
}
