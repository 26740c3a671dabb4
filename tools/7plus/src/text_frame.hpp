#pragma once
// The text framing shared by error reports and correction files:
// " go_text. TITLE", body lines, "CRC xxxx", " stop_text.".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sevenplus {

// CRC over the body lines, each followed by one LF.
uint16_t body_crc(const std::vector<std::string>& body);

// Frames body lines into a complete text file named `title` (e.g. "X.ERR").
std::string frame_text(const std::string& title, const std::vector<std::string>& body);

// Reads a framed text file; the body lines, or nothing when there is no
// frame. `crc_ok` tells whether the stored CRC matched.
std::optional<std::vector<std::string>> read_framed(const std::string& path, bool& crc_ok);

}  // namespace sevenplus
