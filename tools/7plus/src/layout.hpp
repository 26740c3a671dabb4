#pragma once
// How a file of a given size is cut into lines and parts.
#include <cstdint>
#include <string>

namespace sevenplus {

constexpr uint32_t kMaxFileSize = 255u * 512u * 62u;  // 8,094,720 bytes
constexpr int kMaxParts = 255;
constexpr int kDefaultSplitBytes = 10000;

struct Layout {
    uint32_t file_size = 0;
    int total_lines = 0;
    int block = 0;  // lines per part as written in the header
    int parts = 0;

    int lines_in(int part) const {
        return part < parts ? block : total_lines - (parts - 1) * block;
    }
    uint64_t offset_of(int part, int line) const {
        return (uint64_t(part - 1) * uint64_t(block) + uint64_t(line)) * 62u;
    }
};

inline int lines_for(uint32_t size) { return static_cast<int>((uint64_t(size) + 61) / 62); }

// Lines per part for "-sb SIZE": a line costs 71 bytes (69 + CR LF) and two
// lines go to header and footer; 0 means as large as allowed.
inline long lines_from_split_bytes(long bytes) {
    long l = bytes / 71 - 2;
    if (l == 0 || l > 512) return 512;
    return l;
}

// Fills in block and parts from file size and the wanted lines per part.
inline Layout make_layout(uint32_t size, int lines_per_part) {
    Layout l;
    l.file_size = size;
    l.total_lines = lines_for(size);
    l.parts = (l.total_lines + lines_per_part - 1) / lines_per_part;
    l.block = l.parts == 1 ? l.total_lines : lines_per_part;
    return l;
}

// Part file name: "base.7pl" for a single part, else "base.pXX" (hex).
std::string part_file_name(const std::string& lower_base, int part, int parts);
// The other way round, for lower-cased names: "base.p0a" -> 10,
// "base.7pl" -> 0, any other name -> -1.
int part_file_number(const std::string& lower_name, const std::string& lower_base);

}  // namespace sevenplus
