#include "message/acceptance.h"

Accept accept_message(Run& run, plat::File& msg) {
  std::string header;
  if (!msg.read_line(header, 80)) return Accept::Drop;
  run.open_trace();
  run.trace("****Start of Main DEBUG Info****\n");
  run.msg_title.clear();
  msg.read_line(run.msg_title, 79);
  return Accept::Go;
}
