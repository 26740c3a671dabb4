#pragma once
// One code line: 62 data bytes as 64 characters, then P (line number and
// inner check, 3 digits) and Q (outer check, 2 digits): 69 characters.
#include <cstdint>
#include <string_view>

namespace sevenplus {

constexpr int kLineChars = 69;
constexpr int kLineBytes = 62;
constexpr int kMaxLinesPerPart = 512;

void encode_line(const uint8_t* data62, unsigned line_no, uint8_t* out69);

// True when all checks of a 69-character line hold; gives its line number.
bool check_line(const uint8_t* line69, unsigned& line_no);

// Data of a checked line.
bool decode_line(const uint8_t* line69, uint8_t* data62);

// Tries to make a valid line out of `raw` (68, 69 or 70 characters) by
// changing, inserting or removing one character. On success `out69` holds the
// repaired line.
bool repair_line(std::string_view raw, uint8_t* out69, unsigned& line_no);

}  // namespace sevenplus
