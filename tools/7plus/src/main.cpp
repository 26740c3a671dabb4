// 7plus: encoder and decoder for 7PLUS files.
#include <iostream>
#include <string>
#include <vector>

#include "cli.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int rc = sevenplus::run_cli(args, std::cout);
    std::cout.flush();
    return rc;
}
