#include "encoder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "code_line.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "pending_file.hpp"
#include "layout.hpp"
#include "meta_lines.hpp"
#include "console.hpp"
#include "format_file.hpp"
#include "replace.hpp"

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

long lines_per_part(const EncodeOptions& opt, int total_lines) {
    switch (opt.split) {
        case Split::Bytes: {
            long l = opt.split_value / 71 - 2;
            return l == 0 ? kMaxLinesPerPart : l;  // 0: as large as allowed
        }
        case Split::Lines:
            return opt.split_value <= 0 ? kMaxLinesPerPart : opt.split_value;
        case Split::Parts:
            if (opt.split_value <= 0) return -1;
            return (total_lines + opt.split_value - 1) / opt.split_value;
    }
    return -1;
}

// What every part of one file shares.
struct PartSource {
    Layout layout;
    Header header;  // part number filled in per part
    std::string original;  // file name carried in the long-name line
    std::string dos_base;
    uint32_t stamp;
    char eol;
};

enum class PartError { None, Read, Write };

// The input as the parts take it: read in stretches of many parts, so that
// a file of 200 small parts takes a few reads, not one a part.
class InputWindow {
public:
    InputWindow(int fd, uint64_t file_size, size_t part_bytes)
        : fd_(fd),
          size_(file_size),
          capacity_(std::max(part_bytes, kStretch / part_bytes * part_bytes)),
          buf_(std::make_unique_for_overwrite<uint8_t[]>(capacity_)) {}
    // The `len` bytes at `off`, `len` at most a part's; null on a read error.
    const uint8_t* get(uint64_t off, size_t len) {
        if (off < start_ || off + len > start_ + have_) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity_, size_ - off));
            have_ = 0;
            if (!read_exact(fd_, buf_.get(), want, off)) return nullptr;
            start_ = off;
            have_ = want;
        }
        return buf_.get() + (off - start_);
    }

private:
    static constexpr size_t kStretch = 256 * 1024;
    int fd_;
    uint64_t size_;
    size_t capacity_;
    std::unique_ptr<uint8_t[]> buf_;
    uint64_t start_ = 0;
    size_t have_ = 0;
};

// A part as it is written: a buffer that only grows, so that building the
// next part neither allocates nor clears anything.
struct PartText {
    std::vector<char> buf;
    size_t size = 0;
    char* grow(size_t n) {
        if (size + n > buf.size()) buf.resize(size + n);
        char* at = buf.data() + size;
        size += n;
        return at;
    }
    void append(const std::string& s) {
        if (!s.empty()) std::memcpy(grow(s.size()), s.data(), s.size());
    }
    void append(char c) { *grow(1) = c; }
};

// Builds part `p`, with `head` before and `tail` after it, in `text`: the
// whole part is written with one call.
PartError build_part(const PartSource& src, int p, InputWindow& input, PartText& text, const std::string& head,
                     const std::string& tail) {
    const Layout& lay = src.layout;
    const int n = lay.lines_in(p);
    const uint64_t off = lay.offset_of(p, 0);
    const size_t len = static_cast<size_t>(std::min<uint64_t>(uint64_t(n) * kLineBytes, lay.file_size - off));
    const uint8_t* data = input.get(off, len);
    if (!data) return PartError::Read;
    // The file's last line is padded with zeros.
    uint8_t last[kLineBytes] = {};
    if (len % kLineBytes) std::memcpy(last, data + len / kLineBytes * kLineBytes, len % kLineBytes);
    Header h = src.header;
    h.part = p;
    text.size = 0;
    text.append(head);
    text.append(make_header(h, n));
    text.append(src.eol);
    if (p == 1) {
        text.append(make_long_name_line(shorten_long_name(src.original)));
        text.append(src.eol);
    }
    auto* line = reinterpret_cast<uint8_t*>(text.grow(size_t(n) * (kLineChars + 1)));
    for (int i = 0; i < n; ++i, line += kLineChars + 1) {
        const uint8_t* in = size_t(i) < len / kLineBytes ? data + size_t(i) * kLineBytes : last;
        encode_line(in, static_cast<unsigned>(i), line);
        line[kLineChars] = static_cast<uint8_t>(src.eol);
    }
    text.append(make_footer(src.dos_base, p, lay.parts, src.stamp));
    text.append(src.eol);
    text.append(tail);
    return PartError::None;
}

// Which of `names` exist in the directory `dirfd`: one listing instead of
// a lookup per name when there are many, as for a file of 200 parts; a name
// listed counts when it can be looked up, as file_exists() has it. Without
// a listing (a directory we may search but not read), each name is looked up.
std::vector<bool> existing_names(int dirfd, const std::vector<std::string>& names) {
    std::unordered_set<std::string> listed;
    bool listing = false;
    if (names.size() > 4) {
        const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr) {
            listing = true;
            while (const dirent* e = ::readdir(d)) listed.insert(e->d_name);
            ::closedir(d);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    std::vector<bool> found(names.size());
    struct stat st {};
    for (size_t i = 0; i < names.size(); ++i)
        found[i] = (!listing || listed.count(names[i])) && ::fstatat(dirfd, names[i].c_str(), &st, 0) == 0;
    return found;
}

// The lines around every part: a send command or a format file's head
// before it; a -t line, a format file's foot, or in a joined file two empty
// lines after it.
struct Surround {
    const EncodeOptions& opt;
    const FormatFile* format;  // null without -tb or when it was ignored
    PartNames names;

    std::string lines(const std::vector<std::string>& ls, bool in_head) const {
        std::string s;
        for (const auto& l : ls) s += fill_placeholders(l, names, in_head) + opt.line_end;
        return s;
    }
    std::string head(int part) {
        names.part = part;
        if (opt.send_text) {
            char nums[16];
            std::snprintf(nums, sizeof nums, "%02X/%02X", part & 0xFF, names.parts & 0xFF);
            const std::string what = names.full_name + " " + nums + opt.line_end;
            return *opt.send_text + (opt.send_two_lines ? std::string(1, opt.line_end) : std::string(" ")) + what;
        }
        return format ? lines(format->head, true) : std::string();
    }
    std::string tail(int part) {
        names.part = part;
        if (opt.tail_line) return *opt.tail_line + opt.line_end;
        if (format) return lines(format->foot, false);
        return opt.join ? std::string(2, opt.line_end) : std::string();
    }
};

// A format file named without a directory is looked for in the output
// directory, where stations keep one per upload area.
std::string format_path(const EncodeOptions& opt) {
    const std::string& f = *opt.format_file;
    return f.find('/') == std::string::npos ? opt.out_dir + f : f;
}

// Reads the -tb file into `format`, left empty when the file does not start
// with @@top; any other exit code comes after saying why.
int load_format(const EncodeOptions& opt, std::optional<FormatFile>& format, std::ostream& out) {
    const std::string fp = format_path(opt);
    if (!file_size(fp)) {
        out << "\a\n'" << fp << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    const std::string text = read_small_file(fp, kMaxTextFileBytes);
    std::string why;
    if (!(format = parse_format_file(text, why))) {
        out << "\a\n'" << fp << "': Not a usable format file: " << why << ". Break.\n";
        return kExitUsage;
    }
    if (!format->in_use) format.reset();
    return kExitOk;
}

// "<parts> <base>" into OUTDIR/7plus.fls, for scripts that send the parts.
bool write_list_file(const EncodeOptions& opt, int parts, const std::string& base, std::ostream& out) {
    if (write_text_file(opt.out_dir, "7plus.fls", std::to_string(parts) + " " + base + opt.line_end)) return true;
    out << "Can't write '" << opt.out_dir << "7plus.fls'. Write error. Break.\n";
    return false;
}

}  // namespace

EncodeOptions encode_options(const Options& o, const std::string& out_dir) {
    EncodeOptions e;
    e.split = o.split;
    e.split_value = o.split_value;
    e.ranges = o.ranges;
    e.overwrite = o.overwrite;
    e.ask = o.ask;
    e.out_dir = out_dir;
    e.tail_line = o.tail_line;
    e.send_text = o.send_text;
    e.send_two_lines = o.send_two_lines;
    if (o.format_file) e.format_file = normalize_path(*o.format_file);
    e.line_end = o.line_end;
    e.join = o.join;
    e.output_name = o.output_name;
    e.list_file = o.list_file;
    e.simulate = o.simulate;
    return e;
}

int encode_file(const std::string& path, const EncodeOptions& opt, std::ostream& out) {
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        heading(out, "Encoding...");
        out << "'" << path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    if (st.st_size == 0) {
        heading(out, "Encoding...");
        out << "Sorry. Can't encode files with zero filelength!\n";
        return kExitZeroLength;
    }
    const int max_lines = kMaxParts * kMaxLinesPerPart;
    const uint64_t size64 = static_cast<uint64_t>(st.st_size);
    const int total_lines = size64 > kMaxFileSize ? max_lines + 1 : lines_for(static_cast<uint32_t>(size64));
    long per_part = lines_per_part(opt, total_lines);
    if (per_part > kMaxLinesPerPart) {
        per_part = kMaxLinesPerPart;
        if (total_lines > kMaxLinesPerPart) out << "Blocksize limited to 512 lines per file.\n";
    }

    std::optional<FormatFile> format;
    if (opt.format_file)
        if (int rc = load_format(opt, format, out); rc != kExitOk) return rc;

    const std::string original = split_path(path).second;
    const DosName dos = make_dos_name(original);
    const std::string base = opt.output_name ? *opt.output_name : to_lower(dos.base);
    const uint32_t stamp = to_dos_time(st.st_mtime);

    if (per_part < 0) {
        heading(out, "Encoding...");
        out << "\aSplit size too small: not even one line fits in a part. Break.\n";
        return kExitUsage;
    }
    if (size64 > kMaxFileSize || (total_lines + per_part - 1) / per_part > kMaxParts) {
        heading(out, "Encoding...");
        out << "\aNot more than 255 parts allowed.\nChoose different blocksize. Break.\n";
        return kExitTooManyParts;
    }
    const uint32_t size = static_cast<uint32_t>(size64);
    const Layout lay = make_layout(size, static_cast<int>(per_part));
    if (opt.simulate) {
        out << "\nNumber of parts: " << lay.parts << ", Filename of parts: \"" << base << "\"\n";
        return write_list_file(opt, lay.parts, base, out) ? kExitOk : kExitWrite;
    }
    heading(out, "Encoding...");
    std::vector<int> parts;
    for (int p = 1; p <= lay.parts; ++p)
        if (part_selected(opt.ranges, p)) parts.push_back(p);
    if (parts.empty()) {
        int first = kOpenEnd;
        for (auto [a, b] : opt.ranges) first = std::min(first, a);
        out << "\aCan't encode part " << first << " of " << lay.parts << "... You're pulling my leg!\n";
        return kExitUsage;
    }
    Fd dir;
    dir.fd = ::open(opt.out_dir.empty() ? "." : opt.out_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) {
        out << "Output directory '" << opt.out_dir << "' does not exist. Write error. Break.\n";
        return kExitWrite;
    }

    // Settle every existing file before writing anything, so that keeping
    // one leaves the whole set as it was.
    const std::string joined = base + ".upl";
    std::vector<std::string> names;
    if (opt.join) names.push_back(joined);
    else
        for (int p : parts) names.push_back(part_file_name(base, p, lay.parts));
    const std::vector<bool> found = existing_names(dir.fd, names);
    std::vector<std::string> existing;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!found[i]) continue;
        const std::string t = opt.out_dir + names[i];
        if (!may_replace(t, opt.overwrite, opt.ask, out)) {
            out << "'" << t << "' not overwritten. Break.\n";
            return kExitWrite;
        }
        existing.push_back(t);
    }

    PartSource src{lay, {}, original, dos.base, stamp, opt.line_end};
    src.header.parts = lay.parts;
    src.header.dos_name = dos.full();
    src.header.file_size = size;
    src.header.block_lines = lay.block;
    Surround around{opt, format ? &*format : nullptr, PartNames{original, dos.full(), 1, lay.parts}};
    InputWindow input(in.fd, size, size_t(lay.block) * kLineBytes);
    PartText text;
    PendingFile pf;
    PartError err = PartError::None;
    for (size_t i = 0; i < parts.size() && err == PartError::None; ++i) {
        const int p = parts[i];
        const bool first = !opt.join || i == 0, last = !opt.join || i + 1 == parts.size();
        if (first && !pf.open_unnamed(opt.out_dir, dir.fd)) err = PartError::Write;
        if (err == PartError::None) err = build_part(src, p, input, text, around.head(p), around.tail(p));
        if (err == PartError::None && !pf.write(text.buf.data(), text.size)) err = PartError::Write;
        if (err == PartError::None && last && !pf.commit(names[opt.join ? 0 : i])) err = PartError::Write;
    }
    switch (err) {
        case PartError::None:
            break;
        case PartError::Read:
            out << "'" << path << "': Read error. Break.\n";
            return kExitWrite;
        case PartError::Write:
            out << "Write error. Break.\n";
            return kExitWrite;
    }
    for (const auto& e : existing) tell_replaced(out, e);
    if (lay.parts == 1)
        out << "Encoded '" << opt.out_dir << part_file_name(base, 1, 1) << "'.\n";
    else
        out << "Encoded '" << opt.out_dir << part_file_name(base, 1, lay.parts) << "' through '" << opt.out_dir
            << part_file_name(base, lay.parts, lay.parts) << "'.\n";
    out << "\n\n";
    if (opt.join) out << "Combined output written to '" << opt.out_dir << joined << "'\n\n\n";
    out << "Encoding successful!\n";
    return !opt.list_file || write_list_file(opt, lay.parts, base, out) ? kExitOk : kExitWrite;
}

}  // namespace sevenplus
