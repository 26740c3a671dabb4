#include "message/attachment.h"

#include <strings.h>

#include <string>
#include <string_view>

#include "host/commit.h"
#include "host/format.h"
#include "host/text.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "replies/ack.h"
#include "replies/error_reply.h"
#include "sevenplus/decode.h"
#include "sevenplus/errcor.h"
#include "sevenplus/filing.h"

namespace {

constexpr const char* kGoText = " go_text. ";
constexpr const char* kGo7 = " go_7+. ";
constexpr const char* kStopText = " stop_text.";
constexpr const char* kStop7 = " stop_7+.";

// A line as the C string functions see it: from `from` up to its first NUL.
std::string_view c_text(const std::string& line, size_t from = 0) {
  if (from >= line.size()) return {};
  std::string_view v(line.data() + from, line.size() - from);
  return v.substr(0, v.find('\0'));
}

bool holds(const std::string& line, const char* marker) {
  return c_text(line).find(marker) != std::string_view::npos;
}

// True when the capture directory is the host directory and `name` is one
// of the files the host or this server keeps there.
bool names_station_file(const Run& run, const std::string& name) {
  if (!plat::same_file(run.cfg.zeb_capture, run.cfg.zeb)) return false;
  static constexpr const char* kStationFiles[] = {
      "mail.in",   "numb.dat",    "Numb.las",  "numb.7",     "mail.7",    "mail.7n",
      "request.lst", "request.new", "ZEB-7.LOG", "ZEB-7.DAY", "zeb-7.dbg", "ignore.lst", "hroute.zeb",
      "zeb.cfg",   "7presu",      "7plus",     "7plus.exe"};
  for (const char* f : kStationFiles)
    if (equal_nocase(name, f)) return true;
  // The lock, the intent and the staged files of a commit.
  if (Commit::is_own_name(name)) return true;
  return equal_nocase(name, run.cfg.ack_file) || equal_nocase(name, run.cfg.dirc);
}

bool holds_stop(const std::string& line) { return holds(line, kStopText) || holds(line, kStop7); }

// The part's name on its stop line: after the first "(" up to the first ")"
// or "/" after it. Empty when the line has no such name.
std::string stop_line_name(const std::string& line) {
  std::string_view v = c_text(line);
  size_t open = v.find('(');
  if (open == std::string_view::npos) return {};
  size_t end = v.find_first_of(")/", open + 1);
  if (end == std::string_view::npos) return {};
  return std::string(v.substr(open + 1, end - open - 1));
}

// Writes the capture file: the marker line and every line after it up to and
// including the first stop line, then the originator. False, with nothing
// left behind, when it could not be written whole.
bool save_capture(Run& run, plat::File& msg, long marker_at, const std::string& outfile) {
  plat::File out;
  if (!out.open(outfile, "wt")) {
    run.trace("Can't create %s\n", outfile.c_str());
    return false;
  }
  // The stop line is looked for from the line after the marker line on, as
  // the part's name was: a stop marker on the marker line itself ends nothing.
  std::string line;
  bool ok = msg.seek(marker_at) && msg.read_line(line, 80) && out.write(line);
  while (ok && msg.read_line(line, 80)) {
    ok = out.write(line);
    if (holds_stop(line)) break;
  }
  ok = ok && out.write(strprintf("\n\nOriginator : %s\n", run.Senders_callsign.c_str()));
  ok = out.close() && ok;
  if (!ok) {
    run.trace("Can't write %s\n", outfile.c_str());
    plat::remove_file(outfile);
  }
  return ok;
}

// Notes the message in the work list, so that the housekeeping deals with it.
void note_in_numb_dat(Run& run) {
  plat::File numb;
  bool ok = numb.open(append_target(run, "numb.dat"), "at") &&
            numb.write(strprintf("%s 7\n", run.infile.c_str()));
  ok = numb.close() && ok;
  if (!ok) run.trace("Can't write %s\\numb.dat\n", run.cfg.zeb.c_str());
}

void dispatch_text(Run& run, const std::string& name) {
  size_t dot = name.find('.');
  char kind = dot == std::string::npos || dot + 1 >= name.size() ? 0 : name[dot + 1];
  if (kind == 'c' || kind == 'C')
    do_cor(run, name);
  else if ((kind == 'e' || kind == 'E') && run.User == 0)
    do_err(run, name);
}

void dispatch_part(Run& run) {
  uint8_t Bad = 0;
  int n = do_7(run, run.type, run.User);
  for (const std::string& call : run.cfg.Bbs_call) {
    if (run.Senders_callsign.size() >= call.size() &&
        strncasecmp(run.Senders_callsign.c_str(), call.c_str(), call.size()) == 0) {
      run.trace("*** 7+ACK :\n\tBBS Call %s found NO 7+ACK generated\n*** END\n",
                run.Senders_callsign.c_str());
      Bad = 1;
    }
  }
  if (run.type == 'p' && n != 0 && run.User == 0 && Bad == 0 && run.auto7 == 0) do_ack(run, '7');
}

}  // namespace

void capture_attachment(Run& run, plat::File& msg) {
  if (!msg.is_open()) return;

  // The first marker decides; a line holding both counts as a text file.
  int flag = 0;
  long marker_at = 0;
  std::string line;
  while (true) {
    marker_at = msg.tell();
    if (!msg.read_line(line, 80)) return;
    // A line that begins with a NUL is searched from its second byte.
    std::string_view text = c_text(line, !line.empty() && line[0] == '\0' ? 1 : 0);
    if (text.find(kGoText) != std::string_view::npos) {
      flag = 1;
      break;
    }
    if (text.find(kGo7) != std::string_view::npos) {
      flag = 2;
      break;
    }
  }

  std::string name;
  std::string shown;  // the name as the trace shows it
  size_t max_len = kMaxPartName;
  if (flag == 2) {
    std::string stop;
    bool found = false;
    while (msg.read_line(stop, 80))
      if (holds(stop, kStop7)) {
        found = true;
        break;
      }
    if (!found) {
      // A part cut short is worth nothing: the operator hears of it, and
      // nothing is saved.
      if (run.type == 'p') do_error(run, 5);
      return;
    }
    name = stop_line_name(stop);
    shown = name;
  } else {
    std::string_view text = c_text(line, !line.empty() && line[0] == '\0' ? 1 : 0);
    shown = std::string(text.substr(text.find(kGoText) + 10));
    name = shown;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    max_len = kMaxTextName;
    std::string next;
    run.prog = msg.read_line(next, 80) ? next : std::string();
  }

  if (!usable_name(name, max_len)) {
    run.trace("Attachment not saved, not a plain file name: '%s'\n", name.c_str());
    return;
  }

  std::string outfile = run.in_capture(name);
  // A station may keep its captures in the host directory: a message must
  // never become the program this station runs, nor one of the files the
  // host and the server keep there (a "mail.in" from the air would be taken
  // in as messages of this station's own).
  if (plat::same_file(plat::program_path(outfile), plat::program_path(run.in_zeb("7plus.exe")))) {
    run.trace("Attachment not saved, it would replace the 7plus program: '%s'\n", name.c_str());
    return;
  }
  if (names_station_file(run, name)) {
    run.trace("Attachment not saved, it would replace the station's file: '%s'\n", name.c_str());
    return;
  }
  if (!save_capture(run, msg, marker_at, outfile)) return;
  run.trace("7+ file : %s saved as %s\n", shown.c_str(), outfile.c_str());
  msg.close();
  if (flag == 2) run.prog = name;

  note_in_numb_dat(run);

  if (flag == 1)
    dispatch_text(run, name);
  else
    dispatch_part(run);
}
