/*
 * Walks a Dirc file line by line, pairing each "&" directory line with the line below it as one
 * DircEntry, and builds offered paths from an entry. next reads one line ahead: the first call
 * primes the reader, and each entry it returns leaves the line after its entry line already read.
 */
#include "server/dirc_file.h"

#include <cstdio>

#include "host/text.h"

void DircReader::read() {
  if (!f_.read_line(line_, 80)) line_.clear();
  ++line_no_;
  // A read error ends the file too, or a reader would never finish.
  eof_ = std::feof(f_.raw()) != 0 || std::ferror(f_.raw()) != 0;
}

bool DircReader::next(DircEntry& e) {
  if (!started_) {
    read();
    started_ = true;
  }
  while (!eof_) {
    if (!line_.empty() && line_[0] == '&') {
      e = DircEntry{};
      e.dirline = line_;
      e.line = line_no_;
      read();
      e.entry = line_;
      // A line with no blank or break gives npos, so the whole line becomes the name.
      e.name = line_.substr(0, line_.find_first_of(" \n"));
      size_t path_end = e.dirline.find_first_of(" \n", 1);
      e.dir_whole = path_end != std::string::npos;
      // With no blank or break the path runs to the line's end and dir_whole stays false.
      e.dir = e.dirline.substr(1, path_end == std::string::npos ? std::string::npos : path_end - 1);
      std::string up = e.dirline;
      upper_in_place(up);
      e.text = up.find(" TEXT") != std::string::npos;
      // Reading past the entry line keeps it from ever being taken as a directory line.
      read();
      return true;
    }
    read();
  }
  return false;
}

std::string offered_path(const DircEntry& e, const std::string& name) {
  std::string p = e.dir;
  // An empty directory still gets the backslash, giving "\name".
  if (p.empty() || (p.back() != '\\' && p.back() != '/')) p += "\\";
  return p + name;
}
