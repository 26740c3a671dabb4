// Reading the whole request book "request.lst" at once, for the operator's
// views. The server itself passes over it record by record (RequestBook).
// Trust: a book cut short leaves a last record of fewer than 88 bytes; it is
// reported, not read.
#pragma once

#include <string>
#include <vector>

#include "server/request_book.h"

struct BookFile {
  bool present = false;         // the file exists and could be read
  std::vector<req_s> records;   // whole records, in book order
  size_t trailing_bytes = 0;    // bytes of a last, incomplete record
};

BookFile load_book(const std::string& path);

// The callsign a record holds: its text up to the first zero byte.
std::string req_callsign(const req_s& r);
