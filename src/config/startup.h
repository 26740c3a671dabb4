// Start-up pieces of main that tests can call on their own.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kVersion = "1.32R";

// Shrinks the copy buffer to half the free memory when it does not fit.
int32_t adjust_bufsize(int32_t BufSize, unsigned long free_bytes);

// The five-line usage banner.
std::string usage_banner();

// What is printed when the configuration file is of another version.
inline constexpr const char* kWrongVersion =
    "Wrong Version of the CFG file. Please UPDATE your zeb-7.cfg\n"
    "To the correct version for this ZEB-7.exe\n";

// The full path of the running program.
std::string own_program_path(const char* argv0);
