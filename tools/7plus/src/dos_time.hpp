#pragma once
// MS-DOS timestamps (local time) as written in footers and reports.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace sevenplus {

uint32_t to_dos_time(std::time_t t);
std::optional<std::time_t> from_dos_time(uint32_t dos);

std::string dos_time_hex(uint32_t dos);  // always 8 upper-case hex digits
std::optional<uint32_t> parse_hex32(const std::string& s);
// A "[XXXXXXXX]" stamp. 64-bit builds of other programs write 12 digits with
// junk in front; the low 8 are the DOS time.
std::optional<uint32_t> parse_stamp(const std::string& bracketed);

}  // namespace sevenplus
