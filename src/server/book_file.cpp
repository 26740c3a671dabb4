/*
 * Loads the whole request book into memory by reading 88-byte chunks until a short read, whose
 * length is kept as trailing bytes.
 */
#include "server/book_file.h"

#include <cstring>

#include "platform/platform.h"

BookFile load_book(const std::string& path) {
  BookFile b;
  plat::File f;
  // A directory or a file that cannot be opened leaves present false and no records.
  if (plat::is_directory(path) || !f.open(path, "rb")) return b;
  b.present = true;
  unsigned char raw[kReqSize];
  size_t got;
  while ((got = f.read(reinterpret_cast<char*>(raw), kReqSize)) == kReqSize)
    b.records.push_back(get_req(raw));
  b.trailing_bytes = got;
  return b;
}

std::string req_callsign(const req_s& r) {
  return std::string(r.req_from, strnlen(r.req_from, sizeof r.req_from));
}
