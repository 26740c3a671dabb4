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

}  // namespace sevenplus
