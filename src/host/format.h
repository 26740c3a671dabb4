// printf-style formatting into a std::string, for the system's own fixed texts.
#pragma once

#include <string>

__attribute__((format(printf, 1, 2))) std::string strprintf(const char* fmt, ...);
