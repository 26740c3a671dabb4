#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "code_line.hpp"
#include "correction.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "meta_index.hpp"
#include "run_writer.hpp"
#include "text_report.hpp"

namespace sevenplus {
namespace {

// "7PLUS correction: NAME SIZE BLK [TIMESTAMP]"
bool parse_title(const std::string& l, FileInfo& info) {
    const std::string prefix = "7PLUS correction: ";
    if (l.rfind(prefix, 0) != 0) return false;
    char name[64] = {0};
    unsigned size = 0, block = 0, stamp = 0;
    std::string rest = l.substr(prefix.size());
    if (rest.size() > 60 || std::sscanf(rest.c_str(), "%12s %u %x [%x]", name, &size, &block, &stamp) != 4)
        return false;
    info.dos_name = name;
    info.size = size;
    info.block = static_cast<int>(block);
    info.timestamp = stamp;
    return info.plausible();
}

// The pieces to apply: the named one and the numbered ones after it.
std::vector<std::string> piece_list(const std::string& path) {
    auto [dir, name] = split_path(path);
    std::vector<std::string> out{path};
    size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot), ext = to_lower(name.substr(dot + 1));
    int n = ext == "cor" ? 0 : std::stoi(ext.substr(1));
    for (int k = n + 1; k < 100; ++k) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".c%02d", k);
        auto f = find_ci(dir, stem + buf);
        if (!f) break;
        out.push_back(dir + *f);
    }
    return out;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

int apply_correction(const std::string& cor_path, const CorrectionOptions& opt, std::ostream& out) {
    bool crc_ok = false;
    auto first = file_size(cor_path) ? read_framed(cor_path, crc_ok) : std::nullopt;
    FileInfo cor_info;
    if (!first) {
        out << "\a'" << cor_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    if (first->empty() || !parse_title((*first)[0], cor_info)) {
        out << "\a'" << cor_path << "' is not a correction file. Break.\n";
        return kExitNotFound;
    }
    auto ix_name = find_ci("", index_file_name(cor_info));
    auto mf_name = find_ci("", metafile_name(cor_info));
    auto idx = ix_name ? read_index(*ix_name) : std::nullopt;
    if (!idx || !mf_name) {
        out << "\aNo metafile '" << metafile_name(cor_info) << "' with its index here; decode the parts first. Break.\n";
        return kExitNotFound;
    }
    FileInfo& info = idx->info;
    if (info.dos_name != cor_info.dos_name || info.size != cor_info.size || info.block != cor_info.block ||
        file_size(*mf_name).value_or(0) != info.size) {
        out << "\a'" << cor_path << "' belongs to a different file than '" << *mf_name << "'. Break.\n";
        return kExitNotFound;
    }
    if (info.timestamp != cor_info.timestamp && !opt.force) {
        out << "\aWARNING! The timestamps in the metafile and the correction file\n'" << cor_path
            << "' differ! The original may have changed since it was sent.\nUse -f to apply it anyway. Break.\n";
        return kExitTimestamp;
    }
    Fd mf;
    mf.fd = ::open(mf_name->c_str(), O_RDWR | O_CLOEXEC);
    if (mf.fd < 0) {
        out << "Can't open '" << *mf_name << "'. Break.\n";
        return kExitWrite;
    }
    const Layout lay = info.layout();
    RunWriter writer(mf.fd);
    bool ok = true;
    const auto pieces = piece_list(cor_path);
    uint8_t fixed[kLineChars], data[kLineBytes];
    out << "\n";
    for (const auto& piece : pieces) {
        auto body = read_framed(piece, crc_ok);
        FileInfo pi;
        if (!body || body->empty() || !parse_title((*body)[0], pi) || pi.dos_name != info.dos_name) continue;
        int part = 0, line = -1;
        for (size_t i = 1; i < body->size(); ++i) {
            const std::string& l = (*body)[i];
            unsigned v = 0;
            if (l.size() == 5 && std::sscanf(l.c_str(), " P%2x:", &v) == 1) {
                part = static_cast<int>(v);
                line = -1;
            } else if (l.size() == 6 && std::sscanf(l.c_str(), " L%3x:", &v) == 1) {
                line = static_cast<int>(v);
            } else if (part >= 1 && part <= lay.parts && line >= 0 && line < lay.lines_in(part)) {
                unsigned no = 0;
                const uint8_t* good = nullptr;
                if (l.size() == kLineChars && check_line(reinterpret_cast<const uint8_t*>(l.data()), no))
                    good = reinterpret_cast<const uint8_t*>(l.data());
                else if (repair_line(l, fixed, no))
                    good = fixed;
                const uint64_t off = lay.offset_of(part, line);
                const size_t k = size_t(off / kLineBytes);
                if (good && static_cast<int>(no) == line && idx->missing[k] && decode_line(good, data)) {
                    ok = ok && writer.put(off, data, std::min<uint64_t>(kLineBytes, info.size - off));
                    idx->missing[k] = 0;
                }
                line = -1;
            }
        }
        out << "Processing '" << split_path(piece).second << "'. Missing lines left: " << count_missing(idx->missing)
            << "      \r";
    }
    out << "\n";
    if (!writer.flush() || !ok) {
        out << "Write error. Break.\n";
        return kExitWrite;
    }
    const size_t left = count_missing(idx->missing);
    const std::string out_name = info.output_name();
    if (left > 0) {
        if (!write_index("", *idx) ||
            !write_text_file("", info.lower_base() + ".err", format_error_report(info, idx->missing))) {
            out << "Can't write the error report. Write error. Break.\n";
            return kExitWrite;
        }
        if (opt.kill) {
            for (const auto& p : pieces) ::unlink(p.c_str());
            out << "\nObsolete files deleted!\n";
        }
        out << "\n\nCorrection of '" << out_name << "' not successful.\n\n"
            << left << (left == 1 ? " corrupted line" : " corrupted lines") << " left.\n";
        return kExitCorrectionIncomplete;
    }
    if (file_exists(out_name) && !opt.overwrite) {
        out << "\a\n'" << out_name << "' already exists; use -y to overwrite. Break.\n";
        return kExitWrite;
    }
    if (::fsync(mf.fd) != 0 || ::rename(mf_name->c_str(), out_name.c_str()) != 0) {
        out << "Can't write '" << out_name << "'. Write error. Break.\n";
        return kExitWrite;
    }
    if (auto t = from_dos_time(info.timestamp)) set_mtime(out_name, *t);
    ::unlink(ix_name->c_str());
    if (opt.kill) {
        for (const auto& p : pieces) ::unlink(p.c_str());
        out << "\nObsolete files deleted!\n";
        if (auto e = find_ci("", info.lower_base() + ".err")) ::unlink(e->c_str());
        out << "Obsolete files deleted!\n";
    }
    out << "\n\nCorrection successful! '" << out_name << "', " << info.size << " bytes.\n";
    return kExitOk;
}

}  // namespace sevenplus
