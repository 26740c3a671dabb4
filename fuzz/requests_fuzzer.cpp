// The file server on hostile input: the Dirc file (first piece) with its
// lookup and listing, and message lines (second piece) scanned for "/REQFIL",
// "/REQDIR" and "/REQINFO" as a message's body is, then served with the
// request book; our 7plus encodes in-process.
#include <string>

#include "harness.h"
#include "message/body_scan.h"
#include "message/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::use_codec_in_process();
  const fuzz::Station& st = fuzz::fresh_station();
  std::vector<std::string> in = fuzz::pieces(data, size, 2);
  fuzz::put(st.zeb + "/dirc.lst", in[0]);
  std::string body = st.root + "/body";
  fuzz::put(body, in.size() > 1 ? in[1] : std::string());
  Run run = fuzz::station_run(st);
  run.open_trace();
  plat::File f;
  fuzz::require(f.open(body, "rt"), "open the body");
  std::string line;
  while (f.read_line(line, 80)) scan_line(run, line);
  serve_requests(run);
  return 0;
}
