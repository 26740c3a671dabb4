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
// repaired line. Its line number must lie in `want`: the 29 check bits alone
// let about one in 100,000 lines with two damaged characters through as a
// wrong "repair"; knowing where the line stands rules nearly all of those out.
struct LineRange {
    unsigned first, last;
};
bool repair_line(std::string_view raw, LineRange want, uint8_t* out69, unsigned& line_no);

// The checks of a line's first 64 characters: the inner one (low 16 bits)
// and their share of the outer one (high 16 bits), from the table every
// processor uses, and by carry-less multiplication where the processor has
// it (false where not). The tests hold one against the other.
uint32_t checks_by_table(const uint8_t* line);
bool checks_by_clmul(const uint8_t* line, uint32_t& out);

}  // namespace sevenplus
