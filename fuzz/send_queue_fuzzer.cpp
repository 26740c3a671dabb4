// The send queue "mail.7" (second piece) and its counter "numb.7" (first
// piece) as they may be found after damage: the daily release of an UPDATE
// run, then parts of a new request counted in.
#include <string>

#include "harness.h"
#include "server/send_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Station& st = fuzz::fresh_station(3);
  std::vector<std::string> in = fuzz::pieces(data, size, 3);
  const char* files[] = {"numb.7", "mail.7", "mail.in"};
  for (size_t i = 0; i < in.size(); ++i) fuzz::put(st.zeb + "/" + files[i], in[i]);
  Run run = fuzz::station_run(st);
  run.open_trace();
  release_check(run);
  count_queued(run, 2);
  return 0;
}
