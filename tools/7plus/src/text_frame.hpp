#pragma once
// The text framing shared by error reports and correction files:
// " go_text. TITLE", body lines, "CRC xxxx", " stop_text.". The CRC covers
// the body lines, each followed by one LF. Both sides stream, so a large
// correction file never has to be held whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "line_reader.hpp"
#include "pending_file.hpp"

namespace sevenplus {

class FrameWriter {
public:
    // Starts a file in `dir` whose frame says `title` (e.g. "TEXT5K.COR"),
    // its lines ended by LF, or by CR alone for a packet-radio link (-p).
    bool open(const std::string& dir, const std::string& title, bool cr_line_ends = false);
    bool line(std::string_view l);
    // Ends the frame and puts the file in place as dir + name.
    bool commit(const std::string& path);

private:
    PendingFile file_;
    uint16_t crc_ = 0;
    bool ok_ = false;
    char eol_ = '\n';
};

class FrameReader {
public:
    // False when the file cannot be read or is far too large to be a report.
    bool open(const std::string& path);
    // The next body line; false at the end of the body or of the file.
    bool next(std::string& line);
    bool found_frame() const { return in_; }
    // After the last next(): whether the stored CRC matched the body.
    bool crc_ok() const { return crc_ok_; }

private:
    LineReader reader_{256};
    uint16_t crc_ = 0;
    bool in_ = false;
    bool done_ = false;
    bool crc_ok_ = false;
};

}  // namespace sevenplus
