#pragma once
// Reads one part file: finds its header, takes the long name and the code
// lines, repairs what can be repaired, and stops at the footer.
#include <functional>
#include <optional>
#include <string>

#include "meta_lines.hpp"

namespace sevenplus {

struct PartResult {
    bool header_found = false;
    std::optional<std::string> long_name;
    std::optional<uint32_t> timestamp;
    int repaired = 0;
};

// Reads the first valid header of a file.
std::optional<Header> read_first_header(const std::string& path);

// Calls `on_line(line_no, data62)` for each good code line of part
// `expect.part`; header fields must agree with `expect`.
PartResult read_part(const std::string& path, const Header& expect,
                     const std::function<void(int, const uint8_t*)>& on_line);

}  // namespace sevenplus
