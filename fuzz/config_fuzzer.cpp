// The configuration reader on any file. Reading makes no directory (that is
// read_config's step after it), so hostile paths in the input touch nothing.
#include <unistd.h>

#include <string>

#include "config/config.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // From inside the scratch directory: the name alone is looked up, not
  // every directory above it, on each of millions of runs.
  static const bool entered = ::chdir(fuzz::scratch().c_str()) == 0;
  fuzz::require(entered, "enter the scratch directory");
  fuzz::put("zeb-7.cfg", std::string(reinterpret_cast<const char*>(data), size));
  plat::File f;
  fuzz::require(f.open("zeb-7.cfg", "rt"), "open the configuration");
  Config cfg;
  if (parse_config(f, cfg) != ConfigResult::Ok) return 0;
  fuzz::require(cfg.size >= 1000 && cfg.size <= 10000, "part size within its range");
  fuzz::require(cfg.dir_size >= 1000, "listing size at least 1000");
  fuzz::require(cfg.Maxreq <= 50, "at most 50 requests");
  fuzz::require(cfg.Bbs_call.size() <= kMaxListEntries && cfg.dir_list.size() <= kMaxListEntries,
                "lists within their tables");
  for (const std::string& d : cfg.dir_list) fuzz::require(d.size() <= 80, "lines of 80 at most");
  return 0;
}
