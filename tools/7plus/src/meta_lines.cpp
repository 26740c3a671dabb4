#include "meta_lines.hpp"

#include <cstring>

#include "code_line.hpp"
#include "crc.hpp"
#include "dos_time.hpp"
#include "radix.hpp"

namespace sevenplus {
namespace {

const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Pads `text` to 62 characters, adds the 8-bit test bytes, the marker and
// the checks.
std::string finish(std::string text, char pad, uint8_t marker) {
    text.resize(62, pad);
    text += "\xB0\xB1\xB2";
    text += static_cast<char>(marker);
    text.resize(kLineChars);
    auto* p = reinterpret_cast<uint8_t*>(text.data());
    p[66] = kDigitChar[crc(p, 66) % kRadix];
    put_digits(p + 67, crc_reverse(p, 67) & 0x7FFF, 2);
    return text;
}

bool parse_dec(std::string_view s, long& out) {
    if (s.empty()) return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

bool parse_hex(std::string_view s, long& out) {
    if (s.empty()) return false;
    long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return false;
        v = v * 16 + d;
    }
    out = v;
    return true;
}

// `v` with at least `width` digits in base 10 or 16 (upper case), zeros in
// front: printf's %0*u and %0*X, without printf, as every part needs two
// lines of them.
void put_number(std::string& s, unsigned v, unsigned base, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[v % base];
        v /= base;
    } while (v != 0);
    for (int i = n; i < width; ++i) s += '0';
    while (n > 0) s += digits[--n];
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

std::string make_header(const Header& h, int lines_in_part) {
    // " go_7+. %03d of %03d %-12s %07u %04X %03X (7PLUS v2.2) "
    std::string s = " go_7+. ";
    s.reserve(kLineChars);
    put_number(s, static_cast<unsigned>(h.part), 10, 3);
    s += " of ";
    put_number(s, static_cast<unsigned>(h.parts), 10, 3);
    s += ' ';
    s += h.dos_name;
    if (h.dos_name.size() < 12) s.append(12 - h.dos_name.size(), ' ');
    s += ' ';
    put_number(s, h.file_size, 10, 7);
    s += ' ';
    put_number(s, static_cast<unsigned>(lines_in_part * 64), 16, 4);
    s += ' ';
    put_number(s, static_cast<unsigned>(h.block_lines), 16, 3);
    s += " (7PLUS v2.2) ";
    return finish(std::move(s), ' ', '*');
}

std::string make_long_name_line(std::string_view name) {
    std::string text = "/";
    text += name;
    return finish(text, '/', '*');
}

std::string make_footer(std::string_view dos_base, int part, int parts, uint32_t timestamp) {
    // " stop_7+. (%s.7PL) [%08X]" or " stop_7+. (%s.P%02X/%02X) [%08X]"
    std::string s = " stop_7+. (";
    s.reserve(kLineChars);
    s += dos_base;
    if (parts == 1) {
        s += ".7PL";
    } else {
        s += ".P";
        put_number(s, static_cast<unsigned>(part), 16, 2);
        s += '/';
        put_number(s, static_cast<unsigned>(parts), 16, 2);
    }
    s += ") [";
    put_number(s, timestamp, 16, 8);
    s += ']';
    return finish(std::move(s), ' ', 0xDB);
}

bool meta_checks_ok(std::string_view line) {
    if (line.size() != kLineChars) return false;
    const uint8_t* p = bytes(line);
    if (p[66] != kDigitChar[crc(p, 66) % kRadix]) return false;
    return get_digits(p + 67, 2) == (crc_reverse(p, 67) & 0x7FFF);
}

MetaChecks::MetaChecks(std::string_view line)
    : p_(bytes(line)), forward_(crc(p_, 66)), reverse_(crc_reverse(p_, 67)) {}

bool MetaChecks::ok_with(size_t at, uint8_t c) const {
    const uint8_t delta = c ^ p_[at];
    // Y: the forward check over 0..65 against the character at 66. Byte
    // `at` is followed by 65 - at more in that pass.
    const uint16_t forward = at < 66 ? forward_ ^ crc_change(delta, 65 - at) : forward_;
    const uint8_t y = at == 66 ? c : p_[66];
    if (y != kDigitChar[forward % kRadix]) return false;
    // ZZ: the backward check over 66..0, in which `at` more bytes follow
    // byte `at`, against the digits at 67 and 68.
    const uint16_t reverse = at < 67 ? reverse_ ^ crc_change(delta, at) : reverse_;
    uint8_t zz[2] = {p_[67], p_[68]};
    if (at >= 67) zz[at - 67] = c;
    return get_digits(zz, 2) == (reverse & 0x7FFF);
}

bool looks_like_header(std::string_view line) { return line.substr(0, 8) == " go_7+. "; }
bool looks_like_footer(std::string_view line) { return line.substr(0, 9) == " stop_7+."; }

std::optional<Header> parse_header(std::string_view l) {
    if (!looks_like_header(l) || !meta_checks_ok(l)) return std::nullopt;
    if (l.substr(11, 4) != " of ") return std::nullopt;
    long part, parts, size, bl;
    if (!parse_dec(l.substr(8, 3), part) || !parse_dec(l.substr(15, 3), parts) ||
        !parse_dec(trim(l.substr(32, 7)), size) || !parse_hex(trim(l.substr(45, 3)), bl))
        return std::nullopt;
    // Numbers outside what an encoder can produce mean the header is not to
    // be trusted, whatever its checks say.
    if (parts < 1 || parts > 255 || part < 1 || part > parts) return std::nullopt;
    if (size < 1 || size > 255L * kMaxLinesPerPart * kLineBytes) return std::nullopt;
    if (bl < 1 || bl > kMaxLinesPerPart) return std::nullopt;
    long total_lines = (size + kLineBytes - 1) / kLineBytes;
    if ((total_lines + bl - 1) / bl != parts) return std::nullopt;
    Header h;
    h.part = static_cast<int>(part);
    h.parts = static_cast<int>(parts);
    h.dos_name = std::string(trim(l.substr(19, 12)));
    h.file_size = static_cast<uint32_t>(size);
    h.block_lines = static_cast<int>(bl);
    h.long_name_follows = static_cast<uint8_t>(l[65]) == '*';
    if (h.dos_name.empty()) return std::nullopt;
    return h;
}

std::optional<std::string> parse_long_name(std::string_view l) {
    if (l.size() != kLineChars || l[0] != '/' || !meta_checks_ok(l)) return std::nullopt;
    std::string_view body = l.substr(1, 61);
    // The padding is a run of '/' up to position 61; the name ends before it.
    size_t last = body.find_last_not_of('/');
    if (last == std::string_view::npos) return std::nullopt;
    return std::string(body.substr(0, last + 1));
}

Footer parse_footer(std::string_view l) {
    Footer f;
    if (meta_checks_ok(l)) f.timestamp = parse_stamp(std::string(l.substr(0, 62)));
    return f;
}

}  // namespace sevenplus
