/*
 * Parses the 7plus command line and hands the work to the encoder, decoder and correction code.
 * Options only set fields of the encode, decode and correction option structs, and several options
 * feed more than one struct; positional arguments are normalized and collected. After parsing, -j
 * with an error report, -x and -c are handled first. Otherwise the first name's extension picks
 * the job, and a name of unknown kind is tried in turn as a single-file decode, a decode or
 * correction, a parts decode and finally an encode. Each path returns its own exit code.
 */
#include "cli.hpp"

#include <cctype>
#include <cstdlib>

#include <unistd.h>

#include "correction.hpp"
#include "decode_commands.hpp"
#include "decoder.hpp"
#include "error_report.hpp"
#include "dos_name.hpp"
#include "encoder.hpp"
#include "exit_codes.hpp"
#include "extract.hpp"
#include "files.hpp"

namespace sevenplus {
namespace {

const char* const kUsage =
    "Usage:\n"
    "  7plus [-y] [-sb SIZE | -s LINES | -sp PARTS] [-r RANGE] FILE [OUTDIR]   encode\n"
    "  7plus [-k] [-y] [-sysop] [-#] NAME     decode NAME.7pl or NAME.p01...; with NAME.7ix here,\n"
    "                                         complete that decode with NAME.cor or the parts\n"
    "  7plus -sysop FILE.EXT                  decode the first part held in FILE.EXT\n"
    "  7plus [-sb SIZE | -s N] NAME.err [ORIGINAL | DIR/]  make a correction file\n"
    "  7plus [-k] [-f] [-y] NAME.cor          apply a correction file (and NAME.c01...)\n"
    "  7plus -c [-k] NAME.pNN                 use a part as a correction for NAME.7ix/NAME.7mf\n"
    "  7plus NAME.7ix                         write NAME's error report again from the index\n"
    "  7plus A.err [B.err...] -j              join error reports into A.err (default A.e01...)\n"
    "  7plus [-y] -x MAILFILE                 extract parts from a collected mail file\n"
    "Options:\n"
    "  -y      overwrite existing output files (a decoded or corrected file always\n"
    "          replaces an old one when stdout is not a terminal, and says so)\n"
    "  -k, -ka delete parts and other obsolete files after use\n"
    "  -p      end lines of error reports and correction files with CR\n"
    "  -#      after decoding, write '8.3-NAME FULL-NAME' into 7plus.fls\n"
    "  -sb N   split into parts of about N bytes (default 10000); for corrections: piece size\n"
    "  -s N    N code lines per part (at most 512); for corrections: pieces as large\n"
    "  -sp N   split into N parts of about equal size\n"
    "  -r R    write only the parts in R, e.g. 2 or 1-3,7\n"
    "  -sysop  write an error report even when whole parts are missing\n"
    "  -f      apply a correction although the timestamps differ\n"
    "Exit codes: 0 ok, 1 write error or bad option, 2 not found, 3 not a 7PLUS file,\n"
    "  4 file does not begin with part 1, 7 invalid error report, 8 more than 255 parts,\n"
    "  11 decoding incomplete, 13 error reports of different files, 15 original's size differs,\n"
    "  16 correction incomplete, 18 timestamps differ, 20 empty file.\n";

// Only 1 to 9 decimal digits are accepted, so signs, spaces and empty text fail, and the value, at
// most 999999999, fits in a long.
bool parse_number(const std::string& s, long& v) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    v = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

// Items split at commas are each N or A-B, so "1-3,7" appends (1,3) and (7,7). An empty item, as
// after a trailing comma, fails parse_number and the whole range is refused.
bool parse_ranges(const std::string& s, std::vector<std::pair<int, int>>& out) {
    size_t i = 0;
    while (i <= s.size()) {
        size_t comma = s.find(',', i);
        std::string item = s.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        size_t dash = item.find('-');
        long a, b;
        if (dash == std::string::npos) {
            if (!parse_number(item, a)) return false;
            b = a;
        } else if (!parse_number(item.substr(0, dash), a) || !parse_number(item.substr(dash + 1), b)) {
            return false;
        }
        out.emplace_back(static_cast<int>(a), static_cast<int>(b));
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    return !out.empty();
}

enum class Kind { Other, Decode, MakeCorrection, ApplyCorrection, Index };

// Two hex digits of either case, so p0A as well as p01 counts as a part extension.
bool is_hex2(const std::string& s) {
    return s.size() == 2 && std::isxdigit(static_cast<unsigned char>(s[0])) &&
           std::isxdigit(static_cast<unsigned char>(s[1]));
}

// Only the last path component is examined, lower-cased, so a dot in a directory name is ignored
// and ".P0A" or ".C12" match. A name without a dot has an empty extension and is Other.
Kind classify(const std::string& path) {
    std::string name = to_lower(split_path(path).second);
    size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "err") return Kind::MakeCorrection;
    if (ext == "7ix") return Kind::Index;
    if (ext == "cor" || (ext.size() == 3 && ext[0] == 'c' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
                         std::isdigit(static_cast<unsigned char>(ext[2]))))
        return Kind::ApplyCorrection;
    if (ext == "7pl" || (ext.size() == 3 && ext[0] == 'p' && is_hex2(ext.substr(1)))) return Kind::Decode;
    return Kind::Other;
}

}  // namespace

// The rule is as long as the heading: "Decoding..." gets eleven dashes above and below.
void banner(std::ostream& out, const char* what) {
    std::string dashes(std::string(what).size(), '-');
    out << "\n7plus (ZEB-7) - 7PLUS encoder/decoder\n\n" << dashes << "\n" << what << "\n" << dashes << "\n\n";
}

int run_cli(const std::vector<std::string>& args, std::ostream& out) {
    EncodeOptions enc;
    DecodeOptions dec;
    CorrectionOptions cor;
    bool extract = false, part_as_correction = false, join = false;
    std::vector<std::string> pos;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument only when it is a number, advancing i past it.
        auto value = [&](long& v) {
            if (i + 1 >= args.size() || !parse_number(args[i + 1], v)) return false;
            ++i;
            return true;
        };
        long v = 0;
        if (a == "-h" || a == "-?" || a == "--help") {
            out << kUsage;
            return kExitOk;
        } else if (a == "-y") {
            enc.overwrite = dec.overwrite = cor.overwrite = true;
        } else if (a == "-k" || a == "-ka") {
            dec.kill = cor.kill = true;
        } else if (a == "-c") {
            part_as_correction = true;
        } else if (a == "-j") {
            join = true;
        } else if (a == "-p") {
            dec.cr_line_ends = cor.cr_line_ends = true;
        } else if (a == "-#") {
            dec.write_fls = true;
        } else if (a == "-f") {
            cor.force = true;
        } else if (a == "-sysop") {
            dec.sysop = true;
        } else if (a == "-x") {
            extract = true;
        } else if (a == "-sb" || a == "-s" || a == "-sp") {
            if (!value(v)) {
                out << "Option " << a << " needs a number. Break.\n";
                return kExitUsage;
            }
            enc.split = a == "-sb" ? EncodeOptions::Split::Bytes
                        : a == "-s" ? EncodeOptions::Split::Lines
                                    : EncodeOptions::Split::Parts;
            enc.split_value = v;
            if (a == "-sb") cor.split_bytes = v;
            if (a == "-s") cor.split_lines = v;
        } else if (a == "-r") {
            // Ranges accumulate in enc.ranges; on success i skips the range argument.
            if (i + 1 >= args.size() || !parse_ranges(args[i + 1], enc.ranges)) {
                out << "Option -r needs a part range such as 2 or 1-3,7. Break.\n";
                return kExitUsage;
            }
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            out << "Unknown option '" << a << "'.\n\n" << kUsage;
            return kExitUsage;
        } else {
            pos.push_back(normalize_path(a));
        }
    }
    // Nobody is there to answer a question about an existing file when
    // stdout is not a terminal: the received file replaces it, and says so.
    if (!::isatty(STDOUT_FILENO)) dec.overwrite = cor.overwrite = true;
    // Joining is checked before the count of names, so any number of reports may follow. -j with a
    // first name that is not .err is ignored.
    if (join && !pos.empty() && classify(pos[0]) == Kind::MakeCorrection) {
        out << "\n7plus (ZEB-7) - 7PLUS encoder/decoder\n";
        return join_error_reports(pos[0], {pos.begin() + 1, pos.end()}, cor.cr_line_ends, out);
    }
    // No name prints usage and succeeds; three or more is a usage error.
    if (pos.empty() || pos.size() > 2) {
        out << kUsage;
        return pos.empty() ? kExitOk : kExitUsage;
    }
    // -x takes precedence over the extension, and any second name is ignored.
    if (extract) {
        banner(out, "Extracting...");
        return extract_parts(pos[0], dec.overwrite, out);
    }
    if (part_as_correction) return correct_with_part(pos[0], cor, out);
    switch (classify(pos[0])) {
        case Kind::Other:
            // With -sysop, a name whose file_size is nonzero and for which parts_present is false
            // is decoded as a single file. Otherwise decode_or_correct may return a code; if not,
            // a zero file_size makes it a base name of parts, and anything else is encoded.
            if (dec.sysop && file_size(pos[0]) && !parts_present(pos[0])) {
                banner(out, "Decoding...");
                return decode_one_file(pos[0], dec, out);
            }
            if (auto rc = decode_or_correct(pos[0], dec, cor, out)) return *rc;
            if (!file_size(pos[0])) {
                banner(out, "Decoding...");
                return decode_parts(pos[0], dec, out);
            }
            // A slash is appended so part names can be added straight onto the output directory.
            if (pos.size() == 2) {
                enc.out_dir = pos[1];
                if (enc.out_dir.back() != '/') enc.out_dir += '/';
            }
            // Only a byte split is checked against this minimum; -s and -sp values pass unchecked
            // here.
            if (enc.split == EncodeOptions::Split::Bytes && enc.split_value < 142) {
                out << "\aSplit size " << enc.split_value << " leaves no room for code lines. Break.\n";
                return kExitUsage;
            }
            banner(out, "Encoding...");
            return encode_file(pos[0], enc, out);
        case Kind::Decode:
            banner(out, "Decoding...");
            return decode_parts(pos[0], dec, out);
        case Kind::Index:
            return rebuild_error_report(pos[0], cor.cr_line_ends, out);
        case Kind::MakeCorrection:
            banner(out, "Creating correction file...");
            // The second name, if given, is passed as the original or its directory; otherwise an
            // empty string.
            return make_correction(pos[0], pos.size() == 2 ? pos[1] : std::string(), cor, out);
        case Kind::ApplyCorrection:
            banner(out, "Correcting...");
            return apply_correction(pos[0], cor, out);
    }
    // Reached only if classify returns none of the listed kinds.
    return kExitUsage;
}

}  // namespace sevenplus
