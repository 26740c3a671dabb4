#pragma once
#include <ostream>
#include <string>

namespace sevenplus {

// Writes every part (and error report or correction file) found in a mail
// file into the current directory, named after its header.
int extract_parts(const std::string& mail_path, bool overwrite, std::ostream& out);

}  // namespace sevenplus
