// The send queue as the next UPDATE will find it.
#pragma once

#include <optional>
#include <vector>

#include "admin/context.h"
#include "server/counter.h"
#include "server/queue_file.h"

struct QueueState {
  std::vector<QueuedMessage> messages;  // mail.7, oldest first
  bool counter_present = false;
  Counter counter;
  // What an UPDATE run releases today, and on a later day's first run, by
  // the daily rule: nothing without a waiting number; up to `Num_per` a day
  // less what went today; never past the end of the queue.
  int today = 0;
  int later = 0;
  bool queue_dropped = false;  // no counter: the next UPDATE discards the queue
};

QueueState load_queue_state(const Context& c);
