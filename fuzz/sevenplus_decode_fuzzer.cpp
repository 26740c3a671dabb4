// Our 7plus decoding received parts: each piece of the input is one part
// file (f.p01, f.p02, ...; a single piece is f.7pl), decoded with -sysop so
// that damaged input also writes an error report and the index beside it.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::restore([] {});
  std::vector<std::string> parts = fuzz::pieces(data, size, 16);
  for (size_t i = 0; i < parts.size(); ++i) {
    char name[16];
    if (parts.size() == 1)
      std::snprintf(name, sizeof name, "f.7pl");
    else
      std::snprintf(name, sizeof name, "f.p%02zx", i + 1);
    fuzz::put(name, parts[i]);
  }
  fuzz::codec_in_process({"-sysop", "f"}, "7presu");
  return 0;
}
