// Preloaded into the 7plus program by the fault tests: counts the calls that
// put data on disk (write/pwrite to files, fsync, and rename/renameat/linkat,
// which put a file under its name) and makes call N
// of one kind fail with EIO, so that every step of a run can be made to fail.
//   SEVENPLUS_FAULT=write:N | fsync:N | rename:N   (no variable: only count)
//   SEVENPLUS_FAULT_COUNTS=FILE   the counts "write fsync rename" at exit
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

enum Kind { kWrite, kFsync, kRename, kKinds };
int counts[kKinds];
int fail_kind = -1;
long fail_at = 0;
bool armed = false;

void arm() {
    if (armed) return;
    armed = true;
    const char* f = getenv("SEVENPLUS_FAULT");
    if (!f) return;
    const char* colon = strchr(f, ':');
    if (!colon) return;
    const size_t n = static_cast<size_t>(colon - f);
    if (strncmp(f, "write", n) == 0) fail_kind = kWrite;
    else if (strncmp(f, "fsync", n) == 0) fail_kind = kFsync;
    else if (strncmp(f, "rename", n) == 0) fail_kind = kRename;
    fail_at = atol(colon + 1);
}

// Counts the call; true when this one is to fail.
bool hit(Kind k) {
    arm();
    return ++counts[k] == fail_at && fail_kind == k;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void report() {
    const char* path = getenv("SEVENPLUS_FAULT_COUNTS");
    if (!path) return;
    char buf[64];
    const int n = snprintf(buf, sizeof buf, "%d %d %d\n", counts[kWrite], counts[kFsync], counts[kRename]);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    static auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    real_write(fd, buf, static_cast<size_t>(n));
    close(fd);
}

}  // namespace

// The console (stdout, stderr) is not a file the run stores.
static bool fails_file_write(int fd) {
    if (fd <= 2 || !hit(kWrite)) return false;
    errno = EIO;
    return true;
}

extern "C" {

ssize_t write(int fd, const void* p, size_t n) {
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return fails_file_write(fd) ? -1 : next(fd, p, n);
}

ssize_t pwrite(int fd, const void* p, size_t n, off_t off) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return fails_file_write(fd) ? -1 : next(fd, p, n, off);
}

ssize_t pwrite64(int fd, const void* p, size_t n, off_t off) {
    static auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    return fails_file_write(fd) ? -1 : next(fd, p, n, off);
}

int fsync(int fd) {
    static auto next = real<int (*)(int)>("fsync");
    if (hit(kFsync)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

int rename(const char* from, const char* to) {
    static auto next = real<int (*)(const char*, const char*)>("rename");
    if (hit(kRename)) {
        errno = EIO;
        return -1;
    }
    return next(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (hit(kRename)) {
        errno = EIO;
        return -1;
    }
    return next(from_dir, from, to_dir, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (hit(kRename)) {
        errno = EIO;
        return -1;
    }
    return next(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
