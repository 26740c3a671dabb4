// Our 7plus reading an error report and making the correction file from it,
// beside the originals the reports in the seed corpus ask about.
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

#include "files.hpp"
#include "harness.h"

namespace {

// The originals of the reference vectors, with the time they were made at,
// so that reports from the vectors find their file and agree on the time.
const std::time_t kVectorTime = 1704164646;  // 2024-01-02 03:04:06 UTC
const char* const kOriginals[] = {"text5k.txt", "rand40k.bin", "one.bin",
                                  "Long File Name.data.bin"};

// The originals, laid down once and put back by restore.
void lay_originals() {
  for (const char* n : kOriginals) {
    fuzz::put(n, fuzz::slurp(std::string(ZEB7_VECTORS "/inputs/") + n));
    sevenplus::set_mtime(n, kVectorTime);
  }
  // The short name a report without the long-name line asks for.
  fuzz::put("long_fil.bin", fuzz::slurp(ZEB7_VECTORS "/inputs/Long File Name.data.bin"));
  sevenplus::set_mtime("long_fil.bin", kVectorTime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::restore(lay_originals);
  fuzz::put("f.err", std::string(reinterpret_cast<const char*>(data), size));
  fuzz::codec_in_process({"-sb", "1000", "f.err"}, "7presu");
  return 0;
}
