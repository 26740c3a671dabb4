// Reading a text file line by line through one block buffer, knowing the
// byte offset in the file as stored. It reads the way plat::File does in text
// mode (CR LF read as LF, lines of at most `limit` characters, the end met by
// the read that runs into it), without asking the system for the position of
// every line: listings and queues of many megabytes are read this way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/line_reader.h"

class TextReader {
 public:
  // `f` is open in binary mode; it is read from its present position on,
  // `block` bytes at a time, without moving that position.
  TextReader(plat::File& f, size_t block);

  // As plat::File::read_line in text mode.
  bool read_line(std::string& out, size_t limit = 80) { return lines_.read_line(out, limit); }
  // The same without a copy: the view lasts until the next read.
  bool next(std::string_view& line, size_t limit = 80) { return lines_.next(line, limit); }
  // Offset in the file as stored just behind what was read.
  long long tell() const { return lines_.tell(); }
  // True once a read ran into the end of the file.
  bool eof() const { return lines_.eof(); }
  // CR LF pairs read as LF so far: none means every line read is, byte for
  // byte, what the file holds.
  long long folded() const { return lines_.folded(); }
  // Copies everything not yet read, as stored, onto `out`.
  bool copy_rest(plat::File& out);

 private:
  plat::File& f_;
  plat::LineReader lines_;
};
