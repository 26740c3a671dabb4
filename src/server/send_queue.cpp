#include "server/send_queue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/format.h"
#include "host/commit.h"
#include "platform/copy_range.h"
#include "platform/file.h"
#include "platform/line_reader.h"
#include "server/block_copy.h"
#include "platform/platform.h"
#include "server/counter.h"
#include "server/stop_point.h"
#include "server/queue_scan.h"

namespace {

std::string counter_bytes(const plat::DateRec& d, int sent, int waiting) {
  unsigned char raw[4];
  plat::put_date(d, raw);
  return std::string(reinterpret_cast<char*>(raw), 4) + strprintf("%04d %04d", sent, waiting);
}

}  // namespace

// Writes the counter whole into a replacement of "numb.7": a stop or a
// failed write leaves the old counter, never a cut one.
static bool write_counter(Run& run, const plat::DateRec& d, int sent, int waiting) {
  plat::File f;
  const std::string fresh = begin_replace(run, "numb.7");
  bool ok = f.open(fresh, "wb") && f.write(counter_bytes(d, sent, waiting));
  ok = f.close() && ok;
  if (!end_replace(run, "numb.7", ok)) {
    run.trace("Can't write %s\n", run.in_zeb("numb.7").c_str());
    return false;
  }
  return true;
}

bool count_queued(Run& run, int parts) {
  std::string path = read_source(run, "numb.7");
  plat::File f;
  if (f.open(path, "rb")) {
    Counter c = read_counter(f);
    f.close();
    return write_counter(run, c.date, c.sent, c.waiting + parts);
  }
  if (plat::exists(path)) {
    // A counter that is there but cannot be opened is not emptied, or the
    // parts it counts would never go.
    run.trace("Can't open %s\n", path.c_str());
    return false;
  }
  return write_counter(run, run.d, 0, parts);
}

void release_check(Run& run) {
  const std::string path = read_source(run, "numb.7");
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
  const std::string queue_path = read_source(run, "mail.7");
  auto end_info = [&] { run.trace("\n***End of Send It Debug Info\n"); };

  // Until the released messages are safely in "mail.in" the queue and the
  // counter stay as they are: a failed run may send a part twice, but never
  // loses one. Within a commit all three are published together.
  plat::File queue;
  bool have_queue = queue.open(queue_path, "rb");
  int released = 0;
  QueueHead head;
  if (Num != 0 && have_queue) {
    // The released messages are found from their "/EX" lines and go as one
    // range of the queue. The queue's lines as read are what goes to the
    // import file; where a CR LF lies in them they differ from the bytes
    // stored, and the messages go line by line as read.
    head = find_messages(queue, Num_per - cnt, io_block(run));
    released = head.messages;
  }
  // Within a commit the range is copied from the queue itself, by the
  // kernel, when the run's changes are published (or the queue becomes
  // "mail.in" when it all goes and there is none): nothing is staged.
  const bool by_range = released > 0 && !head.crlf &&
                        append_station_range(run, "mail.in", "mail.7", 0, head.end);
  if (!by_range) {
    const std::string mail_in = append_target(run, "mail.in");
    plat::File out;
    if (!out.open(mail_in, "at")) {
      run.trace("Can't open %s\n", run.in_zeb("mail.in").c_str());
      end_info();
      return;
    }
    bool ok = true;
    if (released > 0 && !head.crlf) {
      ok = plat::copy_range(queue, 0, head.end, out) >= 0;
    } else if (released > 0) {
      plat::LineReader again(queue.fd(), 0, io_block(run));
      std::string_view line;
      while (again.tell() < head.end && again.next(line, 80)) ok = out.write(line) && ok;
    }
    if (ok && !run.commit) ok = out.sync();
    ok = out.close() && ok;
    if (!ok) {
      run.trace("Can't write %s\n", run.in_zeb("mail.in").c_str());
      end_info();
      return;
    }
  }
  at_stop_point("send_it: released");

  if (cnt + Num > Num_per) {
    // The rest of the queue replaces it in one step: written whole into a
    // replacement, flushed to disk, then renamed over "mail.7".
    if (have_queue) {
      const std::string rest_path = begin_replace(run, "mail.7");
      plat::File rest;
      bool rest_ok = rest.open(rest_path, "wb");
      if (rest_ok) {
        // The rest goes as it is stored, byte for byte.
        rest_ok = plat::copy_range(queue, head.end, -1, rest) >= 0;
        rest_ok = rest.close() && rest_ok;
      }
      queue.close();
      at_stop_point("send_it: rest written");
      if (!end_replace(run, "mail.7", rest_ok)) {
        run.trace("Can't write %s\n", rest_path.c_str());
        end_info();
        return;
      }
      at_stop_point("send_it: queue replaced");
    }
  } else {
    queue.close();
    remove_station_file(run, "mail.7");
  }

  write_counter(run, run.d, cnt + released, Num - released);

  if (released > 0) {
    run.trace("Sent %d 7+ Part(s) to MAIL.IN\n", released);
    // Told once the release is published: see tell_published.
    const std::string line = strprintf("ZEB-7 : Sent %d 7+ Part(s) to MAIL.IN\n", released);
    if (run.commit)
      run.console_lines += line;
    else
      std::fputs(line.c_str(), stdout);
  }
  end_info();
}
