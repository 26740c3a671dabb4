// 7plus: encoder and decoder for 7PLUS files.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only an operator at a terminal is asked anything; a program that runs
    // us reads our stdout from a file or pipe.
    std::istream* ask = ::isatty(STDOUT_FILENO) ? &std::cin : nullptr;
    int rc = sevenplus::run_cli(args, std::cout, ask);
    std::cout.flush();
    return rc;
}
