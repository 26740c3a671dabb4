#include "platform/line_reader.h"

#include "platform/file_window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

LineReader::LineReader(int fd, long long start, size_t block)
    : LineReader(
          [fd, at = start](char* buf, size_t n) mutable -> size_t {
            size_t got = read_at(fd, buf, n, at);
            at += static_cast<long long>(got);
            return got;
          },
          block) {
  offset_ = start;
}

LineReader::LineReader(Source source, size_t block)
    : source_(std::move(source)), block_(std::max<size_t>(block, 1)) {}

// The block is filled before it is read, so it is not cleared first: a
// reader is made for every file a run reads.
void LineReader::grow(size_t cap) {
  std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(cap);
  if (len_ > 0) std::memcpy(bigger.get(), buf_.get(), len_);
  buf_ = std::move(bigger);
  cap_ = cap;
}

// Makes at least `want` bytes available behind pos_, or all that is left.
bool LineReader::fill(size_t want) {
  if (on_refill_) on_refill_();
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  if (cap_ < std::max(want, block_)) grow(std::max(want, block_));
  while (len_ < want && !end_) {
    size_t room = std::min(block_, cap_ - len_);
    if (room == 0) {
      grow(cap_ + block_);
      continue;
    }
    size_t got = source_(buf_.get() + len_, room);
    if (got == 0) end_ = true;
    len_ += got;
  }
  return len_ > 0;
}

bool LineReader::next(std::string_view& line, size_t limit) {
  limit = std::max<size_t>(limit, 1);
  // One byte beyond the limit decides whether a CR at the limit pairs with
  // an LF, as the C library's look-ahead does.
  if (len_ - pos_ < limit + 1 && !end_) fill(limit + 1);
  const size_t avail = len_ - pos_;
  if (avail == 0) {
    eof_ = true;
    line = {};
    return false;
  }
  char* p = buf_.get() + pos_;
  const size_t look = std::min(avail, limit + 1);
  char* nl = static_cast<char*>(std::memchr(p, '\n', look));
  size_t raw, out;
  if (nl && static_cast<size_t>(nl - p) < limit) {
    raw = static_cast<size_t>(nl - p) + 1;
    out = raw;
    if (nl > p && nl[-1] == '\r') {
      nl[-1] = '\n';
      --out;
      ++folded_;
    }
  } else if (nl && p[limit - 1] == '\r') {
    // The CR LF straddles the limit: it still counts as one character.
    p[limit - 1] = '\n';
    raw = limit + 1;
    out = limit;
    ++folded_;
  } else {
    raw = std::min(avail, limit);
    out = raw;
  }
  const bool at_end = end_ && raw == avail;
  // Reading stopped short of the limit without a line end, or a CR was the
  // last byte and the look for its LF found the end.
  if (at_end && ((p[out - 1] != '\n' && out < limit) || p[raw - 1] == '\r')) eof_ = true;
  line = std::string_view(p, out);
  pos_ += raw;
  offset_ += static_cast<long long>(raw);
  return true;
}

void LineReader::finish(long long at) {
  pos_ = len_ = 0;
  end_ = eof_ = true;
  offset_ = at;
}

bool LineReader::read_line(std::string& out, size_t limit) {
  std::string_view v;
  bool got = next(v, limit);
  out.assign(v);
  return got;
}

}  // namespace plat
