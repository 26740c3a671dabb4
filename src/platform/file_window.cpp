/*
 * Reads a file into a fixed buffer that moves forward: slide() shifts unconsumed bytes to the
 * front and refills with pread from the offset just past them.
 */
#include "platform/file_window.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

size_t read_at(int fd, char* buf, size_t n, long long at) {
  while (true) {
    ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

void FileWindow::slide(size_t done) {
  std::memmove(buf_.data(), buf_.data() + done, len_ - done);
  base_ += static_cast<long long>(done);
  len_ -= done;
  while (len_ < buf_.size() && !end_) {
    size_t got = read_at(fd_, buf_.data() + len_, buf_.size() - len_, base_ + static_cast<long long>(len_));
    // A zero read, at the end or on an error, stops all further filling.
    if (got == 0) end_ = true;
    len_ += got;
  }
}

}  // namespace plat
