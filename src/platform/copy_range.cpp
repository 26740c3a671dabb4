#include "platform/copy_range.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/disk.h"
#include "platform/file.h"

namespace plat {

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
  const long long copied = disk().copy(ifd, from, len, ofd, path == CopyPath::Kernel);
  bool ok = copied >= 0;
  if (append) ok = ::fcntl(ofd, F_SETFL, flags) == 0 && ok;
  // The C library keeps its own idea of the position; it learns the new one.
  ok = out.resync() && ok;
  // A failed copy counts like any failed write to `out`: the run that made
  // it publishes nothing.
  return out.note(ok) ? copied : -1;
}

void start_writeback(File& f) {
  if (f) ::sync_file_range(f.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace plat
