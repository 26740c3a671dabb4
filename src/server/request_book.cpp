#include "server/request_book.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

#include "host/commit.h"
#include "host/text.h"
#include "platform/copy_range.h"
#include "platform/line_reader.h"
#include "server/stop_point.h"

namespace {

// The callsign as a record holds it: at most 81 characters.
std::string stored_form(const std::string& who) { return who.substr(0, 81); }

bool same_call(const req_s& r, const std::string& who) {
  return equal_nocase(std::string_view(r.req_from, strnlen(r.req_from, sizeof r.req_from)), who);
}

}  // namespace

void put_req(const req_s& r, unsigned char out[kReqSize]) {
  std::memcpy(out, r.req_from, 82);
  plat::put_date(r.req_date, out + 82);
  uint16_t n = static_cast<uint16_t>(r.num);
  out[86] = static_cast<unsigned char>(n & 0xff);
  out[87] = static_cast<unsigned char>(n >> 8);
}

req_s get_req(const unsigned char in[kReqSize]) {
  req_s r;
  std::memcpy(r.req_from, in, 82);
  r.req_date = plat::get_date(in + 82);
  r.num = static_cast<int16_t>(static_cast<uint16_t>(in[86] | (in[87] << 8)));
  return r;
}

bool RequestBook::open(Run& run, const std::string& who) {
  book_path_ = read_source(run, "request.lst");
  const std::string me = stored_form(who);
  std::memset(rec_.req_from, 0, sizeof rec_.req_from);
  std::memcpy(rec_.req_from, me.data(), me.size());

  // A book that is there but cannot be read is not started anew: that
  // would lose every requester's count. With none, the first request ever,
  // the book starts empty and is written at the commit.
  if (!book_.open(book_path_, "rb")) {
    if (plat::exists(book_path_)) {
      run.trace("Can't open %s\n", book_path_.c_str());
      return false;
    }
    created_ = true;
  }
  run_ = &run;
  usable_ = true;
  // The book is searched a block of whole records at a time; the records
  // around the requester's are copied by the kernel when the book is written.
  const size_t block = std::max<size_t>(plat::kBlock / kReqSize, 1) * kReqSize;
  std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(block);
  long long at = 0;
  while (!found_) {
    size_t got = book_.read(buf.get(), block);
    for (size_t i = 0; i + kReqSize <= got; i += kReqSize, at += kReqSize) {
      req_s r = get_req(reinterpret_cast<const unsigned char*>(buf.get() + i));
      if (same_call(r, me)) {
        rec_ = r;
        found_ = true;
        break;
      }
    }
    if (got < block) break;
  }
  // Without the requester, a short last record is no record and is dropped;
  // with them, everything behind their record stays as it is.
  before_ = at;
  return true;
}

bool RequestBook::commit(Run& run, int count, const plat::DateRec& today) {
  if (!usable_) {
    run.trace("Request book not kept: %d file(s) for %s not counted\n", count, rec_.req_from);
    return false;
  }
  if (found_ && rec_.req_date.da_mon == today.da_mon &&
      rec_.req_date.da_year == today.da_year) {
    rec_.num = static_cast<int16_t>(std::min(rec_.num + count, SHRT_MAX));
  } else {
    rec_.num = static_cast<int16_t>(std::min(count, SHRT_MAX));
    rec_.req_date = today;
  }
  // The replacement is made only now: a run that counts nothing leaves the
  // book alone, without writing a copy of it.
  if (!begin_book(run)) {
    book_.close();
    usable_ = false;
    run.trace("Request book not kept: %d file(s) for %s not counted\n", count, rec_.req_from);
    return false;
  }
  unsigned char raw[kReqSize];
  put_req(rec_, raw);
  // A book that is not there yet has nothing in front of the record.
  bool ok = before_ == 0 || plat::copy_range(book_, 0, before_, repl_) == before_;
  ok = ok && repl_.write(std::string_view(reinterpret_cast<char*>(raw), kReqSize));
  at_stop_point("book: record written");
  // Everything behind the requester's record, as it is (a short last record
  // included).
  // The replacement is put on disk when the run publishes it.
  if (found_) ok = ok && plat::copy_range(book_, before_ + kReqSize, -1, repl_) >= 0;
  ok = repl_.close() && ok;
  book_.close();
  usable_ = false;
  at_stop_point("book: new book on disk");
  if (!end_replace(run, "request.lst", ok)) {
    run.trace("Can't write %s: %d file(s) for %s not counted\n", new_path_.c_str(), count,
              rec_.req_from);
    return false;
  }
  at_stop_point("book: replaced");
  return true;
}

void RequestBook::abandon() {
  if (!usable_) return;
  usable_ = false;
  book_.close();
  // The first request ever starts the book, empty when nothing was counted.
  if (created_ && begin_book(*run_)) end_replace(*run_, "request.lst", repl_.close());
}

bool RequestBook::begin_book(Run& run) {
  new_path_ = begin_replace(run, "request.lst");
  if (repl_.open(new_path_, "wb")) return true;
  run.trace("Can't create %s\n", new_path_.c_str());
  end_replace(run, "request.lst", false);
  return false;
}
