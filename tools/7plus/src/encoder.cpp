#include "encoder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "code_line.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "layout.hpp"
#include "meta_lines.hpp"

namespace sevenplus {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_exact(int fd, uint8_t* p, size_t n, uint64_t off) {
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        off += static_cast<uint64_t>(r);
    }
    return true;
}

bool wanted(const EncodeOptions& opt, int part) {
    if (opt.ranges.empty()) return true;
    for (auto [a, b] : opt.ranges)
        if (part >= a && part <= b) return true;
    return false;
}

long lines_per_part(const EncodeOptions& opt, int total_lines) {
    switch (opt.split) {
        case EncodeOptions::Split::Bytes:
            return lines_from_split_bytes(opt.split_value);
        case EncodeOptions::Split::Lines:
            return opt.split_value <= 0 || opt.split_value > 512 ? 512 : opt.split_value;
        case EncodeOptions::Split::Parts: {
            if (opt.split_value <= 0) return -1;
            long l = (total_lines + opt.split_value - 1) / opt.split_value;
            return l > 512 ? 512 : l;
        }
    }
    return -1;
}

}  // namespace

int encode_file(const std::string& path, const EncodeOptions& opt, std::ostream& out) {
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out << "'" << path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    if (st.st_size == 0) {
        out << "Sorry. Can't encode files with zero filelength!\n";
        return kExitZeroLength;
    }
    const int max_lines = kMaxParts * kMaxLinesPerPart;
    const uint64_t size64 = static_cast<uint64_t>(st.st_size);
    const int total_lines = size64 > kMaxFileSize ? max_lines + 1 : lines_for(static_cast<uint32_t>(size64));
    long per_part = lines_per_part(opt, total_lines);
    if (per_part < 0) {
        out << "\aSplit size too small: not even one line fits in a part. Break.\n";
        return kExitUsage;
    }
    if (size64 > kMaxFileSize || (total_lines + per_part - 1) / per_part > kMaxParts) {
        out << "\aNot more than 255 parts allowed.\nChoose different blocksize. Break.\n";
        return kExitTooManyParts;
    }
    const uint32_t size = static_cast<uint32_t>(size64);
    const Layout lay = make_layout(size, static_cast<int>(per_part));
    for (auto [a, b] : opt.ranges) {
        int bad = a < 1 ? a : (b > lay.parts ? b : 0);
        if (bad != 0 || a > b) {
            out << "\aCan't encode part " << (bad ? bad : a) << " of " << lay.parts << "... No such part. Break.\n";
            return kExitUsage;
        }
    }

    const std::string original = split_path(path).second;
    const DosName dos = make_dos_name(original);
    const std::string base = to_lower(dos.base);
    const uint32_t stamp = to_dos_time(st.st_mtime);

    // Refuse before writing anything, so that a run either writes all it was
    // asked for or nothing.
    std::vector<std::string> existing;
    for (int p = 1; p <= lay.parts; ++p) {
        if (!wanted(opt, p)) continue;
        std::string target = opt.out_dir + part_file_name(base, p, lay.parts);
        if (file_exists(target)) existing.push_back(target);
    }
    if (!opt.out_dir.empty() && !is_directory(opt.out_dir)) {
        out << "Output directory '" << opt.out_dir << "' does not exist. Write error. Break.\n";
        return kExitWrite;
    }
    if (!existing.empty() && !opt.overwrite) {
        out << "'" << existing.front() << "' already exists; use -y to overwrite. Break.\n";
        return kExitWrite;
    }

    Header h;
    h.parts = lay.parts;
    h.dos_name = dos.full();
    h.file_size = size;
    h.block_lines = lay.block;
    std::vector<uint8_t> data(size_t(lay.block) * kLineBytes);
    uint8_t line[kLineChars + 1];
    line[kLineChars] = '\n';

    for (int p = 1; p <= lay.parts; ++p) {
        if (!wanted(opt, p)) continue;
        const int n = lay.lines_in(p);
        const uint64_t off = lay.offset_of(p, 0);
        const size_t len = static_cast<size_t>(std::min<uint64_t>(uint64_t(n) * kLineBytes, size - off));
        std::fill(data.begin(), data.end(), 0);
        if (!read_exact(in.fd, data.data(), len, off)) {
            out << "'" << path << "': Read error. Break.\n";
            return kExitWrite;
        }
        PendingFile pf;
        if (!pf.open(opt.out_dir)) {
            out << "Write error. Break.\n";
            return kExitWrite;
        }
        h.part = p;
        std::string text = make_header(h, n) + "\n";
        if (p == 1) text += make_long_name_line(shorten_long_name(original)) + "\n";
        bool ok = pf.write(text.data(), text.size());
        for (int i = 0; i < n && ok; ++i) {
            encode_line(data.data() + size_t(i) * kLineBytes, static_cast<unsigned>(i), line);
            ok = pf.write(line, sizeof line);
        }
        text = make_footer(dos.base, p, lay.parts, stamp) + "\n";
        ok = ok && pf.write(text.data(), text.size());
        std::string target = opt.out_dir + part_file_name(base, p, lay.parts);
        if (!ok || !pf.commit(target)) {
            out << "Write error. Break.\n";
            return kExitWrite;
        }
    }
    for (const auto& e : existing) out << "Existing '" << e << "' overwritten with new file.\n";
    if (lay.parts == 1)
        out << "Encoded '" << opt.out_dir << part_file_name(base, 1, 1) << "'.\n";
    else
        out << "Encoded '" << opt.out_dir << part_file_name(base, 1, lay.parts) << "' through '" << opt.out_dir
            << part_file_name(base, lay.parts, lay.parts) << "'.\n";
    out << "\n\nEncoding successful!\n";
    return kExitOk;
}

}  // namespace sevenplus
