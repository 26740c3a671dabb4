// Reading a text file line by line through one block buffer, knowing the
// byte offset in the file as stored. It reads the way plat::File does in text
// mode (CR LF read as LF, lines of at most `limit` characters, the end met by
// the read that runs into it), without asking the system for the position of
// every line: listings and queues of many megabytes are read this way.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"

class TextReader {
 public:
  // `f` is open in binary mode; `block` bytes are read at a time.
  TextReader(plat::File& f, size_t block);

  // As plat::File::read_line in text mode.
  bool read_line(std::string& out, size_t limit = 80);
  // Offset in the file as stored just behind what was read.
  long long tell() const { return offset_; }
  // True once a read ran into the end of the file.
  bool eof() const { return eof_; }
  // Copies everything not yet read, as stored, onto `out`.
  bool copy_rest(plat::File& out);

 private:
  int get_raw();
  int get_text();
  plat::File& f_;
  std::vector<char> buf_;
  size_t pos_ = 0, len_ = 0;
  long long offset_ = 0;
  bool eof_ = false;
};
