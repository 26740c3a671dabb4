#include "platform/disk.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/line_reader.h"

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

namespace {

// Errors that mean "this way of copying does not work between these files",
// not "the copy failed": the next way is tried from where this one stopped.
bool unsupported(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ||
         err == ENOTSUP || err == EBADF || err == ESPIPE;
}

enum class Step { Done, Unsupported, Failed };

Step kernel_copy(int in, off_t& at, long long& left, int out, bool use_sendfile) {
  while (left > 0) {
    size_t chunk = static_cast<size_t>(std::min<long long>(left, 1LL << 30));
    ssize_t n = use_sendfile ? ::sendfile(out, in, &at, chunk)
                             : ::copy_file_range(in, &at, out, nullptr, chunk, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unsupported(errno) ? Step::Unsupported : Step::Failed;
    }
    if (n == 0) break;  // the file is shorter than it was
    left -= n;
  }
  return Step::Done;
}

Step user_copy(int in, off_t& at, long long& left, int out) {
  std::vector<char> buf(kBlock);
  while (left > 0) {
    ssize_t got = ::pread(in, buf.data(), static_cast<size_t>(std::min<long long>(left, kBlock)), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Step::Failed;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(got - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Step::Failed;
      done += w;
    }
    at += got;
    left -= got;
  }
  return Step::Done;
}

}  // namespace

long long RealDisk::copy(int in, long long from, long long len, int out, bool kernel) {
  off_t at = static_cast<off_t>(from);
  long long left = len;
  Step step = Step::Unsupported;
  if (kernel) {
    step = kernel_copy(in, at, left, out, false);
    if (step == Step::Unsupported) step = kernel_copy(in, at, left, out, true);
  }
  if (step == Step::Unsupported) step = user_copy(in, at, left, out);
  return step == Step::Done ? len - left : -1;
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
