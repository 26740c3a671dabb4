// Incoming files whose 7PLUS parts are not all in the capture directory
// yet, as the station's 7plus decoder reads the parts' headers.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "admin/context.h"

struct Incomplete {
  std::string name;          // the file's name from the part headers
  int total = 0;             // parts the file has
  std::vector<int> present;  // part numbers there, ascending
  std::vector<int> missing;  // part numbers not there, ascending
  std::time_t newest = 0;    // when the latest part arrived
};

// Files with parts missing, by name.
std::vector<Incomplete> incomplete_files(const Context& c);
