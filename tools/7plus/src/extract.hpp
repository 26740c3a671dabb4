#pragma once
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace sevenplus {

struct ExtractOptions {
    std::optional<std::string> filter;  // only names holding this, any case
    bool overwrite = false;
    std::istream* ask = nullptr;  // see may_replace()
    char line_end = '\n';
};

// Writes every part (and error report or correction file) found in a mail
// file into the current directory, named after its header, and prints a
// table of what was written.
int extract_parts(const std::string& mail_path, const ExtractOptions& opt, std::ostream& out);

}  // namespace sevenplus
