// Our 7plus pulling parts, error reports and correction files out of a
// collected mail file (-x).
#include <string>
#include <unistd.h>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::restore([] {});
  fuzz::put("mail.txt", std::string(reinterpret_cast<const char*>(data), size));
  fuzz::codec_in_process({"-x", "mail.txt"}, "7presu");
  return 0;
}
