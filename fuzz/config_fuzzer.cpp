// The configuration reader on any file. Reading makes no directory (that is
// read_config's step after it), so hostile paths in the input touch nothing.
#include <string>

#include "config/config.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch() + "/zeb-7.cfg";
  fuzz::put(path, std::string(reinterpret_cast<const char*>(data), size));
  plat::File f;
  fuzz::require(f.open(path, "rt"), "open the configuration");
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
