// What decoding and correcting have in common: reading the success line that
// 7plus writes, and filing a finished file into MoveDir.
#pragma once

#include <optional>
#include <string>

#include "config/run.h"

// Names that come from a message or from 7plus are used only when they are
// plain names no longer than the buffer that holds them: a part's name from
// its stop line; a text file's name, whose line end shared the same buffer;
// and the names kept in `prog` (a decoded or corrected file's name, the file
// an error report asks about), which may be long names.
constexpr size_t kMaxPartName = 14;
constexpr size_t kMaxTextName = 13;
constexpr size_t kMaxProgName = 81;

// A file name up to its first "." (the whole name when it has none).
std::string base_name(const std::string& name);
// ASCII lower case. Part names are kept and given to 7plus in lower case,
// because on Linux that is what every 7PLUS program looks for and writes.
std::string lower_name(std::string name);

// True when `name` can be used as a file name inside one of our directories
// and passed to 7plus as one argument: plain (see plat::is_plain_name), at
// most `max_len` long, and not beginning with "-", which 7plus would read as
// an option.
bool usable_name(const std::string& name, size_t max_len);

// The finished file's name and the detail text from a success line such as
// "Decoding successful! 'FRED.ZIP', 12345 bytes.\n": the name runs from just
// after the first "'" to just before the character that precedes the next
// ","; the detail is the rest of the line after that "'", with that character
// turned into a blank and, unless `keep_line_end`, its last character dropped.
// Nothing when the line has no "'" or no "," after it, or the name is empty.
struct SuccessLine {
  std::string name;
  std::string detail;
};
std::optional<SuccessLine> parse_success(const std::string& line, bool keep_line_end);

class WorkDir;

// Where a finished file that 7plus made in a work directory went.
enum class Filed {
  Kept,     // into the capture directory, replacing an older copy
  Moved,    // into MoveDir, with its date and time (`move` 1)
  Exists,   // MoveDir holds the name already: kept in the capture directory
  Failed,   // MoveDir could not take it whole: kept in the capture directory
  Refused,  // its name is no plain name or a file of the station's: not kept
};
// Files the finished file `name` out of `work`: into MoveDir when `move` is
// 1, else into the capture directory. A copy into MoveDir is made whole
// (written, synced, closed, given the original's date and time) before the
// original goes; a copy left half written is removed again.
Filed file_finished(Run& run, WorkDir& work, const std::string& name);

// The operator's notice for a finished file that was not kept.
std::string refused_notice(const Run& run, const std::string& name);
