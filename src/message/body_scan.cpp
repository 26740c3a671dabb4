/*
 * Feeds the title and then each line of a message through scan_line, which records its findings in
 * `run`: the last "R:" line, a server address or FROM originator as the sender, info, directory
 * and file requests, and an /ack or /qsl. The tests share state through `run`. Once auto7 or send
 * is set, that search is skipped on later lines, and a run.bad of 2 stops every later file
 * request.
 */
#include "message/body_scan.h"

#include "host/text.h"
#include "replies/error_reply.h"

namespace {

bool stands_at(const std::string& line, size_t pos, const char* cmd) {
  return line.compare(pos, std::char_traits<char>::length(cmd), cmd) == 0;
}

// Upper-cases the caller's line in place, so every test after this one in scan_line sees upper
// case. The first pattern found wins, and the sender becomes the rest of the line from that
// pattern on.
void server_address(Run& run, std::string& line) {
  upper_in_place(line);
  for (const char* pattern : {"AUTO7P @", "AUTO7P@", "7PSERV @", "7PSERV@"}) {
    size_t at = line.find(pattern);
    if (at == std::string::npos) continue;
    run.auto7 = 1;
    run.Senders_callsign = line.substr(at);
    drop_line_break(run.Senders_callsign);
    run.trace("Found an AUTO7P/7PSERV callsign : %s\n", run.Senders_callsign.c_str());
    return;
  }
}

void originator(Run& run, std::string& line) {
  upper_in_place(line);
  size_t at = line.find("FROM:");
  if (at == std::string::npos) return;
  // "...:FROM:" is a field of some other header, not an originator.
  if (!(at > 0 && line[at - 1] == ':')) {
    // Setting send stops the search on later lines, so the first real FROM: line gives the sender.
    run.send = 1;
    run.Senders_callsign = line.substr(at + 5);
    drop_line_break(run.Senders_callsign);
  }
  // The trace comes even for a ":FROM:" match, and then shows the sender as it already stood.
  run.trace("Found a FROM Line with call : %s\n", run.Senders_callsign.c_str());
}

void file_request(Run& run, const std::string& line, size_t pos) {
  std::string text = request_text(line, pos);
  // The request table is never overrun: a message that asks for more than
  // it holds is over its limit, whatever Maxreq says.
  if (run.no_reqs == run.cfg.Maxreq || run.reqs.size() >= kMaxReqs) {
    run.trace("Too many requests! (>%d)\n", static_cast<int>(run.cfg.Maxreq));
    do_error(run, 6);
    // A bad of 2 makes scan_line skip every later /REQFIL line.
    run.bad = 2;
    return;
  }
  for (const std::string& earlier : run.reqs) {
    // A duplicate is the same text in any case; it is neither stored nor counted.
    if (earlier.size() == text.size() && same_nocase(earlier, text, text.size())) {
      run.trace("Found a double request for %s\n", text.c_str());
      return;
    }
  }
  run.reqs.push_back(text);
  ++run.no_reqs;
}

}  // namespace

// Example: "/REQFIL  a.txt\n" at pos 0 finds the blank at 7, the next non-blank at 9 and the break
// at 14, giving "/REQFIL a.txt".
std::string request_text(const std::string& line, size_t pos) {
  size_t blank = line.find(' ', pos);
  if (blank == std::string::npos) return line.substr(pos) + " ";
  std::string text = line.substr(pos, blank - pos) + " ";
  size_t rest = line.find_first_not_of(' ', blank);
  if (rest == std::string::npos) return text;
  size_t end = line.find('\n', rest);
  return text + line.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
}

void scan_line(Run& run, std::string line) {
  line = c_line(line);
  // A line holding only its break carries nothing to test.
  if (line == "\n") return;

  // Each call works on its own copy taken before any upper-casing, so the last R: line is kept as
  // sent.
  if (line.compare(0, 2, "R:") == 0) run.rline = line;
  if (!run.auto7) server_address(run, line);
  if (!run.send) originator(run, line);

  size_t pos = 0;
  // With Indent, commands may follow leading blanks; otherwise they must start the line.
  if (run.cfg.Indent)
    while (pos < line.size() && line[pos] == ' ') ++pos;

  if (stands_at(line, pos, "/REQINFO")) run.info = 1;
  if (stands_at(line, pos, "/REQFIL") && run.bad != 2)
    file_request(run, line, pos);
  else if (stands_at(line, pos, "/REQDIR"))
    run.reqdir = 1;

  if (run.cfg.InAck) {
    // The /ack and /qsl test skips blanks and tabs whatever Indent says, and ignores case.
    size_t p = line.find_first_not_of(" \t");
    if (p != std::string::npos) {
      if (same_nocase(line.substr(p, 4), "/ack", 4))
        run.ack = 1;
      else if (same_nocase(line.substr(p, 4), "/qsl", 4))
        run.ack = 2;
    }
  }
}

void scan_body(Run& run, plat::File& msg) {
  std::string line = run.msg_title;
  do {
    scan_line(run, line);
  } while (msg.read_line(line, 80));
  msg.close();
}
