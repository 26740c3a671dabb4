/*
 * Scans a mail file line by line and copies each 7PLUS part, and each error report or correction
 * file sent as a text block, into its own file in the current directory. A header line or a "
 * go_text. " title starts a Block, which buffers the lines in a PendingFile. The block closes on a
 * footer or " stop_text." line, at the next start, or at the end of the mail. Only then is the
 * file committed under its name, and only if may_replace allows it. Each closed block prints a
 * table row, and the counters decide the final message and exit code.
 */
#include "extract.hpp"

#include <cctype>
#include <cstdio>
#include <memory>

#include "dos_name.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "line_reader.hpp"
#include "pending_file.hpp"
#include "layout.hpp"
#include "meta_lines.hpp"
#include "console.hpp"
#include "replace.hpp"

namespace sevenplus {
namespace {

// One block being collected; file is null when the filter leaves the block out, or when its buffer
// could not be opened or written.
struct Block {
    std::unique_ptr<PendingFile> file;
    std::string name;
    bool text = false;  // " go_text." block: ends at " stop_text."
    bool wanted = true;  // false: left out by the filter, only listed
    uint64_t lines = 0;
    uint64_t bytes = 0;
};

// ERR, COR, C01...
bool is_report_extension(const std::string& ext) {
    // Accepts ERR, COR, or C followed by two digits such as C07.
    return ext == "ERR" || ext == "COR" ||
           (ext.size() == 3 && ext[0] == 'C' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
            std::isdigit(static_cast<unsigned char>(ext[2])));
}

bool holds(const std::string& name, const std::optional<std::string>& filter) {
    // A case-insensitive substring test; with no filter every name matches.
    return !filter || to_lower(name).find(to_lower(*filter)) != std::string::npos;
}

}  // namespace

int extract_parts(const std::string& mail_path, const ExtractOptions& opt, std::ostream& out) {
    LineReader r(256);
    if (!r.open(mail_path)) {
        out << "\a'" << mail_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    heading(out, "7PLUS file extractor");
    out << "Scanning '" << mail_path << "' for 7PLUS-files.\n\n"
        << "File         Length Lines\n"
        << "------------ ------ -----\n";
    Block cur;
    int found = 0, written = 0;
    uint64_t total = 0;
    bool failed = false;
    char row[128];
    auto skipped_row = [&](const std::string& name) {
        std::snprintf(row, sizeof row, "%-12s ------ -----\n", name.c_str());
        out << row;
    };
    auto close_block = [&]() {
        // Does nothing when no block is open; every block that reaches here counts as found,
        // wanted or not.
        if (cur.name.empty()) return;
        ++found;
        if (!cur.wanted) {
            skipped_row(cur.name);
        } else if (!cur.file) {
            failed = true;
        } else if (!may_replace(cur.name, opt.overwrite, opt.ask, out)) {
            out << "'" << cur.name << "' not overwritten.\n";
            skipped_row(cur.name);
        } else {
            // Checked before the commit, so the "replaced" note is printed only when a file of
            // that name was already there.
            const bool existed = file_exists(cur.name);
            if (cur.file->commit(cur.name)) {
                if (existed) tell_replaced(out, cur.name);
                std::snprintf(row, sizeof row, "%-12s %6llu %5llu\n", cur.name.c_str(),
                              static_cast<unsigned long long>(cur.bytes), static_cast<unsigned long long>(cur.lines));
                out << row;
                total += cur.bytes;
                ++written;
            } else {
                out << "Can't write '" << cur.name << "'. Write error.\n";
                failed = true;
            }
        }
        // Resets the block so the next start or stray line begins from an empty state.
        cur = Block{};
    };
    auto start_block = [&](const std::string& name, bool text) {
        // Closing first means a part with no footer still ends at the next header.
        close_block();
        cur.name = name;
        cur.text = text;
        cur.wanted = holds(name, opt.filter);
        if (!cur.wanted) return;
        cur.file = std::make_unique<PendingFile>();
        // A buffer that cannot be opened leaves the block tracked but fileless, so it is counted
        // as a failure when closed.
        if (!cur.file->open("")) cur.file.reset();
    };
    std::string line;
    bool overlong;
    while (r.next(line, overlong)) {
        // Lines the reader flags as overlong are skipped whole and never reach a block.
        if (overlong) continue;
        if (auto h = parse_header(line)) {
            std::string base = to_lower(make_dos_name(h->dos_name).base);
            // A header whose 8.3 name gives an empty base is saved under "7plus" plus its part
            // numbering.
            if (base.empty()) base = "7plus";
            start_block(part_file_name(base, h->part, h->parts), false);
        } else if (line.rfind(" go_text. ", 0) == 0) {
            // Only error reports and correction files: a title from the air
            // must not name some other file of the directory (mail.in).
            DosName dn = make_dos_name(line.substr(10));
            if (is_report_extension(dn.ext)) start_block(to_lower(dn.full()), true);
        }
        // Lines outside any block are ignored; the header or title line itself is the first line
        // written.
        if (cur.name.empty()) continue;
        line += opt.line_end;
        if (cur.file && !cur.file->write(line.data(), line.size())) cur.file.reset();
        cur.bytes += line.size();
        // Parts have at most 512 code lines plus three more; anything longer
        // without an end line is not one.
        if (++cur.lines > 20000) cur = Block{};
        else if ((!cur.text && looks_like_footer(line)) || (cur.text && line.rfind(" stop_text.", 0) == 0)) close_block();
    }
    close_block();
    if (found == 0) {
        out << "\aNo 7PLUS files found. Break.\n";
        return kExitNotFound;
    }
    // Blocks were found, but every one was filtered out or refused for overwriting; this is not an
    // error.
    if (written == 0 && !failed) {
        out << "No matching files found....\n";
        return kExitOk;
    }
    std::snprintf(row, sizeof row, "------------ ====== -----\n      Total: %6llu\n\n",
                  static_cast<unsigned long long>(total));
    out << row << (failed ? "Write error. Break.\n" : "All done!\n");
    return failed ? kExitWrite : kExitOk;
}

}  // namespace sevenplus
