/*
 * Maps a part number to its file extension and back, writing split parts in hex.
 */
#include "layout.hpp"

namespace sevenplus {

std::string part_file_name(const std::string& lower_base, int part, int parts) {
    if (parts == 1) return lower_base + ".7pl";
    // Only the low 8 bits of part are written, so part 10 gives ".p0a".
    const char ext[] = {'.', 'p', "0123456789abcdef"[(part >> 4) & 0xF], "0123456789abcdef"[part & 0xF], '\0'};
    return lower_base + ext;
}

namespace {
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
}  // namespace

int part_file_number(const std::string& lower_name, const std::string& lower_base) {
    // The name must be base plus exactly four characters, so ext below always has four.
    if (lower_name.size() != lower_base.size() + 4 || lower_name.compare(0, lower_base.size(), lower_base) != 0)
        return -1;
    const std::string ext = lower_name.substr(lower_base.size());
    if (ext == ".7pl") return 0;
    if (ext[0] == '.' && ext[1] == 'p' && is_hex_digit(ext[2]) && is_hex_digit(ext[3]))
        return std::stoi(ext.substr(2), nullptr, 16);
    return -1;
}

}  // namespace sevenplus
