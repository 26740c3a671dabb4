/*
 * Writes and reads the text error reports. A report has a title line with the 8.3 name, the block
 * size in hex, an optional long name between slashes and the decimal size. Then, for each part,
 * comes a two-digit hex part number followed by rows of three-digit hex line numbers that end in
 * FFF. A bracketed timestamp and a closing "00" line finish it. Writing goes through FrameWriter
 * and reading through FrameReader, whose CRC result is passed on. Parsing turns each listed line
 * into a global line number with the file's Layout, which join_error_reports merges and hands back
 * to the writer.
 */
#include "error_report.hpp"

#include <algorithm>
#include <cstdio>

#include "dos_name.hpp"
#include "dos_time.hpp"
#include "text_frame.hpp"

namespace sevenplus {

bool write_error_report(const std::string& dir, const std::string& name, const FileInfo& info,
                        const LineRanges& bad, bool cr_line_ends) {
    FrameWriter w;
    if (!w.open(dir, make_dos_name(info.dos_name).base + ".ERR", cr_line_ends)) return false;
    char buf[64];
    // Block size as three hex digits after a space, e.g. 512 gives " 200".
    std::snprintf(buf, sizeof buf, " %03X", info.block);
    std::string l = "7PLUS error report: " + info.dos_name + buf;
    // The long name is written only when it differs from the lower-cased 8.3 name, so a report for
    // "a.txt" named "A.TXT" carries none.
    if (info.long_name && *info.long_name != to_lower(info.dos_name)) l += " /" + *info.long_name + "/";
    l += " " + std::to_string(info.size);
    w.line(l);
    // Lines are listed part by part, 18 numbers a row; the closing FFF of a
    // part counts as one of them.
    const uint32_t block = static_cast<uint32_t>(std::max(info.block, 1));
    uint32_t part = 0;
    int in_row = 0;
    std::string row;
    // Appends one number to the current row and flushes the row to the file once it holds 18
    // numbers.
    auto item = [&](const char* s) {
        row += (in_row ? " " : "") + std::string(s);
        if (++in_row == 18) {
            w.line(row);
            row.clear();
            in_row = 0;
        }
    };
    // Does nothing before the first part; otherwise ends the part with FFF and flushes whatever
    // partial row is left.
    auto close_part = [&]() {
        if (part == 0) return;
        item("FFF");
        if (in_row) w.line(row);
        row.clear();
        in_row = 0;
    };
    for (const auto& [first, end] : bad)
        for (uint32_t g = first; g < end && g / block < uint32_t(kMaxParts); ++g) {
            // A part-number line is written each time g moves into a different part than the one
            // before.
            if (g / block + 1 != part) {
                close_part();
                part = g / block + 1;
                std::snprintf(buf, sizeof buf, "%02X", part);
                w.line(buf);
            }
            std::snprintf(buf, sizeof buf, "%03X", g % block);
            item(buf);
        }
    close_part();
    w.line("[" + dos_time_hex(info.timestamp) + "]");
    w.line("00");
    return w.commit(dir + name);
}

bool write_error_report(const std::string& dir, const std::string& name, const FileInfo& info,
                        const MissingLines& missing, bool cr_line_ends) {
    // Converts the per-line flags into [first, end) runs and writes them like any other range
    // list.
    return write_error_report(dir, name, info, ranges_of(missing), cr_line_ends);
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
    size_t last = rest.rfind(' ');
    if (sp1 == std::string::npos) return false;
    info.dos_name = rest.substr(0, sp1);
    size_t sp2 = rest.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) return false;
    long blk;
    if (!hex_field(rest.substr(sp1 + 1, sp2 - sp1 - 1), blk)) return false;
    info.block = static_cast<int>(blk);
    std::string size = rest.substr(last + 1);
    // At most nine decimal digits, so the value fits in uint32_t and stoul cannot throw or
    // overflow.
    if (size.empty() || size.size() > 9 || size.find_first_not_of("0123456789") != std::string::npos) return false;
    info.size = static_cast<uint32_t>(std::stoul(size));
    // When last equals sp2 there are only three fields and no long name; text between the second
    // and last space counts only if it is wrapped in slashes.
    if (last > sp2) {
        std::string mid = rest.substr(sp2 + 1, last - sp2 - 1);
        if (mid.size() >= 2 && mid.front() == '/' && mid.back() == '/') info.long_name = mid.substr(1, mid.size() - 2);
    }
    return true;
}

}  // namespace

std::optional<ErrorReport> parse_error_report(const std::string& path, std::string& why) {
    FrameReader r;
    std::string l;
    // A file that cannot be opened or has no first line is refused the same way.
    if (!r.open(path) || !r.next(l)) {
        why = "not an error report";
        return std::nullopt;
    }
    ErrorReport rep;
    // plausible() must pass before layout() is used, because its line count sizes the missing
    // flags below.
    if (!parse_title(l, rep.info) || !rep.info.plausible()) {
        why = "error report header unreadable";
        return std::nullopt;
    }
    const Layout lay = rep.info.layout();
    rep.missing.assign(size_t(lay.total_lines), 0);
    int part = 0;
    bool stamp = false;
    while (r.next(l)) {
        // A bracket line that parses sets the timestamp; one that does not is skipped. After a
        // valid stamp every other line, such as the closing "00", is ignored.
        if (!l.empty() && l.front() == '[') {
            auto v = parse_stamp(l);
            if (v) {
                rep.info.timestamp = *v;
                stamp = true;
            }
            continue;
        }
        if (stamp) continue;
        // With no part open, the line must be exactly two hex digits naming a part from 1 to the
        // part count.
        if (part == 0) {
            long p;
            if (l.size() != 2 || !hex_field(l, p) || p < 1 || p > lay.parts) {
                why = "error report lists an impossible part";
                return std::nullopt;
            }
            part = static_cast<int>(p);
            continue;
        }
        // Splits the row on spaces; empty items from doubled or trailing spaces are skipped.
        for (size_t pos = 0; pos < l.size();) {
            size_t sp = l.find(' ', pos);
            std::string item = l.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
            pos = sp == std::string::npos ? l.size() : sp + 1;
            if (item.empty()) continue;
            long n;
            if (!hex_field(item, n)) {
                why = "error report line list unreadable";
                return std::nullopt;
            }
            // FFF closes the part and the rest of its row is ignored, so the next line must be a
            // part number again.
            if (n == 0xFFF) {
                part = 0;
                break;
            }
            if (n >= lay.block) {
                why = "error report lists an impossible line";
                return std::nullopt;
            }
            // Numbers past the end of the last part name no line of the
            // file; they are kept for a joined report, as listed.
            const uint64_t g = lay.offset_of(part, static_cast<int>(n)) / 62;
            rep.listed.push_back(static_cast<uint32_t>(g));
            // Only lines inside the part's real line count are flagged; the last part may hold
            // fewer than block lines.
            if (n < lay.lines_in(part)) rep.missing[size_t(g)] = 1;
        }
    }
    rep.crc_ok = r.crc_ok();
    // A report is refused without a valid timestamp, even after all its lines were read.
    if (!stamp) {
        why = "error report has no timestamp";
        return std::nullopt;
    }
    return rep;
}

}  // namespace sevenplus
