#include "housekeeping/msg_list.h"

#include <cstdio>
#include <limits>

ListNumber list_number(std::string_view line) {
  ListNumber n;
  size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
  n.at = i;
  int64_t v = 0;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    n.has_digits = true;
    v = v * 10 + (line[i] - '0');
    if (v > kMax) v = kMax;
    ++i;
  }
  n.value = static_cast<int32_t>(v);
  return n;
}

long step_back(plat::File& list, long from, int32_t limit) {
  long pos = from;
  std::string line;
  for (;;) {
    long target = pos - kListStep;
    if (target < 0 || !list.seek(target) || !list.read_line(line, kListLine)) return 0;
    if (list_number(line).value <= limit) return target;
    pos = list.tell();
    // Every step ends at least kListStep - kListLine bytes further back, so
    // this always reaches the start of the list.
  }
}
