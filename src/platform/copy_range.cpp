#include "platform/copy_range.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file.h"
#include "platform/line_reader.h"

namespace plat {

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

long long copy_range(File& in, long long from, long long len, File& out, CopyPath path) {
  if (!in || !out || !out.flush()) return -1;
  const int ifd = in.fd(), ofd = out.fd();
  if (len < 0) {
    struct stat st;
    if (::fstat(ifd, &st) != 0) return -1;
    len = std::max<long long>(st.st_size - from, 0);
  }
  // The kernel copies refuse a file opened for appending; its end is the
  // place to write, so the flag is set aside for the copy and put back.
  const int flags = ::fcntl(ofd, F_GETFL);
  if (flags < 0) return -1;
  const bool append = (flags & O_APPEND) != 0;
  if (append && (::fcntl(ofd, F_SETFL, flags & ~O_APPEND) != 0 || ::lseek(ofd, 0, SEEK_END) < 0))
    return -1;
  off_t at = static_cast<off_t>(from);
  long long left = len;
  Step step = Step::Unsupported;
  if (path == CopyPath::Kernel) {
    step = kernel_copy(ifd, at, left, ofd, false);
    if (step == Step::Unsupported) step = kernel_copy(ifd, at, left, ofd, true);
  }
  if (step == Step::Unsupported) step = user_copy(ifd, at, left, ofd);
  bool ok = step == Step::Done;
  if (append) ok = ::fcntl(ofd, F_SETFL, flags) == 0 && ok;
  // The C library keeps its own idea of the position; it learns the new one.
  ok = out.resync() && ok;
  // A failed copy counts like any failed write to `out`: the run that made
  // it publishes nothing.
  return out.note(ok) ? len - left : -1;
}

}  // namespace plat
