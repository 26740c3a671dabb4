#pragma once
// Error reports (.err): which lines of which parts a receiver still needs.
#include <optional>
#include <string>

#include "file_info.hpp"

namespace sevenplus {

// Writes the report for `missing` as dir + name.
bool write_error_report(const std::string& dir, const std::string& name, const FileInfo& info,
                        const MissingLines& missing);

struct ErrorReport {
    FileInfo info;
    MissingLines missing;
};
// Parses an error report; nothing (with a reason) when it is unusable.
std::optional<ErrorReport> parse_error_report(const std::string& path, std::string& why);

}  // namespace sevenplus
