#include "cli.hpp"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "correction.hpp"
#include "decode_commands.hpp"
#include "decoder.hpp"
#include "error_report.hpp"
#include "dos_name.hpp"
#include "encoder.hpp"
#include "exit_codes.hpp"
#include "extract.hpp"
#include "files.hpp"
#include "options.hpp"
#include "console.hpp"

namespace sevenplus {
namespace {

enum class Kind { Other, Encode, Decode, MakeCorrection, ApplyCorrection, Index };

bool is_hex2(const std::string& s) {
    return s.size() == 2 && std::isxdigit(static_cast<unsigned char>(s[0])) &&
           std::isxdigit(static_cast<unsigned char>(s[1]));
}

Kind classify(const std::string& path) {
    std::string name = to_lower(split_path(path).second);
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "err") return Kind::MakeCorrection;
    if (ext == "7ix") return Kind::Index;
    if (ext == "cor" || (ext.size() == 3 && ext[0] == 'c' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
                         std::isdigit(static_cast<unsigned char>(ext[2]))))
        return Kind::ApplyCorrection;
    // Only the names that start a set are decoded when they exist: the DOS
    // program encodes "x.p02" as a plain file, and so do we.
    if (ext == "7pl" || ext == "p01") return Kind::Decode;
    if (ext.size() == 3 && ext[0] == 'p' && is_hex2(ext.substr(1))) return file_size(path) ? Kind::Encode : Kind::Decode;
    return Kind::Other;
}

// -q: the console text goes to 7plus.out in the current directory instead,
// where "Existing ..." lines lose the BEL line before them.
void write_quiet_log(std::string text) {
    const std::string bel = "\a\nExisting '";
    for (size_t p; (p = text.find(bel)) != std::string::npos;) text.erase(p, 2);
    write_text_file("", "7plus.out", text);
}

int run_parsed(Options o, std::ostream& out);

}  // namespace

void banner(std::ostream& out, const char* what) {
    intro(out);
    heading(out, what);
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::istream* ask) {
    Options o = parse_options(args);
    // A quiet run shows no question, so nobody could answer one.
    o.ask = o.quiet ? nullptr : ask;
    if (!o.quiet) return run_parsed(o, out);
    std::ostringstream log;
    const int rc = run_parsed(o, log);
    write_quiet_log(log.str());
    return rc;
}

namespace {

int run_parsed(Options o, std::ostream& out) {
    if (o.help) {
        out << kUsage;
        return kExitOk;
    }
    if (o.bad_number) {
        out << "Option " << *o.bad_number << ": the value must be a number. Break.\n";
        return kExitUsage;
    }
    std::vector<std::string> pos;
    for (const auto& f : o.files) pos.push_back(normalize_path(f));
    // "-x MAILFILE", the order older scripts use.
    if (o.extract && pos.empty() && o.extract_filter) {
        pos.push_back(normalize_path(*o.extract_filter));
        o.extract_filter.reset();
    }
    if (pos.empty()) {
        out << kUsage;
        return kExitOk;
    }
    // Nobody is there to answer a question about an existing file when
    // stdout is not a terminal: the received file replaces it, and says so.
    const bool replace = o.overwrite || !o.ask;
    DecodeOptions dec;
    dec.kill = o.kill;
    dec.overwrite = replace;
    dec.sysop = o.sysop;
    dec.write_fls = o.list_file;
    dec.cr_line_ends = o.line_end == '\r';
    CorrectionOptions cor;
    cor.kill = o.kill;
    cor.force = o.force;
    cor.overwrite = replace;
    cor.cr_line_ends = o.line_end == '\r';
    if (o.split_bytes_given) cor.split_bytes = o.split_value;
    if (o.split == Split::Lines) cor.split_lines = o.split_value;
    if (o.join && classify(pos[0]) == Kind::MakeCorrection) {
        intro(out);
        return join_error_reports(pos[0], {pos.begin() + 1, pos.end()}, cor.cr_line_ends, out);
    }
    if (pos.size() > 2) {
        out << kUsage;
        return kExitUsage;
    }
    if (o.extract) {
        intro(out);
        return extract_parts(pos[0], ExtractOptions{o.extract_filter, o.overwrite, o.ask, o.line_end}, out);
    }
    if (o.part_as_correction) return correct_with_part(pos[0], cor, out);
    auto encode = [&]() {
        std::string out_dir = pos.size() == 2 ? pos[1] : std::string();
        if (!out_dir.empty() && out_dir.back() != '/') out_dir += '/';
        intro(out);
        if (o.split == Split::Bytes && o.split_value < 142) {
            out << "\aSplit size " << o.split_value << " leaves no room for code lines. Break.\n";
            return kExitUsage;
        }
        return encode_file(pos[0], encode_options(o, out_dir), out);
    };
    switch (classify(pos[0])) {
        case Kind::Other:
            if (dec.sysop && file_size(pos[0]) && !parts_present(pos[0])) {
                banner(out, "Decoding...");
                return decode_one_file(pos[0], dec, out);
            }
            if (auto rc = decode_or_correct(pos[0], dec, cor, out)) return *rc;
            if (!file_size(pos[0])) {
                banner(out, "Decoding...");
                return decode_parts(pos[0], dec, out);
            }
            return encode();
        case Kind::Encode:
            return encode();
        case Kind::Decode:
            banner(out, "Decoding...");
            return decode_parts(pos[0], dec, out);
        case Kind::Index:
            return rebuild_error_report(pos[0], cor.cr_line_ends, out);
        case Kind::MakeCorrection:
            banner(out, "Creating correction file...");
            return make_correction(pos[0], pos.size() == 2 ? pos[1] : std::string(), cor, out);
        case Kind::ApplyCorrection:
            banner(out, "Correcting...");
            return apply_correction(pos[0], cor, out);
    }
    return kExitUsage;
}

}  // namespace

}  // namespace sevenplus
