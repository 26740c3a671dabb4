#pragma once
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace sevenplus {

// Runs one command line (without the program name); returns the exit code.
// `ask` is where an operator at a terminal answers questions; null when
// stdout is not a terminal, as when a program runs us.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::istream* ask = nullptr);

// The program line and a heading such as "Decoding...".
void banner(std::ostream& out, const char* what);

}  // namespace sevenplus
