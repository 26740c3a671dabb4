/*
 * Builds correction files from an error report and the original file. For each line the report
 * marks missing, in part and line order, it reads the line's 62 bytes from the original and
 * encodes them as a code line under " P" and " L" headers. The entries are spread over pieces
 * named NAME.cor, NAME.c01 and so on, each opened as a FrameWriter and committed under its
 * numbered name. Every piece starts with a title giving name, size, block and the original's
 * timestamp, and ends with " P00:". The report's CRC and the original's size must match; a
 * differing timestamp only warns.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "code_line.hpp"
#include "correction.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "error_report.hpp"
#include "text_frame.hpp"

namespace sevenplus {
namespace {

// Piece 0 is BASE.cor and piece 3 is BASE.c03.
std::string piece_name(const std::string& base, int n) {
    if (n == 0) return base + ".cor";
    char buf[8];
    std::snprintf(buf, sizeof buf, ".c%02d", n);
    return base + buf;
}

bool read_line_data(int fd, uint64_t off, uint32_t size, uint8_t* data) {
    // The buffer is zero-filled first, so a short last line is padded. With size 100 and offset
    // 62, 38 bytes are read and 24 stay zero.
    std::fill(data, data + kLineBytes, 0);
    size_t n = static_cast<size_t>(std::min<uint64_t>(kLineBytes, size - off));
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, data + got, n - got, static_cast<off_t>(off + got));
        if (r < 0 && errno == EINTR) continue;
        // An early end of file returns 0 and fails here just like an error; only EINTR is retried.
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

int make_correction(const std::string& err_path, const std::string& original_arg, const CorrectionOptions& opt,
                    std::ostream& out) {
    if (!file_size(err_path)) {
        out << "\a'" << err_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    std::string why;
    auto rep = parse_error_report(err_path, why);
    if (!rep) {
        out << "\a'" << err_path << "': " << why << ". Break.\n";
        return kExitNotFound;
    }
    if (!rep->crc_ok) {
        out << "\a'" << err_path << "': error report damaged (CRC wrong). Break.\n";
        return kExitNotFound;
    }
    const FileInfo& info = rep->info;
    // The original is looked up under the full name when the report carries
    // a usable one, else under the 8.3 name; "DIR/" looks for it in DIR.
    std::string original = original_arg;
    // An empty argument or one ending in '/' names a directory to search, and the file name is
    // appended to it.
    if (original.empty() || original.back() == '/') {
        const std::string want = info.long_name && is_plain_name(*info.long_name) ? *info.long_name
                                                                                 : to_lower(info.dos_name);
        original += find_ci(original, want).value_or(want);
    }
    if (is_directory(original)) {
        out << "\aFilesize in error report differs from the original file!\nBreak.\n";
        return kExitFileSize;
    }
    auto osize = file_size(original);
    int fd = osize ? ::open(original.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        out << "\a'" << original << "' not found. Break.\n";
        return kExitNotFound;
    }
    // Closes the original on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (*osize != info.size) {
        out << "\aFilesize in error report differs from the original file!\n'" << original << "' has " << *osize
            << " bytes, the error report says " << info.size << ".\nBreak.\n";
        return kExitFileSize;
    }
    // The title carries the original's own time, not the one from the report.
    const uint32_t stamp = to_dos_time(file_mtime(original).value_or(0));
    if (stamp != info.timestamp) out << "\aWarning: Timestamp in error report differs from the original file!\n";

    const Layout lay = info.layout();
    const std::string dos_base = make_dos_name(info.dos_name).base;
    const std::string lower_base = info.lower_base();
    char buf[80];
    std::snprintf(buf, sizeof buf, " %u %03X [%08X]", static_cast<unsigned>(info.size), info.block,
                  static_cast<unsigned>(stamp));
    const std::string title = "7PLUS correction: " + info.dos_name + buf;
    // A piece of about `split_bytes` bytes: its frame and header take some
    // 290 bytes, each entry about 75. With a size in lines, a piece is about
    // as large as a part of that many code lines (71 bytes each).
    long per_piece = opt.split_lines > 0 ? opt.split_lines * 71 / 75 : (opt.split_bytes - 290) / 75;
    if (per_piece < 1) per_piece = 1;

    // Pieces are written as they fill; each starts with the title and the
    // part it is in, and ends with " P00:".
    FrameWriter piece;
    std::vector<std::string> written;
    int entries = 0, last_part = 0;
    bool ok = true;
    // Resets last_part, so each new piece repeats the part header before its first entry.
    auto start_piece = [&]() {
        ok = ok && piece.open("", dos_base + ".COR", opt.cr_line_ends) && piece.line(title);
        entries = 0;
        last_part = 0;
    };
    // The number of pieces already written gives the next name, so the first piece is .cor.
    auto finish_piece = [&]() {
        std::string name = piece_name(lower_base, static_cast<int>(written.size()));
        ok = ok && piece.line(" P00:") && piece.commit(name);
        written.push_back(name);
    };
    start_piece();
    uint8_t data[kLineBytes], line[kLineChars];
    for (int p = 1; p <= lay.parts && ok; ++p) {
        for (int i = 0; i < lay.lines_in(p) && ok; ++i) {
            const uint64_t off = lay.offset_of(p, i);
            if (!rep->missing[size_t(off / kLineBytes)]) continue;
            // A new piece is started only when a further entry comes, so no empty piece follows
            // the last one.
            if (entries == per_piece) {
                finish_piece();
                start_piece();
            }
            if (p != last_part) {
                std::snprintf(buf, sizeof buf, " P%02X:", p);
                piece.line(buf);
                last_part = p;
            }
            if (!read_line_data(fd, off, info.size, data)) {
                out << "'" << original << "': Read error. Break.\n";
                return kExitNotFound;
            }
            // The line number within its part is encoded, and the apply side requires it to equal
            // the " L" header.
            encode_line(data, static_cast<unsigned>(i), line);
            std::snprintf(buf, sizeof buf, " L%03X:", i);
            piece.line(buf);
            piece.line(std::string_view(reinterpret_cast<const char*>(line), kLineChars));
            ++entries;
        }
    }
    finish_piece();
    if (!ok) {
        out << "Write error. Break.\n";
        return kExitWrite;
    }
    out << "\nCompiled correction file '" << written.front() << "'";
    if (written.size() > 1) out << " through '" << written.back() << "'";
    out << ".\n";
    return kExitOk;
}

}  // namespace sevenplus
