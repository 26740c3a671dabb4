#include "server/request_book.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/commit.h"
#include "host/text.h"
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
  new_path_ = begin_replace(run, "request.lst");
  const std::string me = stored_form(who);
  std::memset(rec_.req_from, 0, sizeof rec_.req_from);
  std::memcpy(rec_.req_from, me.data(), me.size());

  // A book that is there but cannot be read is not started anew: that
  // would lose every requester's count. With none, the first request ever,
  // the book starts empty and is written at the commit.
  if (!book_.open(book_path_, "rb")) {
    if (plat::exists(book_path_)) {
      run.trace("Can't open %s\n", book_path_.c_str());
      end_replace(run, "request.lst", false);
      return false;
    }
    created_ = true;
  }
  if (!repl_.open(new_path_, "wb")) {
    run.trace("Can't create %s\n", new_path_.c_str());
    book_.close();
    end_replace(run, "request.lst", false);
    return false;
  }
  run_ = &run;
  usable_ = true;
  unsigned char raw[kReqSize];
  while (book_.read(reinterpret_cast<char*>(raw), kReqSize) == kReqSize) {
    req_s r = get_req(raw);
    if (same_call(r, me)) {
      rec_ = r;
      found_ = true;
      break;
    }
    if (!repl_.write(std::string_view(reinterpret_cast<char*>(raw), kReqSize)))
      write_failed_ = true;
  }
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
  unsigned char raw[kReqSize];
  put_req(rec_, raw);
  bool ok = !write_failed_ && repl_.write(std::string_view(reinterpret_cast<char*>(raw), kReqSize));
  at_stop_point("book: record written");
  // Everything behind the requester's record, as it is (a short last record
  // included).
  std::vector<char> buf(std::max<size_t>(static_cast<size_t>(std::max(run.BufSize, 1)), kReqSize));
  while (size_t got = book_.read(buf.data(), buf.size()))
    ok = repl_.write(std::string_view(buf.data(), got)) && ok;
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
  bool ok = repl_.close() && created_;
  end_replace(*run_, "request.lst", ok);
}
