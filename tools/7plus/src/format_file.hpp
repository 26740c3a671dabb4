#pragma once
// Format files ("-tb"): a head to put before and a foot to put after every
// part, with placeholders for the part's names and numbers. Stations keep
// format files written for the DOS program, so its reading rules are kept,
// odd ones included:
//   - the first line must be "@@top" (any case), else the file is ignored;
//   - the line after a marker is always text, even when it begins with '@';
//   - the head ends at the next line beginning with '@'; only "@@bottom"
//     there starts a foot, which runs to the end of the file; a foot ended by
//     another '@' line is dropped, except by a further "@@bottom", which
//     starts it again;
//   - head and foot keep at most 255 bytes of the file's text each;
//   - every line loses its last character (meant to be the LF) and a CR
//     before it.
// Trust: the file is the operator's, but may be anything; it is read only up
// to a size no format file reaches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevenplus {

struct FormatFile {
    bool in_use = false;  // false: the file did not start with "@@top"
    std::vector<std::string> head, foot;
};

// Parses the bytes of a format file. Sets `error` (and returns nothing) for
// a file whose head never ends, or with a line longer than a head can keep.
std::optional<FormatFile> parse_format_file(std::string_view text, std::string& error);

// The values a placeholder can stand for in one part.
struct PartNames {
    std::string full_name;  // the original name without its directory, as given
    std::string dos_name;   // 8.3, upper case, e.g. "LONG_FIL.BIN"
    int part = 1;
    int parts = 1;
};

// Replaces %n %N %o %O %p %P %q %Q %% in a head line (`in_head`) or a foot
// line; every other "%x" stays as it is.
std::string fill_placeholders(std::string_view line, const PartNames& names, bool in_head);

}  // namespace sevenplus
