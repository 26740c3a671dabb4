#pragma once
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "options.hpp"

namespace sevenplus {

struct EncodeOptions {
    using Split = sevenplus::Split;
    Split split = Split::Bytes;
    long split_value = 10000;
    PartRanges ranges;  // parts to write; empty = all
    bool overwrite = false;
    std::istream* ask = nullptr;  // see may_replace()
    std::string out_dir;          // "" or ending in '/'
    std::optional<std::string> tail_line;    // line after every part
    std::optional<std::string> send_text;    // command line before every part
    bool send_two_lines = false;
    std::optional<std::string> format_file;  // head and foot from this file
    char line_end = '\n';
    bool join = false;                       // all parts into BASE.upl
    std::optional<std::string> output_name;  // replaces the 8.3 base in file names
    bool list_file = false;                  // write 7plus.fls
    bool simulate = false;                   // only count the parts
};

// Takes what encoding needs from the command line.
EncodeOptions encode_options(const Options& o, const std::string& out_dir);

// Encodes `path` into part files; returns the exit code. Prints its own
// heading, after any note about the split.
int encode_file(const std::string& path, const EncodeOptions& opt, std::ostream& out);

}  // namespace sevenplus
