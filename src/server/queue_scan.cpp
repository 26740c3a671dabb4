#include "server/queue_scan.h"

#include <algorithm>
#include <cstring>

#include "platform/file_window.h"

namespace {

constexpr long long kPiece = 80;
constexpr size_t kLook = 5;  // "/EX\r\n"

}  // namespace

QueueHead find_messages(plat::File& queue, int count, size_t block) {
  QueueHead h;
  if (count <= 0) return h;
  plat::FileWindow w(queue.fd(), std::max(block, 4 * kLook));
  size_t done = 0;
  long long line_start = 0;
  while (true) {
    w.slide(done);
    const size_t len = w.size();
    const long long base = w.base();
    // A "/EX" before `safe` has its line end in the window, or the queue's end.
    const size_t safe = w.safe(kLook);
    const bool end = w.at_end();
    const char* b = w.data();
    size_t i = 0;
    while (i < safe) {
      // A "/" is rare in a queue of 7PLUS parts: the code never holds one.
      const void* hit = std::memchr(b + i, '/', safe - i);
      size_t at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - b) : safe;
      const size_t upto = std::min(at, safe);
      // CR LFs on the way, and where the line of the next "/EX" began.
      for (const char* cr = b + i; (cr = static_cast<const char*>(std::memchr(cr, '\r', b + upto - cr)));
           ++cr)
        if (cr + 1 < b + len && cr[1] == '\n') h.crlf = true;
      if (const void* lf = memrchr(b + i, '\n', upto - i))
        line_start = base + (static_cast<const char*>(lf) - b) + 1;
      if (at >= safe) {
        i = safe;
        break;
      }
      i = at + 1;
      if (at + 3 > len || b[at + 1] != 'E' || b[at + 2] != 'X') continue;
      if ((base + static_cast<long long>(at) - line_start) % kPiece != 0) continue;
      size_t stop = 0;  // just behind the message's last byte, 0: no end here
      if (at + 3 == len && end)
        stop = len;
      else if (at + 3 < len && b[at + 3] == '\n')
        stop = at + 4;
      else if (at + 4 < len && b[at + 3] == '\r' && b[at + 4] == '\n')
        stop = at + 5;
      if (stop == 0) continue;
      if (stop == at + 5) h.crlf = true;
      h.end = base + static_cast<long long>(stop);
      if (++h.messages == count) return h;
      // The line end belongs to the message; the next line starts behind it.
      line_start = h.end;
      i = stop;
    }
    done = i;
    if (end && done >= len) break;
  }
  // A last message without its "/EX" runs to the end of the queue.
  const long long size = w.base() + static_cast<long long>(w.size());
  if (size > h.end) {
    ++h.messages;
    h.end = size;
  }
  return h;
}
