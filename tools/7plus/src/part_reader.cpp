#include "part_reader.hpp"

#include <cstring>

#include "code_line.hpp"
#include "files.hpp"

namespace sevenplus {
namespace {

bool same_file(const Header& a, const Header& b) {
    return a.parts == b.parts && a.file_size == b.file_size && a.block_lines == b.block_lines &&
           a.dos_name == b.dos_name;
}

// A header with one damaged character would cost the whole part, so try the
// one-character repairs on it as on code lines, byte by byte.
std::optional<Header> header_of(const std::string& line) {
    if (!looks_like_header(line)) return std::nullopt;
    if (auto h = parse_header(line)) return h;
    if (line.size() != kLineChars) return std::nullopt;
    std::string cand = line;
    for (size_t i = 8; i < cand.size(); ++i) {
        const char keep = cand[i];
        for (int c = 0; c < 256; ++c) {
            if (c == static_cast<unsigned char>(keep)) continue;
            cand[i] = static_cast<char>(c);
            if (auto h = parse_header(cand)) return h;
        }
        cand[i] = keep;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Header> read_first_header(const std::string& path) {
    LineReader r(256);
    if (file_size(path).value_or(0) > kMaxTextFileBytes || !r.open(path)) return std::nullopt;
    std::string line;
    bool overlong;
    // Junk before the header is fine, but a file that has none in its first
    // few thousand lines is not a part.
    for (int n = 0; n < 5000 && r.next(line, overlong); ++n) {
        if (overlong) continue;
        if (auto h = header_of(line)) return h;
    }
    return std::nullopt;
}

PartResult read_part(const std::string& path, const Header& expect,
                     const std::function<void(int, const uint8_t*)>& on_line) {
    PartResult res;
    LineReader r(256);
    if (file_size(path).value_or(0) > kMaxTextFileBytes || !r.open(path)) return res;
    std::string line;
    bool overlong;
    enum { Seek, AfterHeader, Body } state = Seek;
    const int lines_here = expect.part < expect.parts
                               ? expect.block_lines
                               : static_cast<int>((expect.file_size + 61) / 62) - (expect.parts - 1) * expect.block_lines;
    int body_lines = 0;
    int seek_lines = 0;
    uint8_t fixed[kLineChars];
    uint8_t data[kLineBytes];
    while (r.next(line, overlong)) {
        if (overlong) continue;
        if (state == Seek) {
            if (++seek_lines > 5000) break;
            auto h = header_of(line);
            if (h && h->part == expect.part && same_file(*h, expect)) {
                res.header_found = true;
                state = AfterHeader;
            }
            continue;
        }
        if (state == AfterHeader) {
            state = Body;
            if (expect.part == 1 && !line.empty() && line[0] == '/') {
                if (auto n = parse_long_name(line)) res.long_name = n;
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
        } else if (line.size() + 1 >= kLineChars && line.size() <= kLineChars + 1 && repair_line(line, fixed, no)) {
            good = fixed;
            ++res.repaired;
        }
        if (!good || static_cast<int>(no) >= lines_here) continue;
        if (decode_line(good, data)) on_line(static_cast<int>(no), data);
    }
    return res;
}

}  // namespace sevenplus
