// The Dirc file, as the file lookup reads it: a directory line "&path ..."
// (with " TEXT" anywhere on it for a file sent as plain text) and the single
// line directly below it, whose first word is the offered name. Every other
// line is a heading that only the listing shows.
// Trust: kept by the operator; lines come 80 characters at a time, and a
// directory line cut off before a blank or line end may have lost part of
// its path.
#pragma once

#include <string>

#include "platform/file.h"

struct DircEntry {
  std::string dirline;   // the directory line as read, line break kept
  std::string entry;     // the line below it, as read
  std::string name;      // first word of the entry line
  std::string dir;       // the path of the directory line, without "&"
  bool dir_whole = false;  // the path ends in a blank or line break
  bool text = false;       // the directory line carries " TEXT" (any case)
  int line = 0;            // the directory line's place among the lines read
};

// Yields the entries of an open Dirc file in file order.
class DircReader {
 public:
  explicit DircReader(plat::File& f) : f_(f) {}
  bool next(DircEntry& e);

 private:
  void read();
  plat::File& f_;
  std::string line_;
  bool started_ = false;
  bool eof_ = false;
  int line_no_ = 0;
};

// The path of the offered file: the entry's directory, a backslash unless
// it already ends in one, and `name`.
std::string offered_path(const DircEntry& e, const std::string& name);
