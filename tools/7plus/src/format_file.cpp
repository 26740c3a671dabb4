/*
 * Parses a format file into head and foot lines, and fills the placeholders of one such line for
 * one part. split_lines cuts the bytes into lines, keeping each raw line for its byte cost next to
 * the text shown. parse_format_file walks those lines from marker to marker, and keep charges
 * every line it keeps against its section's budget. fill_placeholders stands apart and works on
 * any one line, given a part's names and numbers.
 */
#include "format_file.hpp"

#include <cstdio>

#include "dos_name.hpp"
#include "layout.hpp"

namespace sevenplus {
namespace {

// Budget for a head or a foot, counted in raw file bytes with line ends included.
constexpr size_t kSectionBytes = 255;

struct RawLine {
    std::string_view raw;  // as in the file, line end included
    std::string text;      // what a head or foot line shows
};

std::vector<RawLine> split_lines(std::string_view text) {
    std::vector<RawLine> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        std::string_view raw = text.substr(i, end - i);
        // The last character goes, LF or not: a last line without one
        // loses a real character, as it always did.
        std::string t(raw.substr(0, raw.size() - 1));
        // A CR before the removed character goes too, so "abc\r\n" gives "abc".
        if (!t.empty() && t.back() == '\r') t.pop_back();
        out.push_back({raw, std::move(t)});
        i = end;
    }
    return out;
}

bool is_marker(const std::string& text, const char* marker) { return to_lower(text) == marker; }

// Adds a line to a head or foot while the section's 255 bytes allow.
void keep(std::vector<std::string>& section, size_t& used, const RawLine& l) {
    // Once a line does not fit, used is set past the limit, so every later line fails too, even a
    // short one. For example, with used at 250, a 10-byte line is refused and then so is a 2-byte
    // one.
    if (used + l.raw.size() > kSectionBytes) {
        used = kSectionBytes + 1;  // nothing after a line that did not fit
        return;
    }
    used += l.raw.size();
    section.push_back(l.text);
}

}  // namespace

std::optional<FormatFile> parse_format_file(std::string_view text, std::string& error) {
    const std::vector<RawLine> lines = split_lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line this long could never fit a section, so it is an error here rather than a line
        // that keep silently drops.
        if (lines[i].raw.size() > kSectionBytes) {
            error = "line " + std::to_string(i + 1) + " is longer than the 255 characters a head or foot can hold";
            return std::nullopt;
        }
    }
    FormatFile f;
    if (lines.empty() || !is_marker(lines[0].text, "@@top")) return f;
    f.in_use = true;
    size_t i = 1, used = 0;
    // The first line after the marker is kept without the '@' test, so it may begin with '@'.
    if (i < lines.size()) keep(f.head, used, lines[i++]);
    while (i < lines.size() && lines[i].text.rfind('@', 0) != 0) keep(f.head, used, lines[i++]);
    if (i == lines.size()) {
        error = "its head has no end: a line beginning with '@' (such as @@bottom) must follow it";
        return std::nullopt;
    }
    if (!is_marker(lines[i].text, "@@bottom")) return f;  // a head without a foot
    while (i < lines.size()) {
        // Here lines[i] is an "@@bottom": the foot (re)starts after it.
        f.foot.clear();
        used = 0;
        if (++i < lines.size()) keep(f.foot, used, lines[i++]);
        while (i < lines.size() && lines[i].text.rfind('@', 0) != 0) keep(f.foot, used, lines[i++]);
        // Any other '@' line ends parsing and drops the foot gathered so far, while a further
        // @@bottom goes round the loop again.
        if (i < lines.size() && !is_marker(lines[i].text, "@@bottom")) {
            f.foot.clear();
            break;
        }
    }
    return f;
}

std::string fill_placeholders(std::string_view line, const PartNames& n, bool in_head) {
    // "p01" or "7pl": the extension of this part's file.
    const std::string ext = part_file_name("", n.part, n.parts).substr(1);
    const DosName dos = make_dos_name(n.dos_name);
    std::string name_lower, name_upper_ext, orig_lower, orig_as_is;
    if (in_head) {
        const std::string lower = to_lower(n.full_name);
        // Without a dot, rfind gives npos and the stem is the whole name, so "Readme" becomes
        // "readme.p01".
        const size_t dot = lower.rfind('.');
        const std::string stem = lower.substr(0, dot);
        name_lower = stem + "." + ext;
        name_upper_ext = stem + "." + to_upper(ext);
        orig_lower = lower;
        orig_as_is = n.full_name;
    } else {
        const std::string base = to_lower(dos.base);
        name_lower = base + "." + ext;
        name_upper_ext = base + "." + to_upper(ext);
        orig_lower = to_lower(dos.full());
        orig_as_is = to_upper(dos.full());
    }
    auto hex2 = [](int v) {
        char b[8];
        std::snprintf(b, sizeof b, "%02X", v & 0xFF);
        return std::string(b);
    };
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        // A '%' at the very end of the line is copied as it is.
        if (line[i] != '%' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[i + 1];
        switch (c) {
            case 'n': out += name_lower; break;
            case 'N': out += name_upper_ext; break;
            case 'o': out += orig_lower; break;
            case 'O': out += orig_as_is; break;
            case 'p': out += std::to_string(n.part); break;
            case 'q': out += std::to_string(n.parts); break;
            case 'P': out += hex2(n.part); break;
            case 'Q': out += hex2(n.parts); break;
            case '%': out += '%'; break;
            default: out += '%'; out += c; break;
        }
        // Skips the character after '%', which the switch has already used.
        ++i;
    }
    return out;
}

}  // namespace sevenplus
