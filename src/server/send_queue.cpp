#include "server/send_queue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/format.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "server/counter.h"
#include "server/queue_file.h"
#include "server/stop_point.h"
#include "server/text_reader.h"

namespace {

std::string counter_bytes(const plat::DateRec& d, int sent, int waiting) {
  unsigned char raw[4];
  plat::put_date(d, raw);
  return std::string(reinterpret_cast<char*>(raw), 4) + strprintf("%04d %04d", sent, waiting);
}

}  // namespace

bool count_queued(Run& run, int parts) {
  std::string path = run.in_zeb("numb.7");
  plat::File f;
  bool ok;
  if (f.open(path, "r+b")) {
    Counter c = read_counter(f);
    ok = f.seek(0) && f.write(counter_bytes(c.date, c.sent, c.waiting + parts));
  } else if (!plat::exists(path) && f.open(path, "wb")) {
    // Created only when missing: a counter that is there but cannot be
    // opened is not emptied, or the parts it counts would never go.
    ok = f.write(counter_bytes(run.d, 0, parts));
  } else {
    run.trace("Can't open %s\n", path.c_str());
    return false;
  }
  ok = f.close() && ok;
  if (!ok) run.trace("Can't write %s\n", path.c_str());
  return ok;
}

void release_check(Run& run) {
  const std::string path = run.in_zeb("numb.7");
  plat::File f;
  if (!f.open(path, "rb")) {
    // Only a counter that is not there resets the queue; one that is there
    // but cannot be read says nothing about it, and the queue is kept.
    if (plat::exists(path)) {
      run.trace("Can't open %s\n", path.c_str());
      return;
    }
    send_it(run, 0, 0);
    return;
  }
  Counter c = read_counter(f);
  f.close();
  const bool today = c.date.da_year == run.d.da_year && c.date.da_mon == run.d.da_mon &&
                     c.date.da_day == run.d.da_day;
  run.trace("Read sent %d part(s) on %d:%02d:%2d, %d to send, Max %d per day\n", c.sent,
            c.date.da_day, c.date.da_mon, c.date.da_year, c.waiting, run.cfg.Num_per);
  if (c.waiting > 0 && (!today || c.sent < run.cfg.Num_per))
    send_it(run, today ? c.sent : 0, c.waiting);
  else
    run.trace("Nothing to send or Maximium reached\n");
}

void send_it(Run& run, int cnt, int Num) {
  const int Num_per = run.cfg.Num_per;
  run.trace("***Start of Send It DEBUG Info\n");
  run.trace("Got %d part(s) sent today, %d to send, %d Max per day\n", cnt, Num, Num_per);
  const std::string mail_in = run.in_zeb("mail.in");
  const std::string queue_path = run.in_zeb("mail.7");
  const std::string rest_path = run.in_zeb("mail.7n");
  const std::string counter_path = run.in_zeb("numb.7");

  // Until the released messages are safely in "mail.in" the queue and the
  // counter stay as they are: a failed run may send a part twice, but never
  // loses one.
  plat::File out;
  if (!out.open(mail_in, "at")) {
    run.trace("Can't open %s\n", mail_in.c_str());
    run.trace("\n***End of Send It Debug Info\n");
    return;
  }
  plat::File queue;
  bool have_queue = queue.open(queue_path, "rb");
  TextReader in(queue, static_cast<size_t>(std::max<int32_t>(run.BufSize, 1)));

  int released = 0;
  bool ok = true;
  if (Num != 0 && have_queue) {
    std::string line;
    while (released < Num_per - cnt) {
      if (!next_queued_message(in, line)) break;
      ++released;
      ok = out.write(line) && ok;
    }
  }
  if (ok) ok = out.sync();
  ok = out.close() && ok;
  if (!ok) {
    run.trace("Can't write %s\n", mail_in.c_str());
    run.trace("\n***End of Send It Debug Info\n");
    return;
  }
  at_stop_point("send_it: released");

  if (cnt + Num > Num_per) {
    // The rest of the queue replaces it in one step: written whole to
    // "mail.7n", flushed to disk, then renamed over "mail.7".
    if (have_queue) {
      plat::File rest;
      bool rest_ok = rest.open(rest_path, "wb");
      if (rest_ok) {
        // The rest goes as it is stored, byte for byte.
        rest_ok = in.copy_rest(rest);
        rest_ok = rest.sync() && rest_ok;
        rest_ok = rest.close() && rest_ok;
      }
      queue.close();
      at_stop_point("send_it: rest written");
      if (!rest_ok || !plat::rename_file(rest_path, queue_path)) {
        run.trace("Can't write %s\n", rest_path.c_str());
        plat::remove_file(rest_path);
        run.trace("\n***End of Send It Debug Info\n");
        return;
      }
      at_stop_point("send_it: queue replaced");
    }
  } else {
    queue.close();
    plat::remove_file(queue_path);
  }

  plat::File counter;
  bool counter_ok = counter.open(counter_path, "wb");
  if (counter_ok) {
    counter_ok = counter.write(counter_bytes(run.d, cnt + released, Num - released));
    counter_ok = counter.close() && counter_ok;
  }
  if (!counter_ok) run.trace("Can't write %s\n", counter_path.c_str());

  if (released > 0) {
    run.trace("Sent %d 7+ Part(s) to MAIL.IN\n", released);
    std::printf("ZEB-7 : Sent %d 7+ Part(s) to MAIL.IN\n", released);
  }
  run.trace("\n***End of Send It Debug Info\n");
}
