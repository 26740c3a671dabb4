// The request log summed up: per day and per month the requests by result,
// the most requested files and the busiest requesters.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/context.h"

// Result columns, in the order they are shown.
inline constexpr const char* kResultNames[] = {"sent",         "part sent", "not found",
                                               "file missing", "bad part",  "no Dirc",
                                               "listing",      "help"};
constexpr int kResultCount = 8;

struct Tally {
  int by_result[kResultCount] = {};
  int total() const;
};

struct LogSummary {
  bool dated = false;            // read from the dated log
  bool present = false;          // some log was there
  std::map<std::string, Tally> days;    // "YYYY-MM-DD"
  std::map<std::string, Tally> months;  // "YYYY-MM"
  Tally all;
  std::vector<std::pair<std::string, int>> files;       // most requested first
  std::vector<std::pair<std::string, int>> requesters;  // busiest first
  int unreadable = 0;            // lines that are no log lines
  std::vector<std::string> last_lines;  // the log's last lines, as written
};

// Reads the dated log, or the plain one where there is no dated log; with
// `since`, only lines of that day and later count.
LogSummary summarize_log(const Context& c, std::optional<plat::DateRec> since, size_t keep_last = 5);
