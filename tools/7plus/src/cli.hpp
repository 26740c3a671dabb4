#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace sevenplus {

// Runs one command line (without the program name); returns the exit code.
int run_cli(const std::vector<std::string>& args, std::ostream& out);

// The program line and a heading such as "Decoding...".
void banner(std::ostream& out, const char* what);

}  // namespace sevenplus
