#pragma once
// The command line, read once into one value that every mode takes what it
// needs from. Operators type these lines from memory of the DOS program, so
// the reading is forgiving: options before or after the file names, names
// without regard to case, unknown options ignored, the last value winning.
#include <climits>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevenplus {

// "-r 3-5,1,12-": inclusive ranges of part numbers; an open end is kOpenEnd.
using PartRanges = std::vector<std::pair<int, int>>;
constexpr int kOpenEnd = INT_MAX;

// How a file is cut into parts: -sb bytes per part, -s lines, -sp parts.
enum class Split { Bytes, Lines, Parts };

struct Options {
    std::vector<std::string> files;  // names that are not options, in order

    bool help = false;       // -h, -?, --help
    bool overwrite = false;  // -y
    bool kill = false;       // -k, -ka
    bool force = false;      // -f
    bool sysop = false;      // -sysop
    bool extract = false;    // -x [TEXT]
    std::optional<std::string> extract_filter;

    Split split = Split::Bytes;  // -sb, -s, -sp
    long split_value = 10000;
    bool split_bytes_given = false;  // -sb also sizes correction pieces
    // Set when a split option was given a value that is no number.
    std::optional<std::string> bad_number;

    PartRanges ranges;                     // -r LIST; empty = every part
    std::optional<std::string> tail_line;  // -t TEXT
    std::optional<std::string> send_text;  // -send TEXT / -send2 TEXT
    bool send_two_lines = false;           // -send2 given last
    std::optional<std::string> format_file;  // -tb [FILE]
    char line_end = '\n';                    // -p: '\r' for everything written
    bool join = false;                       // -j
    std::optional<std::string> output_name;  // -u NAME
    bool quiet = false;                      // -q: console text to 7plus.out
    bool list_file = false;                  // -#: write 7plus.fls
    bool simulate = false;                   // -sim
    bool part_as_correction = false;          // -c: the file named is a part to apply

    // Where to ask before replacing an existing output file; null when
    // nobody can answer (stdout is not a terminal), so files are replaced.
    std::istream* ask = nullptr;
};

Options parse_options(const std::vector<std::string>& args);

// Reads a "-r" list: numbers and ranges separated by commas. "11-" runs to
// the last part, "-3" from the first, "5-3" is "3-5"; 0 or a non-number
// stands for part 1.
PartRanges parse_part_ranges(const std::string& list);
bool part_selected(const PartRanges& r, int part);

// The option names and what they do, for "-h".
extern const char* const kUsage;

}  // namespace sevenplus
