#include "extract.hpp"

#include <memory>

#include "dos_name.hpp"
#include "exit_codes.hpp"
#include "files.hpp"
#include "layout.hpp"
#include "meta_lines.hpp"

namespace sevenplus {
namespace {

struct Block {
    std::unique_ptr<PendingFile> file;
    std::string name;
    bool text = false;  // " go_text." block: ends at " stop_text."
    long lines = 0;
};

}  // namespace

int extract_parts(const std::string& mail_path, bool overwrite, std::ostream& out) {
    LineReader r(256);
    if (!r.open(mail_path)) {
        out << "\a'" << mail_path << "': Can't open. Break.\n";
        return kExitNotFound;
    }
    Block cur;
    int written = 0;
    bool failed = false;
    auto close_block = [&]() {
        if (!cur.file) return;
        if (file_exists(cur.name) && !overwrite) {
            out << "'" << cur.name << "' already exists; not overwritten (use -y).\n";
        } else if (cur.file->commit(cur.name)) {
            out << "Extracted '" << cur.name << "'.\n";
            ++written;
        } else {
            out << "Can't write '" << cur.name << "'. Write error.\n";
            failed = true;
        }
        cur = Block{};
    };
    auto start_block = [&](const std::string& name, bool text) {
        close_block();
        cur.file = std::make_unique<PendingFile>();
        if (!cur.file->open("")) {
            failed = true;
            cur = Block{};
            return;
        }
        cur.name = name;
        cur.text = text;
    };
    std::string line;
    bool overlong;
    while (r.next(line, overlong)) {
        if (overlong) continue;
        if (auto h = parse_header(line)) {
            std::string base = to_lower(make_dos_name(h->dos_name).base);
            if (base.empty()) base = "7plus";
            start_block(part_file_name(base, h->part, h->parts), false);
        } else if (line.rfind(" go_text. ", 0) == 0) {
            std::string title = line.substr(10);
            DosName dn = make_dos_name(title);
            start_block(to_lower(dn.full()), true);
        }
        if (!cur.file) continue;
        line += '\n';
        cur.file->write(line.data(), line.size());
        // Parts have at most 512 code lines plus three more; anything longer
        // without an end line is not one.
        if (++cur.lines > 20000) cur = Block{};
        else if ((!cur.text && looks_like_footer(line)) || (cur.text && line.rfind(" stop_text.", 0) == 0)) close_block();
    }
    close_block();
    if (written == 0) {
        out << (failed ? "Write error. Break.\n" : "\aNo 7PLUS parts found. Break.\n");
        return failed ? kExitWrite : kExitNotFound;
    }
    out << "\n" << written << (written == 1 ? " file" : " files") << " extracted.\n";
    return failed ? kExitWrite : kExitOk;
}

}  // namespace sevenplus
