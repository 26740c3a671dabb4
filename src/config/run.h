// The state of one run: the settings, what start-up took from the command
// line, and what each message-mode step hands to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/file.h"
#include "platform/platform.h"

// The request table holds this many entries.
constexpr size_t kMaxReqs = 50;

class Commit;
// The ignore table holds this many entries.
constexpr size_t kMaxIgnore = 500;

struct Run {
  Config cfg;

  // Start-up.
  std::string Config_dir;      // the configuration file's path
  std::string infile;          // argument 1: message path or "UPDATE"
  std::string Users_callsign;  // argument 3: this station
  int32_t BufSize = 8000;      // copy buffer size
  plat::DateRec d;             // today, read once

  // Message header and acceptance.
  std::string Senders_callsign;  // reply address
  std::string deb;               // recipient from the header
  char type = 0;                 // message type, lower case; 'p' private
  uint8_t User = 1;              // 0 when addressed to this station
  std::string msg_title;         // title line as read
  std::vector<std::string> Ignore;

  // Body scan findings.
  std::string rline;  // last "R:" line, line break included
  uint8_t auto7 = 0;  // an AUTO7P/7PSERV address was found
  uint8_t send = 0;   // a "FROM:" line was accepted
  int16_t info = 0;   // "/REQINFO" seen
  uint8_t reqdir = 0; // "/REQDIR" seen
  uint8_t ack = 0;    // 1 "/ack", 2 "/qsl"
  uint8_t bad = 0;    // 2 once the request limit was hit
  std::vector<std::string> reqs;  // file requests, at most kMaxReqs
  int8_t no_reqs = 0;

  // Scratch name of the file being captured or requested.
  std::string prog;

  // Where this run's changes to the station wait until they are published
  // together (see host/commit.h); none when a test calls one step alone.
  Commit* commit = nullptr;
  // What the run tells the operator about what it sent (request log lines,
  // the console's release line): said only once its changes are published,
  // so that neither claims what a failed run never sent.
  std::vector<std::string> log_lines;
  std::string console_lines;

  // The debug trace, open only while `debug` is set.
  plat::File dbg;

  // Opens "%s\zeb-7.dbg" for appending when `debug` is set.
  void open_trace();
  // Writes to the trace when it is open.
  __attribute__((format(printf, 2, 3))) void trace(const char* fmt, ...);
  void trace_raw(const std::string& s);

  // Paths in the configured directories, "%s\%s".
  std::string in_zeb(const std::string& name) const { return cfg.zeb + "\\" + name; }
  std::string in_capture(const std::string& name) const {
    return cfg.zeb_capture + "\\" + name;
  }
};
