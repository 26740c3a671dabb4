/*
 * Splits the send queue into messages, each ending at an "/EX" line, and sums each one up by its
 * first two lines and its stored size.
 */
#include "server/queue_file.h"

#include "platform/platform.h"

bool next_queued_message(TextReader& in, std::string& msg) {
  msg.clear();
  std::string line;
  if (!in.read_line(line, 80)) return false;
  do {
    msg += line;
    // The bare "/EX" matches a last line that has no line break.
    if (line == "/EX\n" || line == "/EX") break;
  } while (in.read_line(line, 80));
  return true;
}

std::vector<QueuedMessage> load_queue(const std::string& path) {
  std::vector<QueuedMessage> out;
  plat::File f;
  if (plat::is_directory(path) || !f.open(path, "rb")) return out;
  TextReader in(f, 1 << 16);
  std::string msg;
  long long before = 0;
  while (next_queued_message(in, msg)) {
    QueuedMessage q;
    size_t nl = msg.find('\n');
    q.address = msg.substr(0, nl);
    if (nl != std::string::npos) {
      size_t nl2 = msg.find('\n', nl + 1);
      q.subject = msg.substr(nl + 1, nl2 == std::string::npos ? std::string::npos : nl2 - nl - 1);
    }
    // Sizes come from the reader's position between messages, so the first counts from offset 0
    // and each includes its "/EX" line.
    q.bytes = in.tell() - before;
    before = in.tell();
    out.push_back(std::move(q));
  }
  return out;
}
