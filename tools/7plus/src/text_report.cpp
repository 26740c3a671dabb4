/*
 * Builds and parses 7PLUS error reports on a text frame held whole in memory: frame_text and
 * read_framed share body_crc as the checksum. format_error_report turns a missing-line bitmap into
 * a title line, per-part groups of hex line numbers ended by FFF, a bracketed timestamp and a
 * closing 00. parse_error_report reads that layout back into a FileInfo and bitmap, refusing any
 * part or line outside the file's layout.
 */
#include "text_report.hpp"

#include <cstdio>

#include "crc.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "files.hpp"

namespace sevenplus {

uint16_t body_crc(const std::vector<std::string>& body) {
    uint16_t c = 0;
    for (const auto& l : body) {
        c = crc(reinterpret_cast<const uint8_t*>(l.data()), l.size(), c);
        c = crc_step(c, '\n');
    }
    return c;
}

std::string frame_text(const std::string& title, const std::vector<std::string>& body) {
    std::string out = " go_text. " + title + "\n";
    for (const auto& l : body) out += l + "\n";
    char buf[16];
    // %04X of the 16-bit CRC gives exactly four hex digits, e.g. 0x0A3F prints as CRC 0A3F.
    std::snprintf(buf, sizeof buf, "CRC %04X", body_crc(body));
    out += buf;
    out += "\n stop_text.\n";
    return out;
}

std::optional<std::vector<std::string>> read_framed(const std::string& path, bool& crc_ok) {
    LineReader r(256);
    // An unknown size reads as 0 here, so only a file known to be oversized is refused before
    // opening.
    if (file_size(path).value_or(0) > kMaxTextFileBytes || !r.open(path)) return std::nullopt;
    std::string line;
    bool overlong;
    bool in = false;
    std::vector<std::string> body;
    crc_ok = false;
    // Correction files hold up to a few hundred entries; more means junk.
    constexpr size_t kMaxBody = 20000;
    while (r.next(line, overlong)) {
        // Lines before the go_text line are skipped, so mail headers ahead of the frame do not
        // matter.
        if (!in) {
            in = line.rfind(" go_text.", 0) == 0;
            continue;
        }
        if (line.rfind("CRC ", 0) == 0) {
            auto v = parse_hex32(line.substr(4));
            crc_ok = v && *v == body_crc(body);
            return body;
        }
        if (line.rfind(" stop_text.", 0) == 0) return body;
        // A body longer than kMaxBody rejects the whole file instead of cutting it short.
        if (body.size() >= kMaxBody) return std::nullopt;
        body.push_back(line);
    }
    // End of file without a CRC line returns the body read so far with crc_ok false; no go_text
    // line at all gives nothing.
    return in ? std::optional(body) : std::nullopt;
}

std::string format_error_report(const FileInfo& info, const MissingLines& missing) {
    std::vector<std::string> body;
    char buf[64];
    std::snprintf(buf, sizeof buf, " %03X", info.block);
    std::string l = "7PLUS error report: " + info.dos_name + buf;
    // The long name is written only when it differs from the lower-cased DOS name, e.g. text5k.txt
    // for TEXT5K.TXT is left out.
    if (info.long_name && *info.long_name != to_lower(info.dos_name)) l += " /" + *info.long_name + "/";
    l += " " + std::to_string(info.size);
    body.push_back(l);
    const Layout lay = info.layout();
    for (int p = 1; p <= lay.parts; ++p) {
        std::vector<std::string> items;
        for (int i = 0; i < lay.lines_in(p); ++i) {
            // missing is indexed by 62-byte line of the whole file, so line i of part p maps there
            // through its byte offset.
            if (!missing[size_t(lay.offset_of(p, i) / 62)]) continue;
            std::snprintf(buf, sizeof buf, "%03X", i);
            items.push_back(buf);
        }
        if (items.empty()) continue;
        // FFF ends a part's list; parse_error_report goes back to expecting a part number when it
        // reads it.
        items.push_back("FFF");
        std::snprintf(buf, sizeof buf, "%02X", p);
        body.push_back(buf);
        // At most 18 items per row: 20 missing lines plus FFF make 21 items, written as a row of
        // 18 and a row of 3.
        for (size_t i = 0; i < items.size(); i += 18) {
            std::string row;
            for (size_t j = i; j < items.size() && j < i + 18; ++j) row += (j > i ? " " : "") + items[j];
            body.push_back(row);
        }
    }
    body.push_back("[" + dos_time_hex(info.timestamp) + "]");
    body.push_back("00");
    return frame_text(make_dos_name(info.dos_name).base + ".ERR", body);
}

namespace {

bool hex_field(const std::string& s, long& v) {
    auto h = parse_hex32(s);
    if (!h) return false;
    v = static_cast<long>(*h);
    return true;
}

// "7PLUS error report: NAME BLK [/long name/] SIZE"
bool parse_title(const std::string& line, FileInfo& info) {
    const std::string prefix = "7PLUS error report: ";
    if (line.rfind(prefix, 0) != 0) return false;
    std::string rest = line.substr(prefix.size());
    size_t sp1 = rest.find(' ');
    // The size is the text after the last space, so a long name containing spaces stays whole in
    // the middle field.
    size_t last = rest.rfind(' ');
    if (sp1 == std::string::npos) return false;
    info.dos_name = rest.substr(0, sp1);
    size_t sp2 = rest.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) return false;
    long blk;
    if (!hex_field(rest.substr(sp1 + 1, sp2 - sp1 - 1), blk)) return false;
    info.block = static_cast<int>(blk);
    std::string size = rest.substr(last + 1);
    if (size.empty() || size.size() > 9 || size.find_first_not_of("0123456789") != std::string::npos) return false;
    info.size = static_cast<uint32_t>(std::stoul(size));
    // A middle field without a slash at both ends is ignored rather than rejected.
    if (last > sp2) {
        std::string mid = rest.substr(sp2 + 1, last - sp2 - 1);
        if (mid.size() >= 2 && mid.front() == '/' && mid.back() == '/') info.long_name = mid.substr(1, mid.size() - 2);
    }
    return true;
}

}  // namespace

std::optional<ErrorReport> parse_error_report(const std::string& path, std::string& why) {
    bool crc_ok = false;
    auto body = read_framed(path, crc_ok);
    if (!body || body->empty()) {
        why = "not an error report";
        return std::nullopt;
    }
    if (!crc_ok) {
        why = "error report damaged (CRC wrong)";
        return std::nullopt;
    }
    ErrorReport rep;
    if (!parse_title((*body)[0], rep.info) || !rep.info.plausible()) {
        why = "error report header unreadable";
        return std::nullopt;
    }
    const Layout lay = rep.info.layout();
    rep.missing.assign(size_t(lay.total_lines), 0);
    int part = 0;
    bool stamp = false;
    for (size_t i = 1; i < body->size(); ++i) {
        const std::string& l = (*body)[i];
        if (!l.empty() && l.front() == '[') {
            // The hex text runs from after '[' to before ']'; no line after the bracketed one is
            // read.
            auto v = l.size() >= 3 ? parse_hex32(l.substr(1, l.find(']') - 1)) : std::nullopt;
            if (v) rep.info.timestamp = *v, stamp = true;
            break;
        }
        if (part == 0) {
            long p;
            // Each group starts with a two-digit hex part number between 1 and the layout's part
            // count.
            if (l.size() != 2 || !hex_field(l, p) || p < 1 || p > lay.parts) {
                why = "error report lists an impossible part";
                return std::nullopt;
            }
            part = static_cast<int>(p);
            continue;
        }
        for (size_t pos = 0; pos < l.size();) {
            size_t sp = l.find(' ', pos);
            std::string item = l.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
            pos = sp == std::string::npos ? l.size() : sp + 1;
            // Repeated spaces give empty items, which are skipped.
            if (item.empty()) continue;
            long n;
            if (!hex_field(item, n)) {
                why = "error report line list unreadable";
                return std::nullopt;
            }
            if (n == 0xFFF) {
                part = 0;
                break;
            }
            if (n >= lay.lines_in(part)) {
                why = "error report lists an impossible line";
                return std::nullopt;
            }
            rep.missing[size_t(lay.offset_of(part, static_cast<int>(n)) / 62)] = 1;
        }
    }
    if (!stamp) {
        why = "error report has no timestamp";
        return std::nullopt;
    }
    return rep;
}

}  // namespace sevenplus
