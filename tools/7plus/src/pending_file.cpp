#include "pending_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace sevenplus {

PendingFile::~PendingFile() { discard(); }

namespace {

// Set once the kernel refused an unnamed file or linking one: the rest of
// the run uses temporary names instead of trying again for every file.
bool unnamed_refused = false;

// Copies the whole of `from` to `to` from the start.
bool copy_all(int from, int to) {
    char buf[65536];
    for (off_t off = 0;;) {
        const ssize_t r = ::pread(from, buf, sizeof buf, off);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::write(to, buf + done, static_cast<size_t>(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            done += w;
        }
        off += r;
    }
}

}  // namespace

std::string PendingFile::next_temp_name() const {
    // A name of our own: the process number is asked once per run, and a
    // counter makes each name of the run new.
    static unsigned serial = 0;
    static const std::string pid = std::to_string(::getpid());
    return (dirfd_ == AT_FDCWD ? dir_ : std::string()) + ".7plus-" + pid + "-" + std::to_string(serial++);
}

bool PendingFile::open(const std::string& dir, int dirfd) {
    discard();
    dirfd_ = dirfd;
    dir_ = dir;
    return open_named();
}

bool PendingFile::open_unnamed(const std::string& dir, int dirfd) {
    discard();
    dirfd_ = dirfd;
    dir_ = dir;
    if (!unnamed_refused) {
        // Mode 0666 and the umask, as for a named one.
        const std::string where = dirfd == AT_FDCWD && !dir.empty() ? dir : std::string(".");
        fd_ = ::openat(dirfd, where.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            return true;
        }
        // An older kernel or a file system without unnamed files.
        unnamed_refused = true;
    }
    return open_named();
}

bool PendingFile::open_named() {
    // Created with O_EXCL: it cannot be a name that is there already, nor a
    // link planted under it. Created with mode 0666, the kernel applies the
    // umask, so the result looks like any other file the user creates
    // without a umask or chmod call for each file.
    for (int tries = 0; tries < 1000; ++tries) {
        std::string name = next_temp_name();
        fd_ = ::openat(dirfd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
            return true;
        }
        // A name left by an earlier process of the same number: the next one.
        if (errno != EEXIST) return false;
    }
    return false;
}

PendingFile::Named PendingFile::name_unnamed(const std::string& final_path) {
    unnamed_ = false;
    if (::linkat(fd_, "", dirfd_, final_path.c_str(), AT_EMPTY_PATH) == 0) return Named::AsFinal;
    if (errno == EEXIST) {
        // An older file is replaced as always: by renaming over it.
        for (int tries = 0; tries < 1000; ++tries) {
            std::string name = next_temp_name();
            if (::linkat(fd_, "", dirfd_, name.c_str(), AT_EMPTY_PATH) == 0) {
                temp_ = std::move(name);
                return Named::AsTemp;
            }
            if (errno != EEXIST) return Named::Failed;
        }
        return Named::Failed;
    }
    // The kernel would not link it (linking by descriptor is not allowed
    // to us here, or it failed): the data goes into a named temporary, as
    // every later file of the run will.
    unnamed_refused = true;
    const int from = fd_;
    fd_ = -1;
    const bool copied = open_named() && copy_all(from, fd_);
    ::close(from);
    return copied ? Named::AsCopy : Named::Failed;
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
    // Times and data are settled before the file shows under its name.
    auto settle = [&] {
        if (mtime) {
            struct timespec ts[2];
            ts[0].tv_sec = *mtime;
            ts[0].tv_nsec = 0;
            ts[1] = ts[0];
            ::futimens(fd_, ts);
        }
        return !sync || ::fsync(fd_) == 0;
    };
    bool ok = settle();
    bool placed = false;
    if (ok && unnamed_) {
        const Named n = name_unnamed(final_path);
        placed = n == Named::AsFinal;
        ok = n != Named::Failed && (n != Named::AsCopy || settle());
    }
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    if (!ok || !closed || placed) return ok && closed;
    if (::renameat(dirfd_, temp_.c_str(), dirfd_, final_path.c_str()) != 0) return false;
    temp_.clear();
    return true;
}

void PendingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    buf_.clear();
    if (!temp_.empty()) ::unlinkat(dirfd_, temp_.c_str(), 0);
    temp_.clear();
}

}  // namespace sevenplus
