/*
 * Packs a local time into the 32-bit MS-DOS layout and back: years since 1980 from bit 25, month
 * from bit 21, day from bit 16, hour from bit 11, minute from bit 5, and seconds halved in the
 * lowest five bits. Also prints and parses that value as hex.
 */
#include "dos_time.hpp"

#include <cstdio>

namespace sevenplus {

uint32_t to_dos_time(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900 - 1980;
    // Year 0, month 1, day 1, midnight.
    if (year < 0) return (1u << 21) | (1u << 16);  // before 1980: 1980-01-01
    // Seven bits hold at most 127, so later years stay at 2107.
    if (year > 127) year = 127;
    return (uint32_t(year) << 25) | (uint32_t(tm.tm_mon + 1) << 21) | (uint32_t(tm.tm_mday) << 16) |
           (uint32_t(tm.tm_hour) << 11) | (uint32_t(tm.tm_min) << 5) | (uint32_t(tm.tm_sec) / 2);
}

std::optional<std::time_t> from_dos_time(uint32_t d) {
    std::tm tm{};
    tm.tm_year = int(d >> 25) + 80;
    tm.tm_mon = int((d >> 21) & 0xF) - 1;
    tm.tm_mday = int((d >> 16) & 0x1F);
    tm.tm_hour = int((d >> 11) & 0x1F);
    tm.tm_min = int((d >> 5) & 0x3F);
    tm.tm_sec = int(d & 0x1F) * 2;
    tm.tm_isdst = -1;
    // Out-of-range fields are refused here because mktime would otherwise roll them into a
    // different date.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return std::nullopt;
    std::time_t t = mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::string dos_time_hex(uint32_t dos) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(dos));
    return buf;
}

std::optional<uint32_t> parse_hex32(const std::string& s) {
    // At most 8 digits, so the value cannot overflow 32 bits.
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

}  // namespace sevenplus
