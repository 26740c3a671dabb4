/*
 * Picks the copy block size from the run's BufSize and streams the rest of one open file onto
 * another, keeping the last byte so a caller can finish a line.
 */
#include "server/block_copy.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/line_reader.h"

size_t io_block(const Run& run) {
  // A BufSize of zero or less counts as 1, so the platform block is used.
  return std::max(static_cast<size_t>(std::max<int32_t>(run.BufSize, 1)), plat::kBlock);
}

char copy_rest(const Run& run, plat::File& in, plat::File& out, bool& ok) {
  std::vector<char> buf(io_block(run));
  char last = 0;
  while (size_t got = in.read(buf.data(), buf.size())) {
    ok = out.write(std::string_view(buf.data(), got)) && ok;
    last = buf[got - 1];
  }
  return last;
}
