#pragma once
// File system helpers: DOS-style paths, case-insensitive lookup, output that
// appears under its final name only when complete, modification times.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace sevenplus {

// Turns '\' into '/', so that DOS-style arguments work.
std::string normalize_path(std::string p);
// "dir/name" -> {"dir/", "name"}; "name" -> {"", "name"}.
std::pair<std::string, std::string> split_path(const std::string& p);

bool file_exists(const std::string& path);
bool is_directory(const std::string& path);
std::optional<uint64_t> file_size(const std::string& path);
std::optional<std::time_t> file_mtime(const std::string& path);
bool set_mtime(const std::string& path, std::time_t t);

// Names of the regular files in `dir` ("" = current directory).
std::vector<std::string> list_dir(const std::string& dir);
// Finds `name` in `dir` ignoring case; an exact match wins.
std::optional<std::string> find_ci(const std::string& dir, const std::string& name);

// A file written under a temporary name in its target directory and renamed
// onto the final name by commit(); removed if never committed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool open(const std::string& dir);
    bool write(const void* p, size_t n);
    bool pwrite_at(const void* p, size_t n, uint64_t off);
    bool flush();
    bool truncate(uint64_t size);
    int fd() const { return fd_; }
    // Renames onto dir + name. Fails without -y when the name exists.
    bool commit(const std::string& final_path, std::optional<std::time_t> mtime = std::nullopt);
    void discard();

private:
    int fd_ = -1;
    std::string temp_;
    std::string buf_;
};

// Reads a file line by line, accepting LF, CR or CR LF. Lines longer than
// `max` are cut (and flagged) so that junk never makes us hold much memory.
class LineReader {
public:
    explicit LineReader(size_t max = 512) : max_(max) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    bool open(const std::string& path);
    bool next(std::string& line, bool& overlong);
    uint64_t lines_read() const { return count_; }

private:
    bool fill();
    int fd_ = -1;
    size_t max_;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool pending_cr_ = false;
    uint64_t count_ = 0;
};

// Parts, error reports and correction files are a few tens of KB; anything
// far larger is refused before it is read.
constexpr uint64_t kMaxTextFileBytes = 16u << 20;

bool write_text_file(const std::string& dir, const std::string& name, const std::string& text);

}  // namespace sevenplus
