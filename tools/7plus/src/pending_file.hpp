#pragma once
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace sevenplus {

// A file written under a temporary name in its target directory and renamed
// onto the final name by commit(); removed if never committed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary in `dir` ("" or ending in '/'). Given `dirfd`,
    // a descriptor of that directory, the temporary and the name commit()
    // gets are taken relative to it: a run that writes many files into one
    // directory then walks its path once, not on every call.
    bool open(const std::string& dir, int dirfd = AT_FDCWD);
    bool write(const void* p, size_t n);
    bool pwrite_at(const void* p, size_t n, uint64_t off);
    bool flush();
    bool truncate(uint64_t size);
    int fd() const { return fd_; }
    // Where the data lies until commit() (relative to the `dirfd` given).
    const std::string& temp_path() const { return temp_; }
    // Renames onto dir + name. With `sync` the data is on disk first, so
    // that after a power cut the name shows the whole file or the old one:
    // for what only this run has (a decoded file, the decode state, a
    // report), not for parts that can be made again from the original.
    bool commit(const std::string& final_path, std::optional<std::time_t> mtime = std::nullopt, bool sync = false);
    void discard();

private:
    bool write_out(const char* p, size_t n);
    int fd_ = -1;
    int dirfd_ = AT_FDCWD;
    std::string temp_;
    std::string buf_;
};

}  // namespace sevenplus
