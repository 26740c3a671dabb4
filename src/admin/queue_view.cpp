/*
 * Works out how many queued messages go out today and on a later day. It uses the messages in
 * mail.7, the counter in numb.7 and the daily limit Num_per. With a limit of 0, or no counter,
 * only the presence facts are set.
 */
#include "admin/queue_view.h"

#include <algorithm>

#include "platform/platform.h"

QueueState load_queue_state(const Context& c) {
  QueueState q;
  q.messages = load_queue(c.in_zeb("mail.7"));
  const int have = static_cast<int>(q.messages.size());
  const int per = c.cfg.Num_per;
  std::string counter_path = c.in_zeb("numb.7");
  if (std::optional<Counter> k = load_counter(counter_path)) {
    q.counter_present = true;
    q.counter = *k;
  }
  if (per == 0) return q;
  if (!q.counter_present) {
    // This is set only when messages are queued and the counter file does not exist at all.
    q.queue_dropped = have > 0 && !plat::exists(counter_path);
    return q;
  }
  const Counter& k = q.counter;
  const bool same_day = k.date == c.today;
  if (k.waiting > 0 && (!same_day || k.sent < per))
    q.today = std::clamp(per - (same_day ? k.sent : 0), 0, have);
  if (k.waiting > 0) q.later = std::clamp(per, 0, have);
  return q;
}
