#include "message/reply_route.h"

void resolve_route(Run& run, plat::File& msg) {
  std::string first;
  if (msg.open(run.infile, "rt")) msg.read_line(first, 80);
}
