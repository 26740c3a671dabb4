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

using Snapshot = std::map<std::string, std::string>;

// Decodes damaged vector parts once and keeps the metafiles, indexes and
// error reports they leave, to be laid down again before every input.
Snapshot incomplete_decodes() {
  fuzz::clear_scratch();
  fuzz::require(::chdir(fuzz::scratch().c_str()) == 0, "enter the scratch directory");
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
  Snapshot snap;
  for (const std::string& n : sevenplus::list_dir("")) {
    if (n == "7presu" || n.find(".p0") != std::string::npos) continue;
    snap[n] = fuzz::slurp(n);
  }
  fuzz::require(snap.size() >= 4, "the damaged vectors leave incomplete decodes");
  return snap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Snapshot snap = incomplete_decodes();
  fuzz::clear_scratch();
  fuzz::require(::chdir(fuzz::scratch().c_str()) == 0, "enter the scratch directory");
  for (const auto& [name, bytes] : snap) fuzz::put(name, bytes);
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
