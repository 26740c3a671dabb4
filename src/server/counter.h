// The send queue's counter "numb.7": a 4-byte date, then "%04d %04d" (parts
// released on that date, parts waiting), with no line end.
// Trust: written only by this server, but a run stopped half-way or a hand
// edit can leave it short or garbled; such bytes read as zero, never more.
#pragma once

#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/platform.h"

struct Counter {
  plat::DateRec date;
  int sent = 0;
  int waiting = 0;
};

// The counter in `bytes` as stored; numbers that cannot be read are 0.
Counter parse_counter(const std::string& bytes);
// Reads the counter from the open file (binary mode) from where it stands.
Counter read_counter(plat::File& f);
// The counter at `path`; nothing when the file cannot be opened.
std::optional<Counter> load_counter(const std::string& path);
