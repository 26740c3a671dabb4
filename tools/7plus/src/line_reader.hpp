#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace sevenplus {

// Reads a file line by line, accepting LF, CR or CR LF. Lines longer than
// `max` are cut (and flagged) so that junk never makes us hold much memory.
class LineReader {
public:
    explicit LineReader(size_t max = 512) : max_(max) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // Fails for anything but a regular file of at most `max_bytes`.
    bool open(const std::string& path, uint64_t max_bytes = UINT64_MAX);
    bool next(std::string& line, bool& overlong);
    uint64_t lines_read() const { return count_; }

private:
    static constexpr size_t kChunk = 65536;
    bool fill();
    int fd_ = -1;
    size_t chunk_ = kChunk;
    size_t max_;
    std::string buf_;
    size_t pos_ = 0;
    bool eof_ = false;
    bool pending_cr_ = false;
    uint64_t count_ = 0;
};

}  // namespace sevenplus
