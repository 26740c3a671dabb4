#include "replies/ack.h"

#include <cstdlib>
#include <new>

#include "host/commit.h"
#include "host/format.h"
#include "host/import_file.h"

namespace {

// The names are spelled out here rather than taken from the C library, so
// an acknowledgement reads the same on a machine set up in any language.
constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Without TZ the machine's clock counts as UTC. A TZ that is already there
// is left alone, and ours stays for the rest of the run.
void settle_time_zone() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", "GMT0", 1);
  ::tzset();
}

}  // namespace

std::string ack_time_line(char kind, const std::tm& utc) {
  const char* day = (utc.tm_wday >= 0 && utc.tm_wday < 7) ? kDays[utc.tm_wday] : "???";
  const char* mon = (utc.tm_mon >= 0 && utc.tm_mon < 12) ? kMonths[utc.tm_mon] : "???";
  const char* fmt = kind == '7' ? "\nComplete File received at %02d:%02dz on %s, %02d %s %04d\n"
                                : "\nMessage received at %02d:%02dz on %s, %02d %s %04d\n\n";
  std::string line = strprintf(fmt, utc.tm_hour, utc.tm_min, day, utc.tm_mday, mon,
                               utc.tm_year + 1900);
  // The line is formatted into an 81-character buffer.
  if (line.size() > 81) line.resize(81);
  return line;
}

void do_ack(Run& run, char kind) { do_ack(run, kind, std::time(nullptr)); }

void do_ack(Run& run, char kind, std::time_t now) {
  // Nothing is reported when the import file cannot be opened: the
  // acknowledgement is simply not sent.
  plat::File out;
  if (!out.open(append_target(run, "mail.in"), "at")) return;

  settle_time_zone();
  std::tm utc{};
  ::gmtime_r(&now, &utc);

  const char* Users = run.Users_callsign.c_str();
  const char* Senders = run.Senders_callsign.c_str();
  std::string head;
  if (kind == '7')
    head = strprintf("SP%s<%s\nZEB-7 7+ACK: %s\n\n%s", Senders, Users, run.prog.c_str(), kFooter);
  else
    head = strprintf(kind == 'q' ? "SP%s<%s\nZEB-7 QSL:%s\n\n%s" : "SP%s<%s\nZEB-7 ACK:%s\n\n%s",
                     Senders, Users, run.msg_title.c_str(), kFooter);
  out.write(head);
  out.write(ack_time_line(kind, utc));

  // The operator's text goes over as it is; without it (or without memory
  // for the copy buffer) the acknowledgement is complete all the same.
  try {
    block_copy(run, strprintf("%s\\%s", run.cfg.zeb.c_str(), run.cfg.ack_file.c_str()), out);
  } catch (const std::bad_alloc&) {
  }

  out.write("\n/EX\n");
  out.close();
}
