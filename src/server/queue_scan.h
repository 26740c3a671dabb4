// Finding the messages to release at the head of the send queue "mail.7"
// without reading it line by line.
//
// A message runs up to and including its "/EX" line, or to the end of the
// queue. Lines are read 80 characters at a time, so a "/EX" counts where a
// piece begins: at a line start or 80 characters further into a long line;
// the piece is "/EX" and its line end (LF or CR LF), or "/EX" at the end of
// the queue. A 20,000-part queue holds close to a million lines and only
// 20,000 of them end a message, so only the "/"s are looked at, found with
// memchr a block at a time.
#pragma once

#include <cstddef>

#include "platform/file.h"

struct QueueHead {
  long long end = 0;   // offset just behind the last message taken
  int messages = 0;    // how many were taken (fewer when the queue ends)
  bool crlf = false;   // a CR LF lies in them: read as text they differ from the bytes stored
};

// The first `count` messages of `queue` (open in binary mode), read from its
// start `block` bytes at a time.
QueueHead find_messages(plat::File& queue, int count, size_t block);
