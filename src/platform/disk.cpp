#include "platform/disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

RealDisk real_disk;
Disk* current = &real_disk;

}  // namespace

Disk& disk() { return *current; }
void set_disk(Disk* d) { current = d ? d : &real_disk; }

bool RealDisk::write(std::FILE* f, std::string_view s) {
  // fwrite resumes short and interrupted writes itself; a shortfall is an
  // error (ENOSPC, EFBIG, EIO) that it leaves in errno.
  return std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

namespace {

// Flushes the stream, then `call` (fsync or fdatasync) on its descriptor.
bool flush_and(std::FILE* f, int (*call)(int)) {
  if (std::fflush(f) != 0) return false;
  int r;
  do r = call(fileno(f));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace

bool RealDisk::sync(std::FILE* f) { return flush_and(f, ::fsync); }

bool RealDisk::sync_data(std::FILE* f) { return flush_and(f, ::fdatasync); }

bool RealDisk::close(std::FILE* f) { return std::fclose(f) == 0; }

bool RealDisk::sync_dir(const std::string& native_dir) {
  int fd = ::open(native_dir.empty() ? "." : native_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int r;
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return r == 0;
}

bool RealDisk::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool RealDisk::remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RealDisk::truncate(const std::string& path, long long size) {
  int r;
  do r = ::truncate(path.c_str(), static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

int RealDisk::lock(const std::string& path) {
  // Close-on-exec: a 7plus started by this run must not hold the station
  // after we are gone. Nothing else in the program opens this file, since
  // closing any descriptor of it would drop the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  int r;
  do r = ::flock(fd, LOCK_EX);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace plat
