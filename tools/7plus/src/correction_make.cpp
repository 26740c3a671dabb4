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
#include "text_report.hpp"

namespace sevenplus {
namespace {

std::string piece_name(const std::string& base, int n) {
    if (n == 0) return base + ".cor";
    char buf[8];
    std::snprintf(buf, sizeof buf, ".c%02d", n);
    return base + buf;
}

bool read_line_data(int fd, uint64_t off, uint32_t size, uint8_t* data) {
    std::fill(data, data + kLineBytes, 0);
    size_t n = static_cast<size_t>(std::min<uint64_t>(kLineBytes, size - off));
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, data + got, n - got, static_cast<off_t>(off + got));
        if (r < 0 && errno == EINTR) continue;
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
    const FileInfo& info = rep->info;
    std::string original = original_arg;
    if (original.empty()) {
        std::string want = info.long_name && is_plain_name(*info.long_name) ? *info.long_name
                                                                           : to_lower(info.dos_name);
        original = find_ci("", want).value_or(want);
    }
    auto osize = file_size(original);
    int fd = osize ? ::open(original.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        out << "\a'" << original << "' not found. Break.\n";
        return kExitNotFound;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (*osize != info.size) {
        out << "\a'" << original << "' has " << *osize << " bytes, the error report says " << info.size
            << ". Not the original file. Break.\n";
        return kExitNotFound;
    }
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
    // 290 bytes, each entry about 75.
    long per_piece = (opt.split_bytes - 290) / 75;
    if (per_piece < 1) per_piece = 1;

    std::vector<std::string> body;
    std::vector<std::string> written;
    int entries = 0, last_part = 0;
    auto finish_piece = [&]() {
        body.push_back(" P00:");
        std::string name = piece_name(lower_base, static_cast<int>(written.size()));
        bool ok = write_text_file("", name, frame_text(dos_base + ".COR", body));
        written.push_back(name);
        body.clear();
        entries = 0;
        last_part = 0;
        return ok;
    };
    uint8_t data[kLineBytes], line[kLineChars];
    for (int p = 1; p <= lay.parts; ++p) {
        for (int i = 0; i < lay.lines_in(p); ++i) {
            const uint64_t off = lay.offset_of(p, i);
            if (!rep->missing[size_t(off / kLineBytes)]) continue;
            if (entries == per_piece && !finish_piece()) {
                out << "Write error. Break.\n";
                return kExitWrite;
            }
            if (body.empty()) body.push_back(title);
            if (p != last_part) {
                std::snprintf(buf, sizeof buf, " P%02X:", p);
                body.push_back(buf);
                last_part = p;
            }
            if (!read_line_data(fd, off, info.size, data)) {
                out << "'" << original << "': Read error. Break.\n";
                return kExitNotFound;
            }
            encode_line(data, static_cast<unsigned>(i), line);
            std::snprintf(buf, sizeof buf, " L%03X:", i);
            body.push_back(buf);
            body.emplace_back(reinterpret_cast<const char*>(line), kLineChars);
            ++entries;
        }
    }
    if (body.empty()) body.push_back(title);
    if (!finish_piece()) {
        out << "Write error. Break.\n";
        return kExitWrite;
    }
    out << "\nCompiled correction file '" << written.front() << "'";
    if (written.size() > 1) out << " through '" << written.back() << "'";
    out << ".\n";
    return kExitOk;
}

}  // namespace sevenplus
