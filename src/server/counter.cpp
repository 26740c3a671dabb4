#include "server/counter.h"

#include <algorithm>
#include <cstdlib>

Counter parse_counter(const std::string& bytes) {
  Counter c;
  unsigned char raw[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) raw[i] = static_cast<unsigned char>(bytes[i]);
  c.date = plat::get_date(raw);
  // Two whitespace-separated decimal numbers; one that cannot be read is 0.
  // The text ends at the first NUL, as a C string would.
  std::string text = bytes.size() > 4 ? bytes.substr(4, 63) : std::string();
  const char* p = text.c_str();
  char* end = nullptr;
  long sent = std::strtol(p, &end, 10);
  if (end == p) return c;
  c.sent = static_cast<int>(std::clamp(sent, -99999999L, 99999999L));
  p = end;
  long waiting = std::strtol(p, &end, 10);
  if (end != p) c.waiting = static_cast<int>(std::clamp(waiting, -99999999L, 99999999L));
  return c;
}

Counter read_counter(plat::File& f) {
  char buf[4 + 63];
  size_t n = f.read(buf, sizeof buf);
  return parse_counter(std::string(buf, n));
}

std::optional<Counter> load_counter(const std::string& path) {
  plat::File f;
  if (plat::is_directory(path) || !f.open(path, "rb")) return std::nullopt;
  return read_counter(f);
}
