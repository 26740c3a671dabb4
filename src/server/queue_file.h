// The send queue "mail.7": whole messages in the import file's layout, one
// after the other, oldest first, each ending with a line "/EX".
// Trust: written only by this server; a message cut off before its "/EX"
// line ends at the end of the queue, and lines come 80 characters at a time.
#pragma once

#include <string>
#include <vector>

#include "server/text_reader.h"

// Reads the next queued message, from its first line up to and including
// its "/EX" line (or the end of the queue), into `msg`. False at the end.
bool next_queued_message(TextReader& in, std::string& msg);

// One waiting message as an operator sees it.
struct QueuedMessage {
  std::string address;  // first line, without its line break
  std::string subject;  // second line, without its line break
  long long bytes = 0;  // the whole message as stored
};

// Every message in the queue at `path`; empty when there is none.
std::vector<QueuedMessage> load_queue(const std::string& path);
