// A whole message run, from one message file as the host stores it: header,
// acceptance, body scan, reply route, attachment capture with our 7plus run
// in-process, and the requests it carries.
#include <string>

#include "harness.h"
#include "zeb7_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::use_codec_in_process();
  const fuzz::Station& st = fuzz::fresh_station();
  std::string msg = st.root + "/message";
  fuzz::put(msg, std::string(reinterpret_cast<const char*>(data), size));
  std::string prog = st.program;
  char a0[] = "zeb-7", a2[] = "-", a3[] = "QQ0ZZZ";
  char* argv[] = {a0, msg.data(), a2, a3, nullptr};
  zeb7_main(4, argv, prog);
  return 0;
}
