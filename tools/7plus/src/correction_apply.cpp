/*
 * Completes an incomplete decode from a correction file or from parts sent again. The decode's
 * state is its index, which holds the file info and the missing-line marks, and its metafile,
 * which must already be the full file size. load_state reads the index and opens the metafile for
 * reading and writing. Each source writes only the lines still marked missing, at their file
 * offsets, through one RunWriter, and clears their marks. correct then either writes the index and
 * error report again, or syncs the metafile, renames it to the output name and removes the index.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "code_line.hpp"
#include "correction.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "meta_index.hpp"
#include "run_writer.hpp"
#include "error_report.hpp"
#include "part_reader.hpp"
#include "text_frame.hpp"

namespace sevenplus {
namespace {

// "7PLUS correction: NAME SIZE BLK [TIMESTAMP]"
bool parse_title(const std::string& l, FileInfo& info) {
    const std::string prefix = "7PLUS correction: ";
    if (l.rfind(prefix, 0) != 0) return false;
    char name[16] = {0};
    unsigned size = 0, block = 0;
    std::string rest = l.substr(prefix.size());
    auto stamp = parse_stamp(rest);
    // The rest is at most 60 characters and must hold a stamp. The name is read as up to 12
    // characters, the size in decimal and the block in hex; "TEST.ZIP 12345 01F [" gives block 31.
    if (rest.size() > 60 || !stamp || std::sscanf(rest.c_str(), "%12s %7u %3x [", name, &size, &block) != 3)
        return false;
    info.dos_name = name;
    info.size = size;
    info.block = static_cast<int>(block);
    info.timestamp = *stamp;
    return info.plausible();
}

// The pieces to apply: the named one and the numbered ones after it.
std::vector<std::string> piece_list(const std::string& path) {
    // For NAME.cor, n is 0 and the numbered search starts at 1. For NAME.c03, stoi of "03" gives
    // 3, so the search starts at 4 and earlier pieces are not taken again.
    auto [dir, name] = split_path(path);
    std::vector<std::string> out{path};
    size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot), ext = to_lower(name.substr(dot + 1));
    int n = ext == "cor" ? 0 : std::stoi(ext.substr(1));
    for (auto& p : numbered_files(dir, stem, 'c', n + 1)) out.push_back(std::move(p));
    return out;
}

// Owns one descriptor and closes it on destruction. Copying is deleted so that two owners never
// close the same descriptor, which also makes State non-copyable.
struct Fd {
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the title line of a correction file into `info`.
bool read_title(const std::string& path, FileInfo& info) {
    FrameReader r;
    std::string l;
    return r.open(path) && r.next(l) && parse_title(l, info);
}

// Writes the lines of one correction file that are still missing into the
// metafile. Every line carries its own checks, so a piece with a wrong CRC
// still gives what it can.
bool apply_piece(const std::string& path, const FileInfo& info, MissingLines& missing, RunWriter& writer) {
    FrameReader r;
    std::string l;
    FileInfo pi;
    // A piece that cannot be read or names another file gives nothing, and that is not a write
    // failure, so the result is true. Pieces after the first are matched by name only.
    if (!r.open(path) || !r.next(l) || !parse_title(l, pi) || pi.dos_name != info.dos_name) return true;
    const Layout lay = info.layout();
    uint8_t fixed[kLineChars], data[kLineBytes];
    int part = 0, line = -1;
    bool ok = true;
    while (r.next(l)) {
        unsigned v = 0;
        // " P1A:" selects part 26 and clears the line, so a code line must follow its own " L"
        // header within that part.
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
            else if (repair_line(l, {unsigned(line), unsigned(line)}, fixed, no))
                good = fixed;
            const uint64_t off = lay.offset_of(part, line);
            const size_t k = size_t(off / kLineBytes);
            // The check runs before decode_line, so a line already filled by an earlier source is
            // not written twice. The write length is clamped at the file end: with size 100, the
            // line at offset 62 writes 38 bytes.
            if (good && static_cast<int>(no) == line && missing[k] && decode_line(good, data)) {
                ok = ok && writer.put(off, data, std::min<uint64_t>(kLineBytes, info.size - off));
                missing[k] = 0;
            }
            // The line is reset after each code line, so a second code line under the same header
            // is ignored.
            line = -1;
        }
    }
    return ok;
}

// A decode kept under `base` in the current directory, being completed.
struct State {
    std::string base;
    std::string ix_path, mf_path;
    MetaIndex idx;
    Fd mf;
};

enum class Load { Ok, NoIndex, Unusable };

// Returns NoIndex when no index file is found. Returns Unusable when the index cannot be read, the
// metafile is absent or differs in size from the recorded file size, or it cannot be opened.
Load load_state(const std::string& base, State& st) {
    st.base = base;
    auto ix = find_ci("", index_file_name(base));
    if (!ix) return Load::NoIndex;
    auto mf = find_ci("", metafile_name(base));
    auto idx = read_index(*ix);
    if (!idx || !mf || file_size(*mf).value_or(0) != idx->info.size) return Load::Unusable;
    st.ix_path = *ix;
    st.mf_path = *mf;
    st.idx = std::move(*idx);
    st.mf.fd = ::open(mf->c_str(), O_RDWR | O_CLOEXEC);
    return st.mf.fd >= 0 ? Load::Ok : Load::Unusable;
}

// Both refusals return kExitNotFound; only the message differs.
int refuse_load(Load l, const std::string& base, std::ostream& out) {
    if (l == Load::NoIndex)
        out << "\a\n'" << index_file_name(base) << "': Can't open. Break.\n"
            << "A correction needs the index '" << index_file_name(base) << "' and the metafile '"
            << metafile_name(base) << "' of an incomplete decode here.\n";
    else
        out << "\a'" << index_file_name(base) << "' or '" << metafile_name(base)
            << "' is unusable; decode the parts again. Break.\n";
    return kExitNotFound;
}

int timestamp_differs(const std::string& source, std::ostream& out) {
    out << "\aWARNING! The timestamps in the metafile and the correction file\n'" << source
        << "' differ! The original may have changed since it was sent.\nUse -f to apply it anyway. Break.\n";
    return kExitTimestamp;
}

// One file to take lines from: a correction file piece, or a part used as one.
struct Source {
    std::string path;
    bool is_part = false;
};

// Takes the lines of `part_path` that are still missing into the metafile.
bool apply_part(const std::string& part_path, const Header& head, const FileInfo& info, MissingLines& missing,
                RunWriter& writer) {
    const Layout lay = info.layout();
    bool ok = true;
    // The guard on k stays inside the missing table whatever line numbers read_part reports.
    read_part(part_path, head, [&](int line, const uint8_t* data) {
        const uint64_t off = lay.offset_of(head.part, line);
        const size_t k = size_t(off / kLineBytes);
        if (k >= missing.size() || !missing[k]) return;
        ok = ok && writer.put(off, data, std::min<uint64_t>(kLineBytes, info.size - off));
        missing[k] = 0;
    });
    return ok;
}

// Takes what each source holds, then completes the file or writes a new
// report. `none_found` marks a run that had nothing to apply.
int correct(State& st, const std::vector<Source>& sources, const CorrectionOptions& opt, std::ostream& out) {
    FileInfo& info = st.idx.info;
    MissingLines& missing = st.idx.missing;
    RunWriter writer(st.mf.fd);
    bool ok = true;
    out << "\n";
    if (sources.empty()) out << "None of the required files have been found.\n";
    for (const auto& src : sources) {
        if (src.is_part) {
            auto first = read_first_header(src.path);
            // The new result is computed before `&& ok`, so a failed source never stops the later
            // ones from being applied.
            ok = (first && apply_part(src.path, first->header, info, missing, writer)) && ok;
        } else {
            ok = apply_piece(src.path, info, missing, writer) && ok;
        }
        // The carriage return keeps the progress on one console line, overwritten by each source.
        out << "Processing '" << split_path(src.path).second << "'. Missing lines left: " << count_missing(missing)
            << "      \r";
    }
    out << "\n";
    // The flush comes before the check, so buffered writes are counted as failures too.
    if (!writer.flush() || !ok) {
        out << "Write error. Break.\n";
        return kExitWrite;
    }
    const size_t left = count_missing(missing);
    const std::string out_name = info.output_name();
    std::vector<std::string> used;
    for (const auto& src : sources) used.push_back(src.path);
    // With lines left, the index is rewritten with the marks that remain and a fresh BASE.err is
    // written for the sender.
    if (left > 0) {
        if (!write_index(st.base, st.idx) ||
            !write_error_report("", st.base + ".err", info, missing, opt.cr_line_ends)) {
            out << "Can't write the error report. Write error. Break.\n";
            return kExitWrite;
        }
        if (opt.kill && !used.empty()) {
            for (const auto& p : used) ::unlink(p.c_str());
            out << "\nObsolete files deleted!\n";
        }
        out << "\n\nCorrection of '" << out_name << "' not successful.\n\n"
            << left << (left == 1 ? " corrupted line" : " corrupted lines") << " left.\n";
        // A run with no sources reports the decode as still incomplete; a run that applied
        // something reports an incomplete correction.
        return sources.empty() ? kExitDecodeIncomplete : kExitCorrectionIncomplete;
    }
    const bool existed = file_exists(out_name);
    // An existing output file is only replaced with -y.
    if (existed && !opt.overwrite) {
        out << "\a\n'" << out_name << "' already exists; use -y to overwrite. Break.\n";
        return kExitWrite;
    }
    // The data is synced before the rename, so the metafile takes the output name only once its
    // contents are on disk.
    if (::fsync(st.mf.fd) != 0 || ::rename(st.mf_path.c_str(), out_name.c_str()) != 0) {
        out << "Can't write '" << out_name << "'. Write error. Break.\n";
        return kExitWrite;
    }
    if (existed) out << "\a\nExisting '" << out_name << "' overwritten with new file.\n";
    // The file gets the timestamp recorded for it, when that converts to a time.
    if (auto t = from_dos_time(info.timestamp)) set_mtime(out_name, *t);
    ::unlink(st.ix_path.c_str());
    if (opt.kill) {
        for (const auto& p : used) ::unlink(p.c_str());
        // Parts lying beside the state are of no use once the file is whole.
        for (const auto& n : list_dir(""))
            if (part_file_number(to_lower(n), st.base) >= 0) ::unlink(n.c_str());
        out << "\nObsolete files deleted!\n";
        if (auto e = find_ci("", st.base + ".err")) ::unlink(e->c_str());
        out << "Obsolete files deleted!\n\n";
    }
    out << "\nCorrection successful! '" << out_name << "', " << info.size << " bytes.\n";
    return kExitOk;
}

}  // namespace

// The correction file's own title names the decode state to complete, through its lowercase base.
int apply_correction(const std::string& cor_path, const CorrectionOptions& opt, std::ostream& out) {
    FileInfo cor_info;
    if (!file_size(cor_path)) {
        out << "\a'" << cor_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    if (!read_title(cor_path, cor_info)) {
        out << "\a'" << cor_path << "' is not a correction file. Break.\n";
        return kExitNotFound;
    }
    State st;
    if (Load l = load_state(cor_info.lower_base(), st); l != Load::Ok) return refuse_load(l, st.base, out);
    const FileInfo& info = st.idx.info;
    // The name, size and block must all agree, since the layout of lines in the metafile follows
    // from them.
    if (info.dos_name != cor_info.dos_name || info.size != cor_info.size || info.block != cor_info.block) {
        out << "\a'" << cor_path << "' belongs to a different file than '" << st.mf_path << "'. Break.\n";
        return kExitNotFound;
    }
    if (info.timestamp != cor_info.timestamp && !opt.force) return timestamp_differs(cor_path, out);
    std::vector<Source> sources;
    for (const auto& p : piece_list(cor_path)) sources.push_back({p, false});
    return correct(st, sources, opt, out);
}

int apply_parts_as_correction(const std::string& base, const std::vector<std::string>& parts,
                              const CorrectionOptions& opt, std::ostream& out) {
    State st;
    if (Load l = load_state(base, st); l != Load::Ok) return refuse_load(l, base, out);
    const FileInfo& info = st.idx.info;
    std::vector<Source> sources;
    // A single foreign part stops the whole run before any line is written.
    for (const auto& p : parts) {
        auto first = read_first_header(p);
        if (!first || first->header.dos_name != info.dos_name || first->header.file_size != info.size ||
            first->header.block_lines != info.block) {
            out << "\a'" << p << "' is not a part of '" << info.output_name() << "'. Break.\n";
            return kExitNotFound;
        }
        // A part that carries no timestamp is accepted without comparison.
        if (first->timestamp && *first->timestamp != info.timestamp && !opt.force) return timestamp_differs(p, out);
        sources.push_back({p, true});
    }
    return correct(st, sources, opt, out);
}

// A correction file under the base name takes precedence over any parts lying here.
int correct_decode_state(const std::string& base, const CorrectionOptions& opt, std::ostream& out) {
    if (auto cor = find_ci("", base + ".cor")) return apply_correction(*cor, opt, out);
    // Only the parts that hold missing lines are of use.
    auto ix = find_ci("", index_file_name(base));
    auto idx = ix ? read_index(*ix) : std::nullopt;
    std::vector<std::string> parts;
    for (const auto& n : list_dir("")) {
        const int p = part_file_number(to_lower(n), base);
        // Without a readable index no part is gathered; apply_parts_as_correction then refuses
        // through load_state.
        if (p < 0 || !idx) continue;
        const Layout lay = idx->info.layout();
        // A part number of 0 is taken as part 1. A number above lay.parts ends the inner loop at
        // once, so that part is never counted as needed.
        const int part = std::max(p, 1);
        bool needed = false;
        for (int i = 0; i < lay.lines_in(part) && part <= lay.parts && !needed; ++i)
            needed = idx->missing[size_t(lay.offset_of(part, i) / kLineBytes)] != 0;
        if (needed) parts.push_back(n);
    }
    // The names are sorted case-insensitively, so that upper- and lowercase part names fall into
    // one order.
    std::sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
        return to_lower(a) < to_lower(b);
    });
    return apply_parts_as_correction(base, parts, opt, out);
}

}  // namespace sevenplus
