#include "part_reader.hpp"

#include <cstring>

#include "code_line.hpp"
#include "files.hpp"
#include "line_reader.hpp"

namespace sevenplus {
namespace {

bool same_file(const Header& a, const Header& b) {
    return a.parts == b.parts && a.file_size == b.file_size && a.block_lines == b.block_lines &&
           a.dos_name == b.dos_name;
}

// A damaged header costs a whole part and a damaged long-name line the name,
// so both get the one-character repair too: every byte value at every
// position from `from` on, until `parse` accepts the line. `parse` accepts
// only lines whose checks hold, so a candidate is parsed only when they do:
// the checks of all 15,000 candidates cost about what a few hundred parses
// did, and a part of junk lines that look like headers no longer takes
// seconds to pass over.
template <typename Parse>
auto repaired_meta(const std::string& line, size_t from, Parse parse) -> decltype(parse(line)) {
    if (auto v = parse(line)) return v;
    if (line.size() != kLineChars) return std::nullopt;
    const MetaChecks checks(line);
    std::string cand = line;
    for (size_t i = from; i < cand.size(); ++i) {
        const char keep = cand[i];
        for (int c = 0; c < 256; ++c) {
            if (c == static_cast<unsigned char>(keep)) continue;
            if (!checks.ok_with(i, static_cast<uint8_t>(c))) continue;
            cand[i] = static_cast<char>(c);
            if (auto v = parse(cand)) return v;
        }
        cand[i] = keep;
    }
    return std::nullopt;
}

std::optional<Header> header_of(const std::string& line) {
    if (!looks_like_header(line)) return std::nullopt;
    return repaired_meta(line, 8, [](std::string_view l) { return parse_header(l); });
}

}  // namespace

std::optional<FirstHeader> read_first_header(const std::string& path) {
    LineReader r(256);
    if (!r.open(path, kMaxTextFileBytes)) return std::nullopt;
    std::string line;
    bool overlong;
    std::optional<FirstHeader> found;
    // Junk before the header is fine, but a file that has none in its first
    // few thousand lines is not a part.
    for (int n = 0; n < 5000 && r.next(line, overlong); ++n) {
        if (overlong) continue;
        if (!found) {
            if (auto h = header_of(line)) found = FirstHeader{*h, std::nullopt};
        } else if (looks_like_footer(line)) {
            found->timestamp = parse_footer(line).timestamp;
            break;
        }
    }
    return found;
}

PartResult read_part(const std::string& path, const Header& expect,
                     const std::function<void(int, const uint8_t*)>& on_line) {
    PartResult res;
    LineReader r(256);
    if (!r.open(path, kMaxTextFileBytes)) return res;
    std::string line;
    bool overlong;
    enum { Seek, AfterHeader, Body } state = Seek;
    const int lines_here = expect.part < expect.parts
                               ? expect.block_lines
                               : static_cast<int>((expect.file_size + 61) / 62) - (expect.parts - 1) * expect.block_lines;
    int body_lines = 0;
    int seek_lines = 0;
    // Where the next line may stand: after the last good line, give or take
    // the lines since then that could not be read.
    int last_good = -1, unreadable = 0;
    bool long_name_follows = false;
    uint8_t fixed[kLineChars];
    uint8_t data[kLineBytes];
    while (r.next(line, overlong)) {
        if (overlong) continue;
        if (state == Seek) {
            if (++seek_lines > 5000) break;
            auto h = header_of(line);
            if (h && h->part == expect.part && same_file(*h, expect)) {
                res.header_found = true;
                long_name_follows = h->long_name_follows;
                state = AfterHeader;
            }
            continue;
        }
        if (state == AfterHeader) {
            state = Body;
            // '/' is also a code character: a line that checks as code is code.
            unsigned no;
            const bool code = line.size() == kLineChars && check_line(reinterpret_cast<const uint8_t*>(line.data()), no);
            if (expect.part == 1 && long_name_follows && !line.empty() && line[0] == '/' && !code) {
                res.long_name = repaired_meta(line, 1, [](std::string_view l) { return parse_long_name(l); });
                continue;
            }
        }
        if (looks_like_footer(line)) {
            res.timestamp = parse_footer(line).timestamp;
            break;
        }
        // A part has at most 512 lines; far more without a footer is junk.
        if (++body_lines > 4 * kMaxLinesPerPart + 64) break;
        unsigned no = 0;
        const uint8_t* good = nullptr;
        if (line.size() == kLineChars && check_line(reinterpret_cast<const uint8_t*>(line.data()), no)) {
            good = reinterpret_cast<const uint8_t*>(line.data());
        } else if (line.size() + 1 >= kLineChars && line.size() <= kLineChars + 1 &&
                   repair_line(line, {unsigned(last_good + 1), unsigned(last_good + 1 + unreadable)}, fixed, no)) {
            good = fixed;
            ++res.repaired;
        }
        if (!good || static_cast<int>(no) >= lines_here) {
            unreadable += !line.empty();
            continue;
        }
        last_good = static_cast<int>(no);
        unreadable = 0;
        if (decode_line(good, data)) on_line(static_cast<int>(no), data);
    }
    return res;
}

}  // namespace sevenplus
