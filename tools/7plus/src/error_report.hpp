#pragma once
// Error reports (.err): which lines of which parts a receiver still needs.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "file_info.hpp"

namespace sevenplus {

// Writes the report for `missing` (or for the bad-line ranges of an index)
// as dir + name; CR line ends with `cr_line_ends`.
bool write_error_report(const std::string& dir, const std::string& name, const FileInfo& info,
                        const MissingLines& missing, bool cr_line_ends = false);
bool write_error_report(const std::string& dir, const std::string& name, const FileInfo& info,
                        const LineRanges& bad, bool cr_line_ends = false);

struct ErrorReport {
    FileInfo info;
    MissingLines missing;
    std::vector<uint32_t> listed;  // every line number listed, as global lines
    bool crc_ok = false;  // the stored CRC matched; the lines are usable either way
};
// Parses an error report; nothing (with a reason) when it is not one or its
// content is impossible. A wrong CRC is not refused here: each caller decides.
std::optional<ErrorReport> parse_error_report(const std::string& path, std::string& why);

// Adds the lines of each report in `others` to the report `into` and
// rewrites it; with no others, the reports numbered after it (a.e01...).
// Reports of different files are refused, each one left as it was.
int join_error_reports(const std::string& into, std::vector<std::string> others, bool cr_line_ends,
                       std::ostream& out);

}  // namespace sevenplus
