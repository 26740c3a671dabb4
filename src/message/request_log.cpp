/*
 * Writes each request line to an undated log and to a dated copy, and reads either form back.
 * While a run has a commit, log_request holds lines in run.log_lines. tell_published then writes
 * them, or traces them if nothing was published. parse_log_line recognises file results only by
 * the texts result_text gives, so the two must stay matched.
 */
#include "message/request_log.h"

#include <cstdio>

#include "host/format.h"
#include "platform/file.h"
#include "server/send_file.h"

namespace {

// Every code result_text names, tried in turn by parse_log_line. A new code needs both a case
// there and an entry here.
constexpr int kCodes[] = {kSentWhole, kNotListed, kNoDirc, kBadPart, kFileMissing, kSentPart};

void append_line(Run& run, const std::string& path, const std::string& text) {
  plat::File log;
  bool ok = log.open(path, "at");
  // The logs are kept as well as they can be; a line they miss stops nothing.
  if (ok) log.set_best_effort();
  ok = ok && log.write(text);
  // The close runs even after a failed write, and both results are kept, so one trace covers a
  // failed open, write or close.
  ok = log.close() && ok;
  if (!ok) run.trace("Can't write %s\n", path.c_str());
}

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

const char* result_text(int code) {
  switch (code) {
    case kSentWhole: return "File Sent Ok\n";
    case kNotListed: return "File Not Found\n";
    case kNoDirc: return "DIRECTORY not Found\n";
    case kBadPart: return "Bad Part Number\n";
    case kFileMissing: return "Good file Not Found\n";
    case kSentPart: return "File Part Sent Ok\n";
  }
  // An unknown code leaves the line ending in " : ", which parse_log_line does not take for a log
  // line.
  return "\n";
}

namespace {

void write_log_line(Run& run, const std::string& text) {
  append_line(run, run.in_zeb("ZEB-7.LOG"), text);
  // The dated copy gets an 11-character prefix: four-digit year, dash, two-digit month, dash,
  // two-digit day, blank. parse_log_line strips exactly that.
  append_line(run, run.in_zeb("ZEB-7.DAY"),
              strprintf("%04d-%02d-%02d ", run.d.da_year, run.d.da_mon, run.d.da_day) + text);
}

}  // namespace

void log_request(Run& run, const std::string& text) {
  // Held back until tell_published, so nothing is logged for a run whose changes are never
  // published.
  if (run.commit)
    run.log_lines.push_back(text);
  else
    write_log_line(run, text);
}

void tell_published(Run& run, bool published) {
  if (published) {
    for (const std::string& l : run.log_lines) write_log_line(run, l);
    // The console lines are shown only after the logs are written.
    std::fwrite(run.console_lines.data(), 1, run.console_lines.size(), stdout);
  } else if (!run.log_lines.empty() || !run.console_lines.empty()) {
    run.trace_raw("Not logged, since nothing was sent:\n" + run.console_lines);
    for (const std::string& l : run.log_lines) run.trace_raw(l);
  }
  // Cleared either way, so a second call writes or traces nothing twice.
  run.log_lines.clear();
  run.console_lines.clear();
}

std::optional<LogEntry> parse_log_line(const std::string& raw) {
  std::string line = raw;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  LogEntry e;
  int y, m, d;
  char sep;
  // %4d also takes shorter numbers, so the dash positions and the blank are checked too. A line
  // without this prefix is parsed as undated.
  if (line.size() > 11 && std::sscanf(line.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &sep) == 4 &&
      sep == ' ' && line[4] == '-' && line[7] == '-') {
    plat::DateRec r;
    r.da_year = static_cast<int16_t>(y);
    r.da_mon = static_cast<uint8_t>(m);
    r.da_day = static_cast<uint8_t>(d);
    e.date = r;
    line.erase(0, 11);
  }
  const std::string head = "Request from : ";
  if (!starts_with(line, head)) return std::nullopt;
  line.erase(0, head.size());
  // Listing and help lines end in a fixed tail, and the sender is everything before it.
  for (auto [tail, kind] : {std::pair{" for Dir List", LogEntry::DirList},
                            std::pair{" for How to", LogEntry::HowTo}}) {
    std::string t = tail;
    // The strict ">" needs at least one character of sender before the tail.
    if (line.size() > t.size() && line.compare(line.size() - t.size(), t.size(), t) == 0) {
      e.kind = kind;
      e.from = line.substr(0, line.size() - t.size());
      return e;
    }
  }
  for (int code : kCodes) {
    std::string t = std::string(" : ") + result_text(code);
    // The line was read with its line break already stripped, so the tail must lose it too.
    t.pop_back();  // its line break
    if (line.size() <= t.size() || line.compare(line.size() - t.size(), t.size(), t) != 0)
      continue;
    std::string rest = line.substr(0, line.size() - t.size());
    // The sender ends at the first " for ", and the request is everything after it, so it may
    // itself hold " for ".
    size_t f = rest.find(" for ");
    if (f == std::string::npos) return std::nullopt;
    e.kind = LogEntry::File;
    e.from = rest.substr(0, f);
    e.request = rest.substr(f + 5);
    e.result = code;
    return e;
  }
  return std::nullopt;
}
