#include "admin/captures.h"

#include <map>
#include <set>

#include "part_reader.hpp"
#include "platform/platform.h"

std::vector<Incomplete> incomplete_files(const Context& c) {
  struct Seen {
    int total = 0;
    std::set<int> parts;
    std::time_t newest = 0;
  };
  std::map<std::string, Seen> files;
  if (c.cfg.zeb_capture.empty()) return {};
  for (const std::string& name : plat::list_files(c.cfg.zeb_capture)) {
    std::string path = plat::native(c.in_capture(name));
    // The decoder's own check of the header: a capture that is not a 7PLUS
    // part, or whose header is damaged, is no part of anything.
    std::optional<sevenplus::FirstHeader> h = sevenplus::read_first_header(path);
    if (!h || h->header.parts <= 0) continue;
    Seen& s = files[h->header.dos_name];
    s.total = std::max(s.total, h->header.parts);
    s.parts.insert(h->header.part);
    if (std::optional<std::time_t> t = plat::file_time(path)) s.newest = std::max(s.newest, *t);
  }
  std::vector<Incomplete> out;
  for (const auto& [name, s] : files) {
    Incomplete i;
    i.name = name;
    i.total = s.total;
    i.newest = s.newest;
    for (int p = 1; p <= s.total; ++p) (s.parts.count(p) ? i.present : i.missing).push_back(p);
    if (!i.missing.empty()) out.push_back(std::move(i));
  }
  return out;
}
