// The request book "request.lst": one 88-byte record per requester counting
// the whole files sent to them in the month of the record's date.
#pragma once

#include <cstdint>
#include <string>

#include "config/run.h"
#include "platform/file.h"
#include "platform/platform.h"

// One record as stored, little-endian: `req_from` 82 bytes (text ended by a
// zero byte), `req_date` 4 bytes (year 16-bit, day, month), `num` 16-bit.
struct req_s {
  char req_from[82] = {};
  plat::DateRec req_date;
  int16_t num = 0;
};
constexpr size_t kReqSize = 88;

void put_req(const req_s& r, unsigned char out[kReqSize]);
req_s get_req(const unsigned char in[kReqSize]);

// A pass over the book for one requester. `commit` writes a replacement: the
// records before the requester's, their record and the rest (copied by the
// kernel), and the replacement takes the place of "request.lst" in one step
// (with the run's other changes when the run has a commit), so a stop at any
// point leaves one whole book.
class RequestBook {
 public:
  // Opens the book (an empty one when there is none) and reads up to
  // the record of `who` (compared without regard to case). False, traced,
  // when the book cannot be read; the count then cannot be kept.
  bool open(Run& run, const std::string& who);
  // A book neither committed nor abandoned is abandoned.
  ~RequestBook() { abandon(); }
  bool found() const { return found_; }
  const req_s& record() const { return rec_; }

  // Adds `count` whole files sent `today`: to the record when it is of the
  // same month and year, else the record starts again at `count`. A new
  // requester is added at the end. False, traced, when the book was left as
  // it was.
  bool commit(Run& run, int count, const plat::DateRec& today);
  // Leaves the book unchanged and removes the replacement.
  void abandon();

 private:
  // Begins the replacement of the book; false, traced, when it cannot.
  bool begin_book(Run& run);
  std::string book_path_, new_path_;
  plat::File book_, repl_;
  bool usable_ = false;
  bool found_ = false;
  req_s rec_;
  bool created_ = false;
  Run* run_ = nullptr;
  long long before_ = 0;  // bytes of the book in front of the record
};
