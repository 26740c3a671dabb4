#pragma once
// Header, long-name and footer lines of a part. All three are 69 characters
// and end in the same marker bytes and checks (Y, ZZ).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sevenplus {

struct Header {
    int part = 0;            // 1-based
    int parts = 0;           // total
    std::string dos_name;    // as in the header, trimmed, e.g. "RAND40K.BIN"
    uint32_t file_size = 0;
    int block_lines = 0;     // lines per part (the whole line count for one part)
    bool long_name_follows = false;
};

struct Footer {
    std::optional<uint32_t> timestamp;  // DOS time
};

std::string make_header(const Header& h, int lines_in_part);
std::string make_long_name_line(std::string_view name);  // name already <= 60
std::string make_footer(std::string_view dos_base, int part, int parts, uint32_t timestamp);

// Y and ZZ of a 69-character meta line.
bool meta_checks_ok(std::string_view line);

// The checks of a 69-character meta line with one byte changed, for the
// one-character repair: what meta_checks_ok would say of each of the 255
// other values at each place, from the line's own checks, without going
// over the line again for each. The line must outlive this.
class MetaChecks {
public:
    explicit MetaChecks(std::string_view line);
    // meta_checks_ok of the line with the byte at `at` made `c`.
    bool ok_with(size_t at, uint8_t c) const;

private:
    const uint8_t* p_;
    uint16_t forward_;  // over bytes 0..65, for Y at 66
    uint16_t reverse_;  // over bytes 66..0, for ZZ at 67 and 68
};

bool looks_like_header(std::string_view line);
bool looks_like_footer(std::string_view line);

std::optional<Header> parse_header(std::string_view line);
// The name in a long-name line, or nothing when the line is not one.
std::optional<std::string> parse_long_name(std::string_view line);
Footer parse_footer(std::string_view line);

}  // namespace sevenplus
