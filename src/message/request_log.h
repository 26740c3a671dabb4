// The request log "ZEB-7.LOG": one line per listing, help or file request,
// with no dates. Beside it, "ZEB-7.DAY" carries the same lines, each after
// the date of its run ("YYYY-MM-DD "), so that the operator's views can sum
// requests up by day and month; the log itself keeps its old form for the
// tools that already read it.
// Trust: both files only grow and are written by this server, but they can
// be cut short or edited by hand; a line that does not parse is counted as
// such, never guessed at.
#pragma once

#include <optional>
#include <string>

#include "config/run.h"

// The log's text for a result of do_send_file.
const char* result_text(int code);

// Appends `text` (one whole line) to the log and, dated today, to the dated
// log, once the run's changes are published (at once when the run has no
// commit). Each is opened and closed for the line; failures are traced.
void log_request(Run& run, const std::string& text);
// Says what the run kept back for after publishing: `published` tells
// whether its changes were; when they were not, the lines are dropped,
// since what they tell of was not sent.
void tell_published(Run& run, bool published);

// One log line taken apart.
struct LogEntry {
  enum Kind { DirList, HowTo, File } kind = File;
  std::string from;     // the requester
  std::string request;  // the request line, for a file request
  int result = -1;      // do_send_file's code, for a file request
  std::optional<plat::DateRec> date;  // from the dated log
};

// Parses one line of either file (line break optional). Nothing when it is
// not a log line.
std::optional<LogEntry> parse_log_line(const std::string& line);
