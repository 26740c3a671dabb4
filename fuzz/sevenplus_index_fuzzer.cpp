// Our 7plus reading a decode state index (x.7ix), which another 7PLUS
// program may have written or damage may have cut: what is read must write
// back into an index that reads as the same, and `7plus x.7ix` makes the
// error report again from it.
#include <unistd.h>

#include <string>

#include "harness.h"
#include "meta_index.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::restore([] {});
  fuzz::put("x.7ix", std::string(reinterpret_cast<const char*>(data), size));
  if (auto idx = sevenplus::read_index("x.7ix")) {
    fuzz::put("y.7ix", sevenplus::index_bytes(*idx));
    auto again = sevenplus::read_index("y.7ix");
    fuzz::require(again.has_value(), "a written index reads");
    fuzz::require(again->info.dos_name == idx->info.dos_name && again->info.size == idx->info.size &&
                      again->info.block == idx->info.block &&
                      // Without a usable long name the 8.3 name is written in
                      // its place: the file is named the same either way.
                      again->info.output_name() == idx->info.output_name(),
                  "a written index names the same file");
    fuzz::require(again->missing == idx->missing, "a written index misses the same lines");
  }
  fuzz::codec_in_process({"x.7ix"}, "7presu");
  return 0;
}
