/*
 * Carries out the zeb-7-admin commands check, status, book, queue, log and offer. Each fills `out`
 * with either text or, when c.json is set, one JSON document, and returns an exit status. All but
 * check first go through config_unusable, which ends the command with status 2 when the
 * configuration could not be used. The data comes from loaders for the send queue, request book,
 * request log, offer and captures, and the helpers here filter, count and format it. Json is built
 * by chained object, array, key and field calls, each object or array closed by its own end, in
 * reverse order of opening.
 */
#include "admin/commands.h"

#include <algorithm>

#include "admin/captures.h"
#include "admin/check.h"
#include "admin/json.h"
#include "admin/log_summary.h"
#include "admin/offer.h"
#include "admin/queue_view.h"
#include "host/format.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "server/book_file.h"

namespace {

std::string join(const std::vector<int>& v) {
  std::string s;
  // For {1, 2, 4} the result is "1,2,4". An empty vector gives "".
  for (int n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

std::string fmt_counter(const Counter& k) {
  return strprintf("dated %s: %d released that day, %d waiting", iso_date(k.date).c_str(), k.sent,
                   k.waiting);
}

void json_problems(Json& j, const std::vector<Problem>& ps) {
  j.key("problems").array();
  for (const Problem& p : ps) {
    // Each problem carries both its parts and its printed line, so JSON readers need not rebuild
    // the message.
    j.object().field("severity", p.severity == Severity::Error ? "error" : "warning");
    j.field("position", p.position).field("setting", p.setting).field("line", p.line);
    j.field("text", p.text).field("message", problem_line(p)).end();
  }
  j.end();
}

std::vector<req_s> book_month(const BookFile& b, const std::string& month) {
  std::vector<req_s> v;
  // An empty month keeps every record.
  for (const req_s& r : b.records)
    if (month.empty() || iso_month(r.req_date) == month) v.push_back(r);
  // Sorted by files requested, most first. The stable sort keeps book order among requesters with
  // equal counts.
  std::stable_sort(v.begin(), v.end(), [](const req_s& a, const req_s& b2) { return a.num > b2.num; });
  return v;
}

// Bytes in a file, -1 when it cannot be examined.
long long size_of(const std::string& path) {
  // A missing file or a directory gives -1, which is kept apart from an existing empty file of 0
  // bytes.
  return plat::exists(path) && !plat::is_directory(path) ? plat::file_size(path) : -1;
}

// Lines in the housekeeping work list: one message each.
int work_list_entries(const Context& c) {
  plat::File f;
  // An unreadable or absent numb.dat counts as 0 entries, the same as an empty one.
  if (!f.open(c.in_zeb("numb.dat"), "rt")) return 0;
  int n = 0;
  std::string line;
  while (f.read_line(line, 1 << 16)) ++n;
  return n;
}

void json_queue_state(Json& j, const QueueState& q, const Context& c) {
  // Writes fields into an object the caller has opened and will close, so the same fields serve
  // both status and queue.
  j.field("delayed_send", c.cfg.Num_per != 0).field("per_day", static_cast<int>(c.cfg.Num_per));
  j.field("waiting", static_cast<int>(q.messages.size()));
  j.key("counter");
  // With no counter file, "counter" is JSON null rather than an object of zeros.
  if (q.counter_present) {
    j.object().field("date", iso_date(q.counter.date)).field("released", q.counter.sent);
    j.field("waiting", q.counter.waiting).end();
  } else {
    j.null();
  }
  j.field("update_today_releases", q.today).field("later_update_releases", q.later);
  j.field("queue_dropped_by_next_update", q.queue_dropped);
}

std::string text_queue_state(const QueueState& q, const Context& c) {
  std::string o;
  // The short message is given only when nothing is waiting either. Parts still in mail.7 are
  // listed even with Num_per 0.
  if (c.cfg.Num_per == 0 && q.messages.empty()) return "no delayed send (0 parts a day): parts go out at once\n";
  o += strprintf("%zu part(s) waiting in mail.7, at most %d a day\n", q.messages.size(), c.cfg.Num_per);
  if (q.counter_present)
    o += "counter " + fmt_counter(q.counter) + "\n";
  else
    o += "no counter numb.7\n";
  // A missing counter takes precedence, because the next UPDATE discards the queue before
  // releasing anything.
  if (q.queue_dropped)
    o += "the next UPDATE discards the queue, since the counter is missing\n";
  else if (c.cfg.Num_per != 0)
    o += strprintf("an UPDATE today releases %d, the first UPDATE of a later day %d\n", q.today,
                   q.later);
  return o;
}

std::string indent(const std::string& text, const std::string& pad) {
  std::string o;
  size_t a = 0;
  // Each line gets the pad, and a trailing newline adds no empty line. For "a\nb\n" with pad "  "
  // the result is "  a\n  b\n", and "" gives "".
  while (a < text.size()) {
    size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    o += pad + text.substr(a, b - a) + "\n";
    a = b + 1;
  }
  return o;
}

}  // namespace

int config_unusable(const Context& c, std::string& out) {
  // Returns 0 when the configuration is usable, so callers write `if (int st = ...)` and go on.
  if (c.result == ConfigResult::Ok) return 0;
  std::string why = c.result == ConfigResult::CannotOpen
                        ? "cannot read the configuration " + c.cfg_path
                        : strprintf("the configuration %s is of version %d, not 9999", c.cfg_path.c_str(),
                                    c.cfg.version);
  if (c.json) {
    Json j;
    j.object().field("config", c.cfg_path).field("error", why).end();
    out = j.str();
  } else {
    out = "zeb-7-admin: " + why + " (run zeb-7-admin check)\n";
  }
  return 2;
}

int cmd_check(const Context& c, bool quiet, std::string& out) {
  // check does not go through config_unusable: an unreadable or wrong-version file is reported as
  // a problem and shown in its table.
  std::vector<SettingRow> rows = setting_rows(c);
  std::vector<Problem> ps = check_station(c);
  int st = exit_status(ps);
  if (c.json) {
    Json j;
    j.object().field("config", c.cfg_path).key("settings").array();
    for (const SettingRow& r : rows)
      j.object().field("position", r.position).field("name", r.name).field("line", r.line)
          .field("label", r.label).field("value", r.value).end();
    j.end();
    json_problems(j, ps);
    // Counted here because Problem has only two severities: every problem that is not an error is
    // a warning.
    int errors = static_cast<int>(std::count_if(ps.begin(), ps.end(), [](auto& p) { return p.severity == Severity::Error; }));
    j.field("errors", errors).field("warnings", static_cast<int>(ps.size()) - errors).end();
    out = j.str();
    return st;
  }
  // quiet hides only the settings table. Problems are always printed.
  if (!quiet) {
    out += "configuration " + c.cfg_path + "\n";
    for (const SettingRow& r : rows)
      out += strprintf("%2d %-11s line %-3s %-28s = %s\n", r.position, r.name.c_str(),
                       r.line ? std::to_string(r.line).c_str() : "-", r.label.c_str(), r.value.c_str());
  }
  for (const Problem& p : ps) out += problem_line(p) + "\n";
  return st;
}

int cmd_status(const Context& c, std::string& out) {
  if (int st = config_unusable(c, out)) return st;
  std::vector<QueuedMessage> import = load_queue(c.in_zeb("mail.in"));
  long long import_bytes = 0;
  for (const QueuedMessage& m : import) import_bytes += m.bytes;
  QueueState q = load_queue_state(c);
  BookFile book = load_book(c.in_zeb("request.lst"));
  std::string month = iso_month(c.today);
  std::vector<req_s> now = book_month(book, month);
  int files = 0;
  std::vector<std::string> at_quota;
  for (const req_s& r : now) {
    files += r.num;
    // A requester counts as at the quota once their files reach Maxreq.
    if (r.num >= c.cfg.Maxreq) at_quota.push_back(req_callsign(r));
  }
  std::vector<Incomplete> inc = incomplete_files(c);
  // The trace size is read only when debug is on. -1 then means "not written yet" or "not traced",
  // and becomes null in JSON.
  long long trace = c.cfg.debug ? size_of(c.in_zeb("zeb-7.dbg")) : -1;
  // nullopt asks for the whole log, of which only the last lines are shown.
  LogSummary log = summarize_log(c, std::nullopt);
  int work = work_list_entries(c);

  if (c.json) {
    Json j;
    j.object().field("config", c.cfg_path).field("host_directory", c.cfg.zeb);
    j.field("today", iso_date(c.today));
    j.key("import_file").object().field("messages", static_cast<int>(import.size()))
        .field("bytes", import_bytes).end();
    j.key("send_queue").object();
    json_queue_state(j, q, c);
    j.end();
    j.key("request_book").object().field("month", month).field("requesters", static_cast<int>(now.size()))
        .field("files", files).field("quota", static_cast<int>(c.cfg.Maxreq)).key("at_quota").array();
    for (const std::string& s : at_quota) j.value(s);
    j.end().field("damaged_bytes", static_cast<long long>(book.trailing_bytes)).end();
    j.key("incomplete_files").array();
    for (const Incomplete& i : inc) {
      j.object().field("name", i.name).field("parts", i.total).key("present").array();
      for (int p : i.present) j.value(p);
      j.end().key("missing").array();
      for (int p : i.missing) j.value(p);
      j.end().field("age_days", static_cast<long long>((c.now - i.newest) / 86400)).end();
    }
    j.end().field("work_list_entries", work);
    j.key("trace_bytes");
    if (trace >= 0) j.value(trace); else j.null();
    j.key("log_last_lines").array();
    for (const std::string& l : log.last_lines) j.value(l);
    j.end().end();
    out = j.str();
    return 0;
  }
  out += "configuration   " + c.cfg_path + "\n";
  out += "host directory  " + c.cfg.zeb + "\n";
  out += strprintf("import file     %zu message(s) waiting for the host in mail.in (%lld bytes)\n",
                   import.size(), import_bytes);
  // The indented text's first 16 columns are cut, because "send queue      " already fills them on
  // the first line. The later lines keep their pad and line up under it.
  out += "send queue      " + indent(text_queue_state(q, c), "                ").substr(16);
  out += strprintf("request book    %s: %zu requester(s), %d file(s); at the quota of %d: %s\n",
                   month.c_str(), now.size(), files, c.cfg.Maxreq,
                   at_quota.empty() ? "none" : "");
  for (const std::string& s : at_quota) out += "                  " + s + "\n";
  if (book.trailing_bytes)
    out += strprintf("                request.lst ends in %zu byte(s) of a cut-off record\n",
                     book.trailing_bytes);
  out += strprintf("captures        %zu incomplete file(s) in %s\n", inc.size(), c.cfg.zeb_capture.c_str());
  for (const Incomplete& i : inc)
    out += strprintf("                  %-14s parts %s of %d there, missing %s, last part %lld day(s) ago\n",
                     i.name.c_str(), join(i.present).c_str(), i.total, join(i.missing).c_str(),
                     static_cast<long long>((c.now - i.newest) / 86400));
  out += strprintf("housekeeping    %d message(s) in numb.dat for the next UPDATE\n", work);
  if (c.cfg.debug)
    out += trace >= 0 ? strprintf("trace           zeb-7.dbg, %lld bytes\n", trace)
                      : std::string("trace           zeb-7.dbg not written yet\n");
  out += "request log     " + std::string(log.present ? "last lines:" : "none yet") + "\n";
  for (const std::string& l : log.last_lines) out += "  " + l + "\n";
  return 0;
}

int cmd_book(const Context& c, const std::string& month, std::string& out) {
  if (int st = config_unusable(c, out)) return st;
  BookFile book = load_book(c.in_zeb("request.lst"));
  std::vector<req_s> v = book_month(book, month);
  if (c.json) {
    Json j;
    j.object().field("month", month).field("quota", static_cast<int>(c.cfg.Maxreq)).key("requesters").array();
    for (const req_s& r : v)
      j.object().field("callsign", req_callsign(r)).field("month", iso_month(r.req_date))
          .field("files", static_cast<int>(r.num)).end();
    j.end().field("damaged_bytes", static_cast<long long>(book.trailing_bytes)).end();
    out = j.str();
    // A cut-off record at the end of request.lst makes the status 1, in text and in JSON.
    return book.trailing_bytes ? 1 : 0;
  }
  out += strprintf("%-30s %-7s %5s\n", "callsign", "month", "files");
  for (const req_s& r : v)
    out += strprintf("%-30s %-7s %5d\n", req_callsign(r).c_str(), iso_month(r.req_date).c_str(), r.num);
  if (v.empty()) out += month.empty() ? "(the book is empty)\n" : "(nobody this month)\n";
  if (book.trailing_bytes)
    out += strprintf("warning: request.lst ends in %zu byte(s) of a cut-off record\n", book.trailing_bytes);
  return book.trailing_bytes ? 1 : 0;
}

int cmd_queue(const Context& c, std::string& out) {
  if (int st = config_unusable(c, out)) return st;
  QueueState q = load_queue_state(c);
  if (c.json) {
    Json j;
    j.object().key("messages").array();
    for (const QueuedMessage& m : q.messages)
      j.object().field("to", m.address).field("subject", m.subject).field("bytes", m.bytes).end();
    j.end();
    json_queue_state(j, q, c);
    j.end();
    out = j.str();
    return 0;
  }
  int n = 0;
  for (const QueuedMessage& m : q.messages)
    out += strprintf("%3d %-40s %-24s %7lld bytes\n", ++n, m.address.c_str(), m.subject.c_str(), m.bytes);
  out += text_queue_state(q, c);
  return 0;
}

int cmd_log(const Context& c, std::optional<plat::DateRec> since, std::string& out) {
  if (int st = config_unusable(c, out)) return st;
  LogSummary s = summarize_log(c, since);
  if (c.json) {
    Json j;
    // The JSON is written even when there is no log, with empty tallies. Only the text form says
    // that none exists.
    j.object().field("dated", s.dated);
    j.key("since");
    if (since) j.value(iso_date(*since)); else j.null();
    // The keys are date strings, so the map lists them in ascending string order.
    auto tallies = [&](const char* k, const std::map<std::string, Tally>& m) {
      j.key(k).array();
      for (const auto& [when, t] : m) {
        j.object().field("date", when).field("total", t.total()).key("results").object();
        for (int i = 0; i < kResultCount; ++i) j.field(kResultNames[i], t.by_result[i]);
        j.end().end();
      }
      j.end();
    };
    tallies("days", s.days);
    tallies("months", s.months);
    j.key("total").object();
    for (int i = 0; i < kResultCount; ++i) j.field(kResultNames[i], s.all.by_result[i]);
    j.end();
    // Serves both ranked lists, each a sequence of name and count pairs.
    auto ranks = [&](const char* k, const char* name, const auto& v) {
      j.key(k).array();
      for (const auto& [n, count] : v) j.object().field(name, n).field("requests", count).end();
      j.end();
    };
    ranks("files", "name", s.files);
    ranks("requesters", "callsign", s.requesters);
    j.field("unreadable_lines", s.unreadable).end();
    out = j.str();
    return 0;
  }
  if (!s.present) {
    out = "no request log yet\n";
    return 0;
  }
  auto table = [&](const char* title, const std::map<std::string, Tally>& m) {
    out += strprintf("%-10s %6s", title, "total");
    for (const char* n : kResultNames) out += strprintf(" %12s", n);
    out += "\n";
    for (const auto& [when, t] : m) {
      out += strprintf("%-10s %6d", when.c_str(), t.total());
      for (int n : t.by_result) out += strprintf(" %12d", n);
      out += "\n";
    }
  };
  if (!s.dated)
    out += "the log holds no dates (no ZEB-7.DAY yet): totals only\n";
  table("day", s.days);
  out += "\n";
  table("month", s.months);
  out += "\n";
  // The overall tally is wrapped in a one-entry map, so the same table code prints it.
  std::map<std::string, Tally> all{{"all", s.all}};
  table("", all);
  out += "\nmost requested files\n";
  // At most the first ten, in the order summarize_log ranked them.
  for (size_t i = 0; i < s.files.size() && i < 10; ++i)
    out += strprintf("  %-20s %5d\n", s.files[i].first.c_str(), s.files[i].second);
  out += "busiest requesters\n";
  for (size_t i = 0; i < s.requesters.size() && i < 10; ++i)
    out += strprintf("  %-20s %5d\n", s.requesters[i].first.c_str(), s.requesters[i].second);
  if (s.unreadable) out += strprintf("%d line(s) are no log lines\n", s.unreadable);
  return 0;
}

int cmd_offer(const Context& c, std::string& out) {
  if (int st = config_unusable(c, out)) return st;
  Offer o = load_offer(c);
  // An unreadable Dirc file is 2. Each entry's problem raises the status to 2 when serious and to
  // 1 otherwise.
  int st = !o.readable ? 2 : 0;
  for (const OfferEntry& e : o.entries)
    if (!e.problem.empty()) st = std::max(st, e.serious ? 2 : 1);
  if (c.json) {
    Json j;
    j.object().field("dirc", o.path).field("readable", o.readable).key("entries").array();
    for (const OfferEntry& e : o.entries) {
      j.object().field("line", e.line).field("name", e.name).field("directory", e.directory);
      j.field("as", e.text ? "text" : "7plus").field("bytes", e.bytes).field("parts", e.parts);
      j.field("problem", e.problem).end();
    }
    j.end().end();
    out = j.str();
    return st;
  }
  if (!o.readable) {
    out = "cannot read the Dirc file " + o.path + "\n";
    return st;
  }
  out += strprintf("%-14s %-6s %10s %6s  %s\n", "name", "as", "bytes", "parts", "directory");
  for (const OfferEntry& e : o.entries) {
    // Bytes of -1 and parts of 0 are printed as "-".
    out += strprintf("%-14s %-6s %10s %6s  %s\n", e.name.c_str(), e.text ? "text" : "7plus",
                     e.bytes >= 0 ? std::to_string(e.bytes).c_str() : "-",
                     e.parts ? std::to_string(e.parts).c_str() : "-", e.directory.c_str());
    if (!e.problem.empty())
      out += strprintf("  %s: Dirc line %d: %s\n", e.serious ? "error" : "warning", e.line, e.problem.c_str());
  }
  return st;
}
