// The request book "request.lst" (second piece) as it may be found after
// damage, read for a requester (first piece) and counted on. Each record
// must format back into its own bytes, and a count that was committed must
// be read back.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "harness.h"
#include "server/request_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Station& st = fuzz::fresh_station();
  std::vector<std::string> in = fuzz::pieces(data, size, 2);
  // A reply address as the header gives it: one line of C text.
  std::string who = in[0].substr(0, in[0].find_first_of(std::string("\n\0", 2)));
  who = who.substr(0, 81);
  std::string book = in.size() > 1 ? in[1] : std::string();

  for (size_t at = 0; at + kReqSize <= book.size(); at += kReqSize) {
    const auto* raw = reinterpret_cast<const unsigned char*>(book.data() + at);
    unsigned char back[kReqSize];
    put_req(get_req(raw), back);
    fuzz::require(std::memcmp(raw, back, kReqSize) == 0, "a record formats back to its bytes");
  }

  fuzz::put(st.zeb + "/request.lst", book);
  Run run = fuzz::station_run(st);
  RequestBook b;
  if (!b.open(run, who)) return 0;
  const req_s before = b.record();
  const bool same_month = b.found() && before.req_date.da_mon == run.d.da_mon &&
                          before.req_date.da_year == run.d.da_year;
  if (!b.commit(run, 2, run.d)) return 0;
  RequestBook again;
  fuzz::require(again.open(run, who), "the committed book opens");
  fuzz::require(again.found(), "the requester is in the committed book");
  // The count stops at the largest a record holds.
  const int16_t expect = same_month ? static_cast<int16_t>(std::min(before.num + 2, SHRT_MAX)) : 2;
  fuzz::require(again.record().num == expect, "the count was added");
  again.abandon();
  return 0;
}
