/*
 * Sums up the request log for the log view. summarize_log reads ZEB-7.DAY if it opens, and
 * otherwise ZEB-7.LOG. It parses each line and sorts it into a result column, then counts it
 * overall, per day, per month, by requested file and by caller. Lines that do not parse are only
 * counted. The last few parsed lines are kept for display whether or not they fall in the date
 * range. The file and caller counts end as lists, highest first.
 */
#include "admin/log_summary.h"

#include <algorithm>
#include <cctype>

#include "message/request_log.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "server/send_file.h"

int Tally::total() const {
  int t = 0;
  for (int n : by_result) t += n;
  return t;
}

namespace {

int column(const LogEntry& e) {
  // Listings and help requests get columns 6 and 7 whatever their result. Other entries go by
  // result, and any result code not named here falls into column 5.
  if (e.kind == LogEntry::DirList) return 6;
  if (e.kind == LogEntry::HowTo) return 7;
  switch (e.result) {
    case kSentWhole: return 0;
    case kSentPart: return 1;
    case kNotListed: return 2;
    case kFileMissing: return 3;
    case kBadPart: return 4;
    default: return 5;
  }
}

// The requested file's name: the first word after "/REQFIL".
std::string requested_name(const std::string& request) {
  size_t k = request.find("/REQFIL");
  // Without "/REQFIL" the search starts at 0, so the request's first word is taken; 7 is the
  // marker's length.
  size_t a = request.find_first_not_of(' ', k == std::string::npos ? 0 : k + 7);
  if (a == std::string::npos) return {};
  // With no space after the word, find gives npos and substr takes the rest of the string.
  return request.substr(a, request.find(' ', a) - a);
}

// The callsign of a reply address: up to its route.
std::string callsign(const std::string& from) {
  // For example, "ab1cd@route" gives "AB1CD"; an address without '@' is used whole.
  std::string s = from.substr(0, from.find('@'));
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::vector<std::pair<std::string, int>> ranked(const std::map<std::string, int>& m) {
  std::vector<std::pair<std::string, int>> v(m.begin(), m.end());
  // stable_sort keeps the map's alphabetical order among equal counts.
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second > b.second; });
  return v;
}

}  // namespace

LogSummary summarize_log(const Context& c, std::optional<plat::DateRec> since, size_t keep_last) {
  LogSummary s;
  plat::File f;
  s.dated = f.open(c.in_zeb("ZEB-7.DAY"), "rt");
  // When neither log opens, present stays false and the summary is empty.
  if (!s.dated && !f.open(c.in_zeb("ZEB-7.LOG"), "rt")) return s;
  s.present = true;
  const long from = since ? days_from_epoch(*since) : 0;
  std::map<std::string, int> files, people;
  std::string line;
  while (f.read_line(line, 1 << 16)) {
    std::optional<LogEntry> e = parse_log_line(line);
    if (!e) {
      ++s.unreadable;
      continue;
    }
    // Entries from the dated log drop their first 11 characters, the width of a "YYYY-MM-DD "
    // prefix, so kept lines read like plain-log lines.
    s.last_lines.push_back(line.substr(s.dated && e->date ? 11 : 0));
    // A sliding window of the last keep_last lines, taken before the since filter, so they show
    // the log's real end.
    if (s.last_lines.size() > keep_last) s.last_lines.erase(s.last_lines.begin());
    // With since set, undated entries never count.
    if (since && (!e->date || days_from_epoch(*e->date) < from)) continue;
    int col = column(*e);
    ++s.all.by_result[col];
    if (e->date) {
      ++s.days[iso_date(*e->date)].by_result[col];
      ++s.months[iso_month(*e->date)].by_result[col];
    }
    if (e->kind == LogEntry::File) {
      std::string name = requested_name(e->request);
      if (!name.empty()) ++files[name];
    }
    ++people[callsign(e->from)];
  }
  for (std::string& l : s.last_lines)
    while (!l.empty() && l.back() == '\n') l.pop_back();
  s.files = ranked(files);
  s.requesters = ranked(people);
  return s;
}
