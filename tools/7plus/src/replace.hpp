#pragma once
// Existing output files. A program that runs us (zeb-7, a mailbox) cannot
// answer a question and does not read our stdin, so when stdout is not a
// terminal an existing file is replaced and the console says so, as DOS
// callers of 7PLUS have always expected. An operator at a terminal is asked
// first, unless -y was given.
#include <istream>
#include <ostream>
#include <string>

namespace sevenplus {

// True when `path` does not exist or may be replaced. `ask` is where the
// operator's answer comes from; null when nobody can answer.
bool may_replace(const std::string& path, bool overwrite, std::istream* ask, std::ostream& out);

// The console lines for a file that was replaced.
void tell_replaced(std::ostream& out, const std::string& path);

}  // namespace sevenplus
