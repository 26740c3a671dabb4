// Our 7plus reading a correction file (x.cor, then x.c01, ... from the
// further pieces of the input) and applying it to what earlier incomplete
// decodes left: text5k with damaged lines, rand40k without its third part.
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "files.hpp"
#include "harness.h"

namespace {

// Decodes damaged vector parts and keeps only the metafiles, indexes and
// error reports they leave: what every input starts from.
void lay_incomplete_decodes() {
  const std::string v = ZEB7_VECTORS;
  for (int i = 1; i <= 7; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "text5k.p%02d", i);
    fuzz::put(n, fuzz::slurp(v + "/errcor/B-corrupt-lines/damaged-parts/" + n));
  }
  for (int i : {1, 2, 4, 5}) {
    char n[16];
    std::snprintf(n, sizeof n, "rand40k.p%02d", i);
    fuzz::put(n, fuzz::slurp(v + "/encode/rand40k/sb10000/whole/" + n));
  }
  fuzz::codec_in_process({"-sysop", "-k", "text5k"}, "7presu");
  fuzz::codec_in_process({"-sysop", "-k", "rand40k"}, "7presu");
  int left = 0;
  for (const std::string& n : sevenplus::list_dir("")) {
    if (n == "7presu" || n.find(".p0") != std::string::npos)
      ::unlink(n.c_str());
    else
      ++left;
  }
  fuzz::require(left >= 4, "the damaged vectors leave incomplete decodes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::restore(lay_incomplete_decodes);
  std::vector<std::string> cor = fuzz::pieces(data, size, 8);
  for (size_t i = 0; i < cor.size(); ++i) {
    char name[16];
    if (i == 0)
      std::snprintf(name, sizeof name, "x.cor");
    else
      std::snprintf(name, sizeof name, "x.c%02zu", i);
    fuzz::put(name, cor[i]);
  }
  fuzz::codec_in_process({"x.cor"}, "7presu");
  return 0;
}
