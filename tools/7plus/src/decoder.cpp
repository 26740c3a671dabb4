#include "decoder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "code_line.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "file_info.hpp"
#include "files.hpp"
#include "pending_file.hpp"
#include "layout.hpp"
#include "meta_index.hpp"
#include "part_reader.hpp"
#include "run_writer.hpp"
#include "error_report.hpp"

namespace sevenplus {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Base name from "rand40k", "rand40k.p01" or "RAND40K.7PL".
std::string base_of(const std::string& name) {
    std::string lower = to_lower(name);
    size_t dot = lower.rfind('.');
    if (dot != std::string::npos && lower.size() - dot == 4) {
        std::string ext = lower.substr(dot + 1);
        if (ext == "7pl" || (ext[0] == 'p' && is_hex_digit(ext[1]) && is_hex_digit(ext[2]))) return name.substr(0, dot);
    }
    return name;
}

// Part files under `lower_base` in `dir`, any case; part 0 stands for ".7pl".
// Names the listing shows as regular files are not looked up again.
PartFiles find_part_files(const std::string& dir, const std::string& lower_base) {
    PartFiles found;
    for (const auto& e : list_dir_typed(dir)) {
        int p = part_file_number(to_lower(e.name), lower_base);
        if (p >= 0 && !found.count(p) && (e.regular || file_size(dir + e.name))) found[p] = dir + e.name;
    }
    return found;
}

std::string missing_part_name(const std::string& base, int part) {
    char ext[8];
    std::snprintf(ext, sizeof ext, ".p%02x", part & 0xFF);
    return to_lower(base) + ext;
}

bool all_present(const MissingLines& m, const Layout& lay, int part) {
    for (int i = 0; i < lay.lines_in(part); ++i)
        if (m[size_t(lay.offset_of(part, i) / kLineBytes)]) return false;
    return true;
}

bool copy_file_into(const std::string& from, PendingFile& to, uint32_t size) {
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    uint64_t off = 0;
    bool ok = true;
    while (ok && off < size) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0) {
            ok = false;
        } else {
            ok = to.pwrite_at(buf, static_cast<size_t>(r), off);
            off += static_cast<uint64_t>(r);
        }
    }
    ::close(fd);
    return ok;
}

void delete_files(const std::vector<std::string>& paths, std::ostream& out) {
    for (const auto& p : paths) ::unlink(p.c_str());
    out << "\nObsolete files deleted!\n";
}

// The state of one decode, from the parts found to the file written.
struct Decode {
    const DecodeOptions& opt;
    std::ostream& out;
    std::string base;                  // as given, e.g. "RAND40K"
    std::string state;                 // what .7ix/.7mf are named after
    Header head;                       // of the first readable part
    std::map<int, std::string> parts;  // part number -> path
    std::optional<MetaIndex> earlier;  // kept by an earlier incomplete decode
    FileInfo info;
    MissingLines missing;
    PendingFile pf;
    int repaired = 0;

    // Reads all parts into the pending file.
    bool run(std::optional<uint32_t> stamp);
    int finish_complete();
    int finish_incomplete();
    std::vector<std::string> part_paths() const {
        std::vector<std::string> v;
        for (const auto& [p, path] : parts) v.push_back(path);
        return v;
    }
};

bool Decode::run(std::optional<uint32_t> stamp) {
    const Layout lay = info.layout();
    if (!pf.open("") || !pf.truncate(info.size) ||
        (earlier && !copy_file_into(find_ci("", metafile_name(state)).value_or(""), pf, info.size)))
        return false;
    missing = earlier ? earlier->missing : MissingLines(size_t(lay.total_lines), 1);
    if (earlier) info.long_name = earlier->info.long_name;
    if (!stamp && earlier) stamp = earlier->info.timestamp;
    RunWriter writer(pf.fd());
    bool ok = true;
    for (const auto& [p, path] : parts) {
        Header expect = head;
        expect.part = p;
        auto res = read_part(path, expect, [&, part = p](int line, const uint8_t* data) {
            const uint64_t off = lay.offset_of(part, line);
            const size_t idx = size_t(off / kLineBytes);
            if (!missing[idx]) return;
            missing[idx] = 0;
            ok = ok && writer.put(off, data, std::min<uint64_t>(kLineBytes, info.size - off));
        });
        if (res.long_name && p == 1) info.long_name = res.long_name;
        if (res.timestamp && !stamp) stamp = res.timestamp;
        repaired += res.repaired;
    }
    // A footer is the only source of the original's time; without any, now.
    info.timestamp = stamp.value_or(to_dos_time(std::time(nullptr)));
    return writer.flush() && ok;
}

int Decode::finish_complete() {
    const std::string out_name = info.output_name();
    const bool existed = file_exists(out_name);
    if (existed && !opt.overwrite) {
        out << "\a\n'" << out_name << "' already exists; use -y to overwrite. Break.\n";
        return kExitWrite;
    }
    // Before -k deletes the parts, the file they made is on disk; without
    // -k the parts can make it again.
    if (!pf.commit(out_name, from_dos_time(info.timestamp), opt.kill)) {
        out << "Can't write '" << out_name << "'. Write error. Break.\n";
        return kExitWrite;
    }
    if (existed) out << "\a\nExisting '" << out_name << "' overwritten with new file.\n";
    // The kept lines are in the output now.
    if (earlier) {
        ::unlink(find_ci("", metafile_name(state)).value_or("").c_str());
        ::unlink(find_ci("", index_file_name(state)).value_or("").c_str());
    }
    if (opt.write_fls && !write_text_file("", "7plus.fls", to_lower(info.dos_name) + " " + out_name + "\n"))
        out << "Can't write '7plus.fls'.\n";
    if (opt.kill) {
        std::vector<std::string> obsolete = part_paths();
        if (auto f = find_ci("", info.lower_base() + ".err")) obsolete.push_back(*f);
        if (auto f = find_ci("", base + ".err"); f && is_plain_name(base)) obsolete.push_back(*f);
        delete_files(obsolete, out);
    }
    out << "\n\nDecoding successful! '" << out_name << "', " << info.size << " bytes.\n";
    return kExitOk;
}

int Decode::finish_incomplete() {
    // Keep what arrived, so that a correction file can complete it. The
    // report is named after the name we were given, as callers expect.
    const std::string err_name = is_plain_name(base) ? base + ".err" : info.lower_base() + ".err";
    if (!pf.commit(metafile_name(state), std::nullopt, true) || !write_index(state, MetaIndex{info, missing, {}}) ||
        !write_error_report("", err_name, info, missing, opt.cr_line_ends)) {
        out << "Can't write the error report. Write error. Break.\n";
        return kExitWrite;
    }
    const size_t bad = count_missing(missing);
    out << "\nDecoding of '" << info.output_name() << "' not successful.\n\n"
        << bad << (bad == 1 ? " line" : " lines") << " corrupted, " << repaired
        << (repaired == 1 ? " line" : " lines") << " rebuilt.\n";
    if (opt.kill) delete_files(part_paths(), out);
    out << "\n";
    return kExitDecodeIncomplete;
}

// Decodes from the part files found (part number -> path; 0 is ".7pl").
int decode_found(Decode& d, const std::map<int, std::string>& found, const std::string& lower_base) {
    const DecodeOptions& opt = d.opt;
    std::ostream& out = d.out;
    std::optional<FirstHeader> first;
    for (const auto& [p, path] : found)
        if ((first = read_first_header(path))) break;
    if (!first) {
        out << "\aNo valid 7PLUS header in '" << found.begin()->second
            << "' (or the file is far too large to be a part). Break.\n";
        return kExitNotFound;
    }
    d.head = first->header;
    d.info.dos_name = d.head.dos_name;
    d.info.size = d.head.file_size;
    d.info.block = d.head.block_lines;
    d.state = state_base(d.base, d.info);

    // A one-part file is "name.7pl"; part files of some other file under the
    // same base are not ours.
    if (d.head.parts == 1) {
        if (found.count(0)) d.parts[1] = found.at(0);
        else if (found.count(1)) d.parts[1] = found.at(1);
    } else {
        for (const auto& [p, path] : found)
            if (p >= 1 && p <= d.head.parts) d.parts[p] = path;
    }
    // Lines an earlier incomplete decode kept need not come again: a part
    // whose lines are all there may be missing now.
    d.earlier = find_earlier_decode(d.state, d.info, first->timestamp);
    for (int p = 1; p <= d.head.parts && !opt.sysop; ++p) {
        if (d.parts.count(p) || (d.earlier && all_present(d.earlier->missing, d.info.layout(), p))) continue;
        out << "\a\n'" << (d.head.parts == 1 ? lower_base + ".7pl" : missing_part_name(d.base, p))
            << "': Not found. Break.\n\nYou must have all parts to be able to decode!\n              ===\n"
               "Get the missing files and try again.\n";
        return kExitNotFound;
    }
    if (!d.run(first->timestamp)) {
        out << "Can't write the output in the current directory. Write error. Break.\n";
        return kExitWrite;
    }
    return count_missing(d.missing) == 0 ? d.finish_complete() : d.finish_incomplete();
}

// A list of decoded files from an earlier run must not outlive a failed one.
int forget_list_on_failure(int rc, const DecodeOptions& opt) {
    if (rc != kExitOk && opt.write_fls) ::unlink("7plus.fls");
    return rc;
}

}  // namespace

int decode_parts(const std::string& arg, const DecodeOptions& opt, std::ostream& out) {
    auto [dir, name] = split_path(arg);
    return decode_parts(arg, find_part_files(dir, to_lower(base_of(name))), opt, out);
}

int decode_parts(const std::string& arg, const PartFiles& found, const DecodeOptions& opt, std::ostream& out) {
    Decode d{opt, out, base_of(split_path(arg).second), {}, {}, {}, {}, {}, {}, {}, 0};
    const std::string lower_base = to_lower(d.base);
    if (found.empty()) {
        out << "\a'" << lower_base << ".7pl or " << lower_base << ".p01': Can't open. Break.\n";
        return forget_list_on_failure(kExitNotFound, opt);
    }
    return forget_list_on_failure(decode_found(d, found, lower_base), opt);
}

int decode_one_file(const std::string& path, const DecodeOptions& opt, std::ostream& out) {
    const std::string name = split_path(path).second;
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string shown = to_lower(base) + ".7pl";
    auto first = read_first_header(path);
    if (!first) {
        out << "\a'" << shown << "': 7PLUS-startline not found. Break.\n";
        return forget_list_on_failure(kExitNotSevenPlus, opt);
    }
    if (first->header.part != 1) {
        out << "\a'" << shown << "': File does not contain part 001. Break.\n";
        return forget_list_on_failure(kExitNotFirstPart, opt);
    }
    // Only the first part is taken; the others are reported as missing.
    DecodeOptions report_missing = opt;
    report_missing.sysop = true;
    Decode d{report_missing, out, base, {}, {}, {}, {}, {}, {}, {}, 0};
    return forget_list_on_failure(decode_found(d, {{1, path}}, to_lower(base)), opt);
}

PartFiles part_files(const std::string& arg) {
    auto [dir, name] = split_path(arg);
    return find_part_files(dir, to_lower(name));
}

bool parts_present(const std::string& arg) { return !part_files(arg).empty(); }

}  // namespace sevenplus
