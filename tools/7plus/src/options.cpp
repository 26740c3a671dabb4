/*
 * Turns the command-line arguments into one Options value and reads "-r" part lists. parse_options
 * walks the arguments once, left to right. Anything that is not '-' plus at least one more
 * character is a file name, kept in order. Option names are lowercased before matching, and a
 * later option overwrites an earlier one's field. Options with values take the next argument
 * through two lambdas that advance the shared loop index; "-r" text goes through
 * parse_part_ranges, and part_selected later tests a part number against the result.
 */
#include "options.hpp"

#include <cstdlib>

#include "dos_name.hpp"

namespace sevenplus {

// The text is kept in step with the branches of parse_options by hand; nothing ties the two
// together.
const char* const kUsage =
    "Usage:\n"
    "  7plus [options] FILE [OUTDIR]      encode FILE into parts (in OUTDIR or here)\n"
    "  7plus [options] NAME               decode NAME.7pl or NAME.p01...; with NAME.7ix here,\n"
    "                                     complete that decode with NAME.cor or the parts\n"
    "  7plus -sysop FILE.EXT              decode the first part held in FILE.EXT\n"
    "  7plus [options] NAME.err [ORIGINAL | DIR/]\n"
    "                                     make a correction file (run beside the original)\n"
    "  7plus [options] NAME.cor           apply a correction file (and NAME.c01...)\n"
    "  7plus -c [-k] NAME.pNN             use a part as a correction for NAME.7ix/NAME.7mf\n"
    "  7plus NAME.7ix                     write NAME's error report again from the index\n"
    "  7plus A.err [B.err...] -j          join error reports into A.err (default A.e01...)\n"
    "  7plus [options] MAILFILE -x [TEXT] extract 7PLUS files from a collected mail file\n"
    "Options may stand anywhere; their names ignore case; unknown ones are ignored.\n"
    "Encoding:\n"
    "  -sb N      parts of about N bytes (default 10000); also the correction piece size\n"
    "  -s N       N code lines per part (at most 512); for corrections: pieces as large\n"
    "  -sp N      N parts of about equal size\n"
    "  -r LIST    write only these parts: 3-5,1,12- (11- to the last, -3 from the first)\n"
    "  -t TEXT    add the line TEXT after every part\n"
    "  -send TEXT put the line 'TEXT NAME NN/TT' before every part\n"
    "  -send2 TEXT  the same as two lines: 'TEXT', then 'NAME NN/TT'\n"
    "  -tb [FILE] head and foot of every part from a format file (default format.def)\n"
    "  -j         write all parts into one file NAME.upl (with NAME.err: join reports)\n"
    "  -u NAME    name the parts NAME.p01... (or NAME.7pl)\n"
    "  -sim       only tell how many parts there would be (and write 7plus.fls)\n"
    "Decoding and corrections:\n"
    "  -k, -ka    delete parts, used corrections and other obsolete files afterwards\n"
    "  -sysop     decode even when whole parts are missing, listing them in the report\n"
    "  -c         the file named is a part to use as a correction for an incomplete decode\n"
    "  -f         apply a correction although the timestamps differ\n"
    "Everywhere:\n"
    "  -y         replace existing files without asking (always so when not on a terminal)\n"
    "  -p         end every written line with CR alone, as packet radio carries it\n"
    "  -q         print nothing; the console text goes to 7plus.out\n"
    "  -#         write 7plus.fls: after encoding 'PARTS BASE', after decoding 'NAME FULLNAME'\n"
    "  -x [TEXT]  extract (only files whose name holds TEXT)\n"
    "  -h         this text\n"
    "Exit codes: 0 ok, 1 write error or bad option, 2 not found, 3 not a 7PLUS file,\n"
    "  4 file does not begin with part 1, 7 invalid error report, 8 more than 255 parts,\n"
    "  11 decoding incomplete, 13 error reports of different files, 15 original's size differs,\n"
    "  16 correction incomplete, 18 timestamps differ, 20 empty file.\n";

namespace {

bool parse_count(const std::string& s, long& v) {
    // Nine digits at most keep the value below 10^9, inside long even where long is 32 bits, so
    // strtol cannot overflow; an empty string, a sign or a space is no number, and the caller
    // records bad_number.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    v = std::strtol(s.c_str(), nullptr, 10);
    return true;
}

// A number as the DOS program's atoi read it: leading digits, else 0.
long leading_number(const std::string& s) {
    long v = 0;
    // Stops at the first non-digit or after nine digits: "12x" gives 12, "x5" gives 0, and
    // "1234567890" gives 123456789.
    for (size_t i = 0; i < s.size() && i < 9 && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// A lone "-" is a file name; "-" with anything after it, even a digit as in "-5", counts as an
// option.
bool looks_like_option(const std::string& a) { return a.size() >= 2 && a[0] == '-'; }

}  // namespace

PartRanges parse_part_ranges(const std::string& list) {
    PartRanges out;
    size_t i = 0;
    // The <= lets an empty list, or one ending in a comma, still yield an item: "" gives (1,1),
    // and "3," gives (3,3) then (1,1).
    while (i <= list.size()) {
        size_t comma = list.find(',', i);
        const std::string item = list.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        const size_t dash = item.find('-');
        long a, b;
        if (dash == std::string::npos) {
            a = b = leading_number(item);
        } else {
            // Only the first dash splits: "-3" gives (1,3), "11-" gives (11,kOpenEnd), and "1-2-3"
            // reads its right side as 2, giving (1,2).
            const std::string left = item.substr(0, dash), right = item.substr(dash + 1);
            a = left.empty() ? 1 : leading_number(left);
            b = right.empty() ? kOpenEnd : leading_number(right);
        }
        // Clamping before the swap makes 0 or a non-number stand for part 1, so "0-0" is (1,1),
        // and "5-3" becomes (3,5).
        if (a < 1) a = 1;
        if (b < 1) b = 1;
        if (a > b) std::swap(a, b);
        // Both ends fit in int: leading_number stays below 10^9, and kOpenEnd is INT_MAX itself.
        out.emplace_back(static_cast<int>(a), static_cast<int>(b));
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    return out;
}

bool part_selected(const PartRanges& r, int part) {
    // parse_part_ranges never returns an empty list, so empty here means no -r was given, and
    // every part is selected.
    if (r.empty()) return true;
    for (auto [a, b] : r)
        if (part >= a && part <= b) return true;
    return false;
}

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!looks_like_option(a)) {
            o.files.push_back(a);
            continue;
        }
        // Lowercasing makes "-SB" and "-sb" one option; "--help" reaches this point as "-help".
        const std::string name = to_lower(a.substr(1));
        // An option with a value takes the next element whatever it is. One
        // that looks like an option still counts as one too: "-t -j" adds
        // the line "-j" and joins the parts.
        auto value = [&]() -> std::optional<std::string> {
            // At the end of the arguments there is no value; every caller then leaves its field as
            // it was.
            if (i + 1 >= args.size()) return std::nullopt;
            const std::string& v = args[i + 1];
            if (!looks_like_option(v)) ++i;
            return v;
        };
        // -tb and -x have optional values: only a next element that is no
        // option is theirs.
        auto optional_value = [&]() -> std::optional<std::string> {
            if (i + 1 < args.size() && !looks_like_option(args[i + 1])) return args[++i];
            return std::nullopt;
        };
        if (name == "h" || name == "?" || name == "-help") {
            o.help = true;
        } else if (name == "y") {
            o.overwrite = true;
        } else if (name == "k" || name == "ka") {
            o.kill = true;
        } else if (name == "f") {
            o.force = true;
        } else if (name == "sysop") {
            o.sysop = true;
        } else if (name == "x") {
            o.extract = true;
            if (auto v = optional_value()) o.extract_filter = v;
        } else if (name == "sb" || name == "s" || name == "sp") {
            auto v = value();
            if (!v) continue;  // a missing value at the end is ignored
            long n = 0;
            if (!parse_count(*v, n)) {
                // The option and its text are kept for the caller to report; split and split_value
                // stay unchanged, and a later valid split option does not clear this.
                o.bad_number = a + " " + *v;
                continue;
            }
            // The last valid split option picks the mode: "-sb 5000 -s 100" cuts by lines, while
            // split_bytes_given stays set from the -sb.
            o.split = name == "sb" ? Split::Bytes : name == "s" ? Split::Lines : Split::Parts;
            o.split_value = n;
            if (name == "sb") o.split_bytes_given = true;
        } else if (name == "r") {
            // Each -r replaces the earlier list rather than adding to it.
            if (auto v = value()) o.ranges = parse_part_ranges(*v);
        } else if (name == "t") {
            if (auto v = value()) o.tail_line = v;
        } else if (name == "send" || name == "send2") {
            auto v = value();
            if (!v) continue;
            o.send_text = v;
            // Once the two-line form is asked for it stays, with the text
            // of whichever send option came last.
            if (name == "send2") o.send_two_lines = true;
        } else if (name == "tb") {
            // -tb with no following argument, or followed by another option, reads format.def.
            o.format_file = optional_value().value_or("format.def");
        } else if (name == "p") {
            o.line_end = '\r';
        } else if (name == "j") {
            o.join = true;
        } else if (name == "u") {
            if (auto v = value()) o.output_name = v;
        } else if (name == "q") {
            o.quiet = true;
        } else if (name == "#") {
            o.list_file = true;
        } else if (name == "sim") {
            o.simulate = true;
        } else if (name == "c") {
            o.part_as_correction = true;
        }
        // Anything else is ignored, as operators' scripts carry options of
        // other 7PLUS versions.
    }
    // ask is not set here and stays null unless the caller sets it.
    return o;
}

}  // namespace sevenplus
