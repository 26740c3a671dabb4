#include "server/listing_size.h"

#include <algorithm>
#include <cstring>

#include "platform/file_window.h"

namespace {

constexpr size_t kPiece = 80;

}  // namespace

ListingSize listing_size(plat::File& dirc, size_t block) {
  ListingSize r;
  // Each "&" or CR is looked at only once the piece it could begin (81 bytes
  // with a CR LF at its end) lies whole in the window, or the file ends
  // within it.
  plat::FileWindow w(dirc.fd(), std::max(block, 4 * (kPiece + 1)));
  long long line_start = 0;  // offset of the line the window's next byte is in
  // The listing is the file read with CR LF as LF, less the pieces left out.
  long long removed = 0, folds = 0;
  size_t done = 0;  // bytes of the window looked at
  while (true) {
    w.slide(done);
    done = 0;
    const size_t len = w.size();
    const long long base = w.base();
    // Bytes up to `safe` have their whole piece in the window.
    const size_t safe = w.safe(kPiece + 1);
    const char* b = w.data();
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
        r.no_cr = false;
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
    done = safe;
    if (w.at_end() && done >= len) break;
  }
  r.bytes = w.base() + static_cast<long long>(w.size()) - folds - removed;
  return r;
}
