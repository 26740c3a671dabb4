/*
 * Makes upper-case 8.3 names, changes the case of ASCII letters only, and judges or shortens names
 * to be written. make_dos_name splits at the last dot and passes each side through dos_part, which
 * maps byte by byte with dos_char and stops at 8 or 3 characters.
 */
#include "dos_name.hpp"

#include <cctype>

namespace sevenplus {
namespace {
// Every byte not kept here, including '.', space and any byte of 0x80 or above, becomes '_'.
char dos_char(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<char>(c);
    switch (c) {
        case '!': case '#': case '$': case '%': case '-': case '_': case '`':
            return static_cast<char>(c);
        default:
            return '_';
    }
}
std::string dos_part(std::string_view s, size_t max) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < max; ++i) out += dos_char(static_cast<unsigned char>(s[i]));
    return out;
}
}  // namespace

DosName make_dos_name(std::string_view original) {
    size_t dot = original.rfind('.');
    // Example: "my file.tar.gz" splits at the last dot; "my file.tar" maps to "MY_FILE_TAR" and is
    // cut to "MY_FILE_", the extension is "GZ".
    if (dot == std::string_view::npos) return {dos_part(original, 8), ""};
    return {dos_part(original.substr(0, dot), 8), dos_part(original.substr(dot + 1), 3)};
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // This also refuses names like "a..b", not only the parent directory.
    if (name.find("..") != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ',' || c == '\'') return false;
    }
    return true;
}

std::string shorten_long_name(std::string_view name) {
    constexpr size_t kMax = 60;
    if (name.size() <= kMax) return std::string(name);
    size_t dot = name.rfind('.');
    // With no dot, or an extension of 60 or more characters, the name is simply cut. Otherwise a
    // 70-character name ending ".txt" keeps its first 56 characters plus ".txt", 60 in all.
    if (dot == std::string_view::npos || name.size() - dot >= kMax) return std::string(name.substr(0, kMax));
    std::string_view ext = name.substr(dot);
    return std::string(name.substr(0, kMax - ext.size())) + std::string(ext);
}

}  // namespace sevenplus
