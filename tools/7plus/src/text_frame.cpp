/*
 * Writes and reads the text frame one line at a time, keeping a running CRC so neither side holds
 * the whole body. FrameWriter needs open before line and commit. FrameReader::next skips to the
 * go_text line, then returns body lines until the CRC line, which sets crc_ok.
 */
#include "text_frame.hpp"

#include <cstdio>

#include "crc.hpp"
#include "dos_time.hpp"
#include "files.hpp"

namespace sevenplus {
namespace {

// Adds one body line plus a single LF to the CRC, so a CR-ended file checks the same as an
// LF-ended one.
uint16_t add_line(uint16_t c, std::string_view l) {
    c = crc(reinterpret_cast<const uint8_t*>(l.data()), l.size(), c);
    return crc_step(c, '\n');
}

}  // namespace

bool FrameWriter::open(const std::string& dir, const std::string& title, bool cr_line_ends) {
    crc_ = 0;
    eol_ = cr_line_ends ? '\r' : '\n';
    const std::string head = " go_text. " + title + eol_;
    ok_ = file_.open(dir) && file_.write(head.data(), head.size());
    return ok_;
}

bool FrameWriter::line(std::string_view l) {
    crc_ = add_line(crc_, l);
    ok_ = ok_ && file_.write(l.data(), l.size()) && file_.write(&eol_, 1);
    return ok_;
}

bool FrameWriter::commit(const std::string& path) {
    // The CRC counts every line with one LF, whatever the file's line ends.
    char tail[40];
    int n = std::snprintf(tail, sizeof tail, "CRC %04X%c stop_text.%c", crc_, eol_, eol_);
    return ok_ && file_.write(tail, static_cast<size_t>(n)) && file_.commit(path, std::nullopt, true);
}

bool FrameReader::open(const std::string& path) {
    // An unknown size counts as too large, so a file whose size cannot be found is refused.
    return file_size(path).value_or(kMaxTextFileBytes + 1) <= kMaxTextFileBytes && reader_.open(path);
}

bool FrameReader::next(std::string& line) {
    bool overlong = false;
    while (!done_ && reader_.next(line, overlong)) {
        if (!in_) {
            in_ = line.rfind(" go_text.", 0) == 0;
            continue;
        }
        if (line.rfind("CRC ", 0) == 0) {
            auto v = parse_hex32(line.substr(4));
            crc_ok_ = v && *v == crc_;
            done_ = true;
            return false;
        }
        // A stop_text line before any CRC line ends the body with crc_ok left false.
        if (line.rfind(" stop_text.", 0) == 0) break;
        crc_ = add_line(crc_, line);
        return true;
    }
    done_ = true;
    return false;
}

}  // namespace sevenplus
