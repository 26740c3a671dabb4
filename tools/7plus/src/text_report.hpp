#pragma once
// Error reports (.err) and the text framing they share with correction
// files: " go_text." line, body, "CRC xxxx", " stop_text.".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_info.hpp"

namespace sevenplus {

// CRC over the body lines, each followed by one LF.
uint16_t body_crc(const std::vector<std::string>& body);

// Frames body lines into a complete text file named `title` (e.g. "X.ERR").
std::string frame_text(const std::string& title, const std::vector<std::string>& body);

// Reads a framed text file; the body lines, or nothing when there is no
// frame. `crc_ok` tells whether the stored CRC matched.
std::optional<std::vector<std::string>> read_framed(const std::string& path, bool& crc_ok);

std::string format_error_report(const FileInfo& info, const MissingLines& missing);

struct ErrorReport {
    FileInfo info;
    MissingLines missing;
};
// Parses an error report; nothing (with a reason) when it is unusable.
std::optional<ErrorReport> parse_error_report(const std::string& path, std::string& why);

}  // namespace sevenplus
