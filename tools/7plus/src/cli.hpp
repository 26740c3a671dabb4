#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace sevenplus {

// Runs one command line (without the program name); returns the exit code.
int run_cli(const std::vector<std::string>& args, std::ostream& out);

}  // namespace sevenplus
