#include "pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sevenplus {

PendingFile::~PendingFile() { discard(); }

bool PendingFile::open(const std::string& dir, int dirfd) {
    discard();
    dirfd_ = dirfd;
    // A name of our own, created with O_EXCL: it cannot be one that is there
    // already, nor a link planted under it. Created with mode 0666, the kernel
    // applies the umask, so the result looks like any other file the user
    // creates without a umask or chmod call for each part.
    // The process number is asked once per run; a name that is taken all
    // the same is skipped below.
    static unsigned serial = 0;
    static const std::string pid = std::to_string(::getpid());
    const std::string stem = (dirfd == AT_FDCWD ? dir : std::string()) + ".7plus-" + pid + "-";
    for (int tries = 0; tries < 1000; ++tries) {
        std::string name = stem + std::to_string(serial++);
        fd_ = ::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
            return true;
        }
        // A name left by an earlier process of the same number: the next one.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool PendingFile::write(const void* p, size_t n) {
    // Small pieces are gathered into large writes; a large one, with
    // nothing gathered before it, goes out as it is.
    if (buf_.empty() && n >= 8192) return write_out(static_cast<const char*>(p), n);
    buf_.append(static_cast<const char*>(p), n);
    if (buf_.size() >= 65536) return flush();
    return true;
}

bool PendingFile::write_out(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool PendingFile::flush() {
    const bool ok = write_out(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
}

bool PendingFile::pwrite_at(const void* p, size_t n, uint64_t off) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(off));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        c += w;
        n -= static_cast<size_t>(w);
        off += static_cast<uint64_t>(w);
    }
    return true;
}

bool PendingFile::truncate(uint64_t size) { return flush() && ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool PendingFile::commit(const std::string& final_path, std::optional<std::time_t> mtime, bool sync) {
    if (fd_ < 0 || !flush()) return false;
    if (mtime) {
        struct timespec ts[2];
        ts[0].tv_sec = *mtime;
        ts[0].tv_nsec = 0;
        ts[1] = ts[0];
        ::futimens(fd_, ts);
    }
    const bool synced = !sync || ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) return false;
    if (::renameat(dirfd_, temp_.c_str(), dirfd_, final_path.c_str()) != 0) return false;
    temp_.clear();
    return true;
}

void PendingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    if (!temp_.empty()) ::unlinkat(dirfd_, temp_.c_str(), 0);
    temp_.clear();
}

}  // namespace sevenplus
