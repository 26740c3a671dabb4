#include "decoder.hpp"

#include <unistd.h>

#include <cstdio>
#include <map>

#include "code_line.hpp"
#include "dos_name.hpp"
#include "dos_time.hpp"
#include "exit_codes.hpp"
#include "file_info.hpp"
#include "files.hpp"
#include "layout.hpp"
#include "meta_index.hpp"
#include "part_reader.hpp"
#include "run_writer.hpp"
#include "text_report.hpp"

namespace sevenplus {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "name.p01" -> 1, "name.7pl" -> 0, anything else -> -1 (all lower case).
int part_number(const std::string& lower_name, const std::string& lower_base) {
    if (lower_name.size() != lower_base.size() + 4 || lower_name.compare(0, lower_base.size(), lower_base) != 0)
        return -1;
    std::string ext = lower_name.substr(lower_base.size());
    if (ext == ".7pl") return 0;
    if (ext[0] == '.' && ext[1] == 'p' && is_hex_digit(ext[2]) && is_hex_digit(ext[3]))
        return std::stoi(ext.substr(2), nullptr, 16);
    return -1;
}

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

char hex_digit(int v) { return "0123456789abcdef"[v & 15]; }

std::string missing_part_name(const std::string& base, int part) {
    return to_lower(base) + ".p" + hex_digit(part >> 4) + hex_digit(part);
}

void delete_files(const std::vector<std::string>& paths, std::ostream& out) {
    for (const auto& p : paths) ::unlink(p.c_str());
    out << "\nObsolete files deleted!\n";
}

}  // namespace

int decode_parts(const std::string& arg, const DecodeOptions& opt, std::ostream& out) {
    auto [dir, name] = split_path(arg);
    const std::string base = base_of(name);
    const std::string lower_base = to_lower(base);

    // Part files, found without regard to case; part 0 stands for ".7pl".
    std::map<int, std::string> found;
    for (const auto& n : list_dir(dir)) {
        int p = part_number(to_lower(n), lower_base);
        if (p >= 0 && file_size(dir + n) && !found.count(p)) found[p] = dir + n;
    }
    if (found.empty()) {
        out << "\a'" << lower_base << ".7pl or " << lower_base << ".p01': Can't open. Break.\n";
        return kExitNotFound;
    }
    std::optional<Header> first;
    for (const auto& [p, path] : found) {
        if ((first = read_first_header(path))) break;
    }
    if (!first) {
        out << "\aNo valid 7PLUS header in '" << found.begin()->second << "' (or the file is far too large "
               "to be a part). Break.\n";
        return kExitNotFound;
    }
    // A one-part file is "name.7pl"; part files of some other file under the
    // same base are not ours.
    std::map<int, std::string> parts;
    if (first->parts == 1) {
        if (found.count(0)) parts[1] = found[0];
        else if (found.count(1)) parts[1] = found[1];
    } else {
        for (const auto& [p, path] : found)
            if (p >= 1 && p <= first->parts) parts[p] = path;
    }
    for (int p = 1; p <= first->parts && !opt.sysop; ++p) {
        if (parts.count(p)) continue;
        out << "\a\n'" << (first->parts == 1 ? lower_base + ".7pl" : missing_part_name(base, p))
            << "': Not found. Break.\n\nYou must have all parts to be able to decode!\n              ===\n"
               "Get the missing files and try again.\n";
        return kExitNotFound;
    }

    FileInfo info;
    info.dos_name = first->dos_name;
    info.size = first->file_size;
    info.block = first->block_lines;
    const Layout lay = info.layout();
    MissingLines missing(size_t(lay.total_lines), 1);

    PendingFile pf;
    if (!pf.open("") || !pf.truncate(info.size)) {
        out << "Can't create output file in the current directory. Write error. Break.\n";
        return kExitWrite;
    }
    RunWriter writer(pf.fd());
    bool write_ok = true;
    std::optional<uint32_t> stamp;
    int repaired = 0;
    for (const auto& [p, path] : parts) {
        Header expect = *first;
        expect.part = p;
        auto res = read_part(path, expect, [&](int line, const uint8_t* data) {
            const uint64_t off = lay.offset_of(p, line);
            const size_t idx = size_t(off / kLineBytes);
            if (!missing[idx]) return;
            missing[idx] = 0;
            write_ok = write_ok && writer.put(off, data, std::min<uint64_t>(kLineBytes, info.size - off));
        });
        if (res.long_name && p == 1) info.long_name = res.long_name;
        if (res.timestamp && !stamp) stamp = res.timestamp;
        repaired += res.repaired;
    }
    if (!writer.flush() || !write_ok) {
        out << "Write error. Break.\n";
        return kExitWrite;
    }
    info.timestamp = stamp.value_or(to_dos_time(std::time(nullptr)));
    const std::string out_name = info.output_name();
    const size_t bad = count_missing(missing);

    std::vector<std::string> obsolete;
    for (const auto& [p, path] : parts) obsolete.push_back(path);

    if (bad == 0) {
        if (file_exists(out_name) && !opt.overwrite) {
            out << "\a\n'" << out_name << "' already exists; use -y to overwrite. Break.\n";
            return kExitWrite;
        }
        bool existed = file_exists(out_name);
        if (!pf.commit(out_name, from_dos_time(info.timestamp))) {
            out << "Can't write '" << out_name << "'. Write error. Break.\n";
            return kExitWrite;
        }
        if (existed) out << "\nExisting '" << out_name << "' overwritten with new file.\n";
        if (opt.kill) {
            for (const char* ext : {".err", ".7mf", ".7ix"})
                if (auto f = find_ci("", info.lower_base() + ext)) obsolete.push_back(*f);
            if (auto f = find_ci("", base + ".err"); f && is_plain_name(base)) obsolete.push_back(*f);
            delete_files(obsolete, out);
        }
        out << "\n\nDecoding successful! '" << out_name << "', " << info.size << " bytes.\n";
        return kExitOk;
    }

    // Keep what arrived, so that a correction file can complete it. The
    // report is named after the name we were given, as callers expect.
    const std::string err_name = is_plain_name(base) ? base + ".err" : info.lower_base() + ".err";
    MetaIndex idx{info, missing};
    if (!pf.commit(metafile_name(info)) || !write_index("", idx) ||
        !write_text_file("", err_name, format_error_report(info, missing))) {
        out << "Can't write the error report. Write error. Break.\n";
        return kExitWrite;
    }
    out << "\nDecoding of '" << out_name << "' not successful.\n\n"
        << bad << (bad == 1 ? " line" : " lines") << " corrupted, " << repaired
        << (repaired == 1 ? " line" : " lines") << " rebuilt.\n";
    if (opt.kill) delete_files(obsolete, out);
    out << "\n";
    return kExitDecodeIncomplete;
}

}  // namespace sevenplus
