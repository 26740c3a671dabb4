#pragma once
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace sevenplus {

// A file written under a temporary name in its target directory and renamed
// onto the final name by commit(); removed if never committed. An unnamed
// one has no name at all until commit() links it under the final one.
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
    // Creates the file without a name (O_TMPFILE) where the file system can,
    // for a run that writes many files: the kernel then neither enters nor
    // removes a temporary name for each, and a run that stops leaves
    // nothing behind. commit() links it under the final name when that is
    // free and goes through a temporary name and a rename when it is taken
    // (or when the kernel will not link it); where no unnamed file can be
    // made, this is open(dir, dirfd).
    bool open_unnamed(const std::string& dir, int dirfd = AT_FDCWD);
    bool write(const void* p, size_t n);
    bool pwrite_at(const void* p, size_t n, uint64_t off);
    bool flush();
    bool truncate(uint64_t size);
    int fd() const { return fd_; }
    // Where the data lies until commit() (relative to the `dirfd` given);
    // empty for an unnamed file.
    const std::string& temp_path() const { return temp_; }
    // Renames onto dir + name. With `sync` the data is on disk first, so
    // that after a power cut the name shows the whole file or the old one:
    // for what only this run has (a decoded file, the decode state, a
    // report), not for parts that can be made again from the original.
    bool commit(const std::string& final_path, std::optional<std::time_t> mtime = std::nullopt, bool sync = false);
    void discard();

private:
    enum class Named { Failed, AsFinal, AsTemp, AsCopy };
    std::string next_temp_name() const;
    bool open_named();
    // Links the unnamed file under `final_path` when that is free; else
    // under a temporary name, or copies it into a named one.
    Named name_unnamed(const std::string& final_path);
    bool write_out(const char* p, size_t n);
    int fd_ = -1;
    int dirfd_ = AT_FDCWD;
    std::string dir_;
    bool unnamed_ = false;
    std::string temp_;
    std::string buf_;
};

}  // namespace sevenplus
