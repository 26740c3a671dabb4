// A window sliding over a file from its start, in large blocks, for scans
// that look only at a few kinds of bytes (found with memchr) and need a few
// bytes of look-ahead behind each.
#pragma once

#include <cstddef>
#include <vector>

namespace plat {

// Reads up to `n` bytes at offset `at` with pread, resuming after signals.
// 0 at the end of the file or on a read error (a line read ends there too).
size_t read_at(int fd, char* buf, size_t n, long long at);

class FileWindow {
 public:
  // `size` bytes of `fd` at a time; the first slide() fills the window.
  FileWindow(int fd, size_t size) : fd_(fd), buf_(size) {}

  // Drops the first `done` bytes of the window and fills it up again.
  void slide(size_t done);

  const char* data() const { return buf_.data(); }
  size_t size() const { return len_; }
  // Offset in the file of data()[0].
  long long base() const { return base_; }
  // True when the file ends within the window.
  bool at_end() const { return end_; }
  // Bytes that have `ahead` bytes behind them in the window, or the end of
  // the file.
  size_t safe(size_t ahead) const { return end_ ? len_ : (len_ > ahead ? len_ - ahead : 0); }

 private:
  int fd_;
  std::vector<char> buf_;
  size_t len_ = 0;
  long long base_ = 0;
  bool end_ = false;
};

}  // namespace plat
