#pragma once
// What is known about a file being decoded: from the headers, from an error
// report, or from the index kept beside an incomplete decode.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout.hpp"

namespace sevenplus {

struct FileInfo {
    std::string dos_name;                  // e.g. "RAND40K.BIN"
    std::optional<std::string> long_name;  // from the long-name line of part 1
    uint32_t size = 0;
    int block = 0;
    uint32_t timestamp = 0;

    Layout layout() const;
    // Name to write the decoded file under: the long name when it is a plain
    // name, else the lower-cased 8.3 name (made safe the same way).
    std::string output_name() const;
    // Lower-cased 8.3 base name: names of .7mf, .7ix, .cor files.
    std::string lower_base() const;
    // Checks that size, block and part count are within what the format allows.
    bool plausible() const;
};

// One flag per code line of the whole file, numbered across parts.
using MissingLines = std::vector<uint8_t>;

inline size_t count_missing(const MissingLines& m) {
    size_t n = 0;
    for (uint8_t b : m) n += b;
    return n;
}

// Bad lines as [first, end) global line numbers, (part-1)*block + line;
// adjacent lines form one range, also across a part boundary.
using LineRanges = std::vector<std::pair<uint32_t, uint32_t>>;
LineRanges ranges_of(const MissingLines& missing);

}  // namespace sevenplus
