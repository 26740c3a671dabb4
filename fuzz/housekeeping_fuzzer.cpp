// The housekeeping of an UPDATE run on its files as they may be found: the
// work list "numb.dat", the resume number "Numb.las", the private list
// MSG_PRIV.LST and a bulletin list BUL.LST (pieces one to four), on a host
// whose sections hold messages numbered 1 to 9. The work list names message
// paths relative to the scratch directory, which is current.
#include <unistd.h>

#include <sys/stat.h>

#include <string>

#include "harness.h"
#include "housekeeping/update.h"

namespace {

// The host's sections and its configuration naming where they lie.
void lay_host(const fuzz::Station& st) {
  const std::string base = st.root + "/base";
  ::mkdir(base.c_str(), 0777);
  for (const char* section : {"MSG_PRIV", "BUL"}) {
    std::string dir = base + "/" + section;
    ::mkdir(dir.c_str(), 0777);
    for (int n = 1; n <= 9; ++n) fuzz::put(dir + "/" + std::to_string(n), "message\n");
  }
  std::string host_cfg;
  for (int i = 1; i < 29; ++i) host_cfg += "setting " + std::to_string(i) + "\n";
  fuzz::put(st.zeb + "/zeb.cfg", host_cfg + base + "/\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Station& st = fuzz::fresh_station(0, lay_host);
  const std::string base = st.root + "/base";

  std::vector<std::string> in = fuzz::pieces(data, size, 4);
  const std::string files[] = {st.zeb + "/numb.dat", st.zeb + "/Numb.las",
                               base + "/MSG_PRIV.LST", base + "/BUL.LST"};
  for (size_t i = 0; i < in.size(); ++i) fuzz::put(files[i], in[i]);
  Run run = fuzz::station_run(st);
  run.open_trace();
  update(run);
  return 0;
}
