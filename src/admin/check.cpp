/*
 * Checks a station's configuration the way zeb-7 itself reads it. Checker::run walks the parsed
 * Context (its read result, the file's setting lines in layout, and the values in cfg) through a
 * fixed order of passes: raw file lines, each setting's line, directories, files in the host
 * directory, numeric values, the callsign and directory lists, the start-up layout rule and an
 * unfinished journal. Each pass appends Problems through add, and sorted orders them by file line.
 * setting_rows builds the table of settings as read, while exit_status and problem_line turn
 * Problems into a status and printed text. Settings are addressed by position: 1 to 18 follow
 * kSettings, and 19 and 20 stand for the mailbox callsign and directory lists.
 */
#include "admin/check.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "admin/offer.h"
#include "config/layout.h"
#include "host/commit.h"
#include "host/format.h"
#include "platform/access.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace {

// The kind decides what a missing or "="-less line reads as (empty for Text and Dir, 0 for Number
// and Switch) and which value checks apply to it.
enum class Kind { Number, Switch, Text, Dir };

// One entry per setting position, matched to the file line at that position.
struct SettingInfo {
  const char* name;
  Kind kind;
  // Words an operator's label for this setting is likely to hold; the label
  // is free text and never read by zeb-7, but a label that names another
  // setting shows that the lines have shifted.
  std::initializer_list<const char*> words;
};

// The order is the file order: entry i is setting position i + 1, and every kSettings[pos - 1] in
// this file relies on there being exactly 18. The words are lower case because they are matched
// against a lowered label.
const SettingInfo kSettings[18] = {
    {"version", Kind::Number, {"version"}},
    {"InAck", Kind::Switch, {"inack", "/ack", "/qsl", "incoming ack", "answer ack"}},
    {"ack_file", Kind::Text, {"ack file", "ack text", "ack_file", "text added", "added to every ack"}},
    {"debug", Kind::Switch, {"debug", "trace"}},
    {"zeb", Kind::Dir, {"zeb directory", "zeb dir", "host dir", "zeb"}},
    {"zeb_capture", Kind::Dir, {"capture"}},
    {"dirc", Kind::Text, {"dirc", "offer"}},
    {"move", Kind::Switch, {"move decoded", "move files", "move"}},
    {"MoveDir", Kind::Dir, {"move directory", "move dir", "movedir", "received"}},
    {"p7ver", Kind::Number, {"7plus version", "7+ version", "7plus ver", "p7ver"}},
    {"size", Kind::Number, {"7plus part size", "part size", "7+ part", "size"}},
    {"Num_per", Kind::Number, {"per day", "num_per", "parts sent", "parts per", "delayed"}},
    {"AutoKill", Kind::Switch, {"autokill", "auto kill", "delete captured", "captured messages"}},
    {"Zeb_kill", Kind::Switch, {"zeb kill", "zeb_kill", "delete own", "own messages"}},
    {"Indent", Kind::Switch, {"indent"}},
    {"dir_size", Kind::Number, {"listing part size", "listing", "dir size", "dir_size"}},
    {"Maxreq", Kind::Number, {"maxreq", "max req", "per month", "files per", "requests"}},
    {"No_bbs", Kind::Number, {"bbs"}},
};

// Each char goes through unsigned char, because std::tolower is undefined for negative values
// other than EOF.
std::string lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}


// Length of the longest word of setting `i` found in `label`; 0 for none.
size_t fit(const std::string& label, int i) {
  // The longest word wins. For the label "7plus part size", setting 11 matches both "size" (4) and
  // "7plus part size" (15), so the result is 15.
  size_t best = 0;
  for (const char* w : kSettings[i].words)
    if (label.find(w) != std::string::npos) best = std::max(best, std::string(w).size());
  return best;
}

// The setting a label reads like, or -1.
int best_fit(const std::string& label) {
  // The comparison is strict, so on a tie the earlier setting is kept. For "move directory",
  // setting 8 fits with "move" (4) but setting 9 fits with "move directory" (14), so the result is
  // index 8, which is MoveDir.
  int best = -1;
  size_t len = 0;
  for (int i = 0; i < 18; ++i) {
    size_t f = fit(label, i);
    if (f > len) {
      len = f;
      best = i;
    }
  }
  return best;
}

// The value text after "=" and its blanks, without the line break.
std::string raw_value(const std::string& line) {
  // Only the first "=" splits the line. Only spaces are dropped before the value, and trailing
  // blanks are kept. For example, "size = 3000\r\n" gives "3000", and a line without "=" gives "".
  size_t eq = line.find('=');
  if (eq == std::string::npos) return {};
  std::string v = line.substr(eq + 1);
  size_t a = v.find_first_not_of(' ');
  v = a == std::string::npos ? std::string() : v.substr(a);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

// True when, after leading blanks and one optional sign, a digit follows. So "12abc" and "-3"
// pass, while "", "-" and "abc" do not.
bool reads_as_number(const std::string& v) {
  size_t i = v.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  if (v[i] == '+' || v[i] == '-') ++i;
  return i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]));
}

// An empty value is false here, so an empty directory is left to directory() to report.
bool all_digits(const std::string& v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char ch) {
    return std::isdigit(static_cast<unsigned char>(ch));
  });
}

// Holds only a reference to the Context, which must outlive it. Each pass appends to out_, and run
// moves out_ out, so one Checker serves one run.
class Checker {
 public:
  explicit Checker(const Context& c) : c_(c) {}

  std::vector<Problem> run() {
    // An unreadable file yields this single problem, since none of its settings exist to check.
    if (c_.result == ConfigResult::CannotOpen) {
      add(Severity::Error, 0, 0, "cannot read " + c_.cfg_path +
                                     ": zeb-7 stops at start as for a file of the wrong version; "
                                     "put zeb-7.cfg beside zeb-7");
      return std::move(out_);
    }
    // Runs before the version test, so a file whose version line was pushed aside by an over-long
    // or indented-comment line still gets that cause reported.
    raw_lines();
    if (c_.result == ConfigResult::WrongVersion) {
      const ConfigLine* l = at(1);
      add(Severity::Error, 1, l ? l->line : 0,
          strprintf("version is %d, not 9999: zeb-7 reads nothing more and stops at start; "
                    "write this file for this zeb-7",
                    c_.cfg.version));
      // With a wrong version zeb-7 reads nothing more, so the later passes would only report
      // follow-on faults.
      return sorted();
    }
    settings();
    directories();
    files();
    values();
    lists();
    layout();
    unfinished();
    return sorted();
  }

 private:
  const ConfigLine* at(int pos) const {
    // Positions are 1-based. Position 0 wraps to the largest size_t, so it gives nullptr just as a
    // position past the file's end does.
    size_t i = static_cast<size_t>(pos - 1);
    return i < c_.layout.settings.size() ? &c_.layout.settings[i] : nullptr;
  }
  int line_of(int pos) const {
    const ConfigLine* l = at(pos);
    return l ? l->line : 0;
  }

  void add(Severity s, int pos, int line, std::string text) {
    Problem p;
    p.severity = s;
    p.position = pos;
    // Positions 19 and 20 name the lists. Position 0 leaves the setting empty, for problems that
    // belong to no setting.
    if (pos >= 1 && pos <= 18) p.setting = kSettings[pos - 1].name;
    if (pos == 19) p.setting = "Bbs_call";
    if (pos == 20) p.setting = "dir_list";
    p.line = line;
    p.text = std::move(text);
    out_.push_back(std::move(p));
  }

  std::vector<Problem> sorted() {
    std::stable_sort(out_.begin(), out_.end(), [](const Problem& a, const Problem& b) {
      // Problems without a line (0) go after every lined problem, because 1 << 30 is above any
      // real line number. The stable sort keeps pass order among problems of the same line.
      auto key = [](const Problem& p) { return p.line ? p.line : 1 << 30; };
      return key(a) < key(b);
    });
    return std::move(out_);
  }

  // Lines that zeb-7 reads differently from how they look.
  void raw_lines() {
    plat::File f;
    // Reads the physical file, not layout, because the faults sought here are what make physical
    // lines and setting lines differ.
    if (!f.open(c_.cfg_path, "rt")) return;
    std::string line;
    int n = 0;
    bool at_start = true;
    // at_start tells whether this chunk begins a physical line. A line longer than the read limit
    // arrives in several chunks, so n counts physical lines and only a line's first chunk is
    // checked.
    while (f.read_line(line, 1 << 16)) {
      if (at_start) ++n;
      // A final line without a newline counts as whole. Only "\n" is removed, so on a CRLF file
      // the "\r" counts toward the 80 characters.
      bool whole = !line.empty() && line.back() == '\n';
      std::string body = whole ? line.substr(0, line.size() - 1) : line;
      if (at_start && body.size() > 80)
        add(Severity::Error, 0, n,
            strprintf("line %d is %zu characters long: zeb-7 reads 80 at a time, so it counts as "
                      "two lines and every later setting shifts; shorten it",
                      n, body.size()));
      size_t first = body.find_first_not_of(" \t");
      // first > 0 requires at least one blank before "#". A "#" in the first column is a real
      // comment and is not reported.
      if (at_start && first != std::string::npos && first > 0 && body[first] == '#')
        add(Severity::Error, 0, n,
            strprintf("line %d begins with blanks and \"#\": it is read as a setting, not a "
                      "comment, and every later setting shifts; remove the blanks",
                      n));
      at_start = whole;
    }
  }

  // Each setting's line: there at all, a value of its kind, a label that fits.
  void settings() {
    for (int pos = 1; pos <= 18; ++pos) {
      const SettingInfo& s = kSettings[pos - 1];
      const ConfigLine* l = at(pos);
      if (!l) {
        add(Severity::Error, pos, 0,
            std::string("missing: the file ends before it, so zeb-7 reads ") +
                (s.kind == Kind::Text || s.kind == Kind::Dir ? "it as empty" : "it as 0") +
                "; add the line");
        continue;
      }
      // Such a line came from splitting an over-long line, so its label and value say nothing
      // about this setting and the other checks are skipped.
      if (l->piece) {
        add(Severity::Error, pos, l->line,
            "comes from the rest of an over-long line: the settings have shifted; shorten "
            "that line");
        continue;
      }
      if (l->text.find('=') == std::string::npos) {
        add(Severity::Error, pos, l->line,
            "has no \"=\": zeb-7 reads it as " +
                std::string(s.kind == Kind::Text || s.kind == Kind::Dir ? "empty" : "0") +
                "; the settings may have shifted, or a line lacks its \"=\"");
        continue;
      }
      std::string label = lower(label_of(l->text));
      int own = pos - 1;
      int best = best_fit(label);
      // Reported only when another setting fits and the own words fit not at all. For "listing
      // part size" on setting 11, dir_size fits with 17, but "part size" fits the own setting with
      // 9, so nothing is reported.
      if (best >= 0 && best != own && fit(label, own) == 0) {
        add(Severity::Error, pos, l->line,
            strprintf("label \"%s\" belongs to setting %d %s, not to setting %d %s: the settings "
                      "have shifted; look for a missing, extra or split line above",
                      label_of(l->text).c_str(), best + 1, kSettings[best].name, pos, s.name));
        continue;
      }
      std::string v = raw_value(l->text);
      if ((s.kind == Kind::Number || s.kind == Kind::Switch) && !reads_as_number(v)) {
        // A slash, backslash or colon suggests a directory line has landed on this position, so it
        // is an Error. Other text only reads as 0, so it is a Warning.
        bool path_like = v.find_first_of("/\\:") != std::string::npos;
        add(path_like ? Severity::Error : Severity::Warning, pos, l->line,
            path_like ? "holds a path where a number belongs: the settings have shifted"
                      : "\"" + v + "\" is not a number: zeb-7 reads 0");
      }
      if (s.kind == Kind::Dir && all_digits(text_of(l->text)))
        add(Severity::Error, pos, l->line,
            "holds a number where a directory belongs: the settings have shifted");
    }
  }

  void directory(int pos, const std::string& dir, bool must_exist) {
    // The checks stop at the first failure: empty, unmapped drive, not existing, not writable.
    // must_exist false turns a missing directory into a Warning.
    int line = line_of(pos);
    if (dir.empty()) {
      add(Severity::Error, pos, line,
          "is empty: paths would start at the filesystem root; give the directory");
      return;
    }
    if (char d = plat::unmapped_drive(dir)) {
      add(Severity::Error, pos, line,
          strprintf("drive %c: has no mapping: set ZEB7_DRIVE_%c to the directory it stands for",
                    d, d));
      return;
    }
    if (!plat::is_directory(dir)) {
      add(must_exist ? Severity::Error : Severity::Warning, pos, line,
          dir + " does not exist: create it");
      return;
    }
    if (!plat::is_writable_dir(dir))
      add(Severity::Error, pos, line, dir + " cannot be written by this user: fix its permissions");
  }

  void directories() {
    const Config& g = c_.cfg;
    // Lines that came from an over-long line were already reported by settings(), so their
    // directories are not checked again.
    if (at(5) && !at(5)->piece) directory(5, g.zeb, true);
    if (at(6) && !at(6)->piece) directory(6, g.zeb_capture, true);
    // Only a station that moves decoded files needs MoveDir; zeb-7 creates
    // it at start, so a missing one whose parent exists is only a warning.
    if (g.move == 1 && at(9) && !at(9)->piece) directory(9, g.MoveDir, false);
  }

  void files() {
    const Config& g = c_.cfg;
    // Without a usable host directory, every file check below would only repeat the directory
    // error.
    if (g.zeb.empty() || !plat::is_directory(g.zeb)) return;
    // A missing line was already reported by settings(), so only a present one is checked here.
    if (at(3)) {
      if (g.ack_file.empty())
        add(Severity::Warning, 3, line_of(3), "is empty: acknowledgements carry no text");
      else if (!plat::is_readable_file(c_.in_zeb(g.ack_file)))
        add(Severity::Warning, 3, line_of(3),
            plat::native(c_.in_zeb(g.ack_file)) + " is missing: acknowledgements go without it; create it");
    }
    if (at(7)) {
      // The offer is loaded even when dirc is empty, so problems in any entries it returns are
      // still listed.
      Offer o = load_offer(c_);
      if (g.dirc.empty())
        add(Severity::Error, 7, line_of(7), "is empty: every /REQDIR and /REQFIL gets error 2");
      else if (!o.readable)
        add(Severity::Error, 7, line_of(7),
            plat::native(o.path) + " is missing: every /REQDIR and /REQFIL gets error 2; create it");
      for (const OfferEntry& e : o.entries)
        if (!e.problem.empty())
          add(e.serious ? Severity::Error : Severity::Warning, 7, line_of(7),
              strprintf("Dirc line %d, %s: %s", e.line, e.name.c_str(), e.problem.c_str()));
    }
    std::string seven = c_.in_zeb("7plus.exe");
    // 7plus lives in the zeb directory, so its absence is charged to setting 5.
    if (!plat::exists(plat::program_path(seven)))
      add(Severity::Error, 5, line_of(5),
          "no 7plus program in " + g.zeb + ": copy 7plus there, or nothing is decoded or sent");
    else if (!plat::is_executable(seven))
      add(Severity::Error, 5, line_of(5),
          plat::program_path(seven) + " is not executable: chmod +x it");
  }

  void values() {
    // A missing line counts as 0, which is what zeb-7 reads for it.
    auto raw = [&](int pos) { return at(pos) ? number_of(at(pos)->text) : int16_t{0}; };
    for (int pos = 1; pos <= 18; ++pos) {
      if (kSettings[pos - 1].kind != Kind::Switch || !at(pos)) continue;
      int16_t v = raw(pos);
      // The switch keeps only its low byte. For example, 256 reads as 0, 257 as 1, and -1 as 255;
      // each of these differs from the written value and is reported.
      if (v != static_cast<uint8_t>(v & 0xff))
        add(Severity::Warning, pos, line_of(pos),
            strprintf("%d keeps only its low 8 bits: zeb-7 reads %d; write 0 or 1", v, v & 0xff));
    }
    // Only the low byte matters, so 257 counts as 1 and passes.
    int move = raw(8) & 0xff;
    if (at(8) && move != 0 && move != 1)
      add(Severity::Warning, 8, line_of(8),
          strprintf("%d: decoded files are neither moved nor reported; write 0 or 1", move));
    int16_t p7ver = raw(10);
    if (at(10) && (p7ver < 100 || p7ver > 999))
      add(Severity::Warning, 10, line_of(10),
          strprintf("%d does not look like a 7plus version: write 225 for the station's own 7plus",
                    p7ver));
    int16_t size = raw(11);
    if (at(11) && (size < 1000 || size > 10000))
      add(Severity::Warning, 11, line_of(11),
          strprintf("%d is outside 1000 to 10000: zeb-7 uses 3000", size));
    // No presence test is needed here, because a missing line reads 0, which is not negative.
    if (raw(12) < 0)
      add(Severity::Error, 12, line_of(12),
          strprintf("%d is negative: queued parts are never released; write 0 or more", raw(12)));
    int16_t dir_size = raw(16);
    if (at(16) && dir_size < 1000)
      add(Severity::Warning, 16, line_of(16), strprintf("%d is below 1000: zeb-7 uses 3000", dir_size));
    int16_t maxreq = raw(17);
    // A missing line reads 0 and cannot exceed 50. The check below needs at(17), because that 0
    // would otherwise be reported as "no request served".
    if (maxreq > 50)
      add(Severity::Warning, 17, line_of(17), strprintf("%d is above 50: zeb-7 uses 50", maxreq));
    if (at(17) && maxreq <= 0)
      add(Severity::Warning, 17, line_of(17),
          strprintf("%d: no file request is ever served; write 1 to 50", maxreq));
  }

  void lists() {
    const Config& g = c_.cfg;
    // Uses the value zeb-7 parsed into cfg, not the raw line, because the list that follows is
    // read by that count.
    if (g.No_bbs < 0)
      add(Severity::Warning, 18, line_of(18),
          strprintf("%d is negative: no mailbox callsign is read", g.No_bbs));
    if (g.No_bbs > 0 && c_.layout.bbs.size() < static_cast<size_t>(g.No_bbs))
      add(Severity::Error, 18, line_of(18),
          strprintf("%d mailbox callsigns announced but only %zu lines follow: fix the count",
                    g.No_bbs, c_.layout.bbs.size()));
    for (const ConfigLine& l : c_.layout.bbs)
      if (l.text.find('=') != std::string::npos)
        add(Severity::Error, 19, l.line,
            "a mailbox callsign line holds \"=\": it looks like a setting, so the count above may "
            "be too large");
    for (const ConfigLine& l : c_.layout.dirs) {
      // The directory is the text up to the first blank, tab or newline, and the rest of the line
      // is ignored here. A line that starts with a blank gives an empty name and is skipped.
      std::string dir = l.text.substr(0, l.text.find_first_of(" \t\n"));
      if (dir.empty()) continue;
      if (char d = plat::unmapped_drive(dir))
        add(Severity::Error, 20, l.line,
            strprintf("drive %c: has no mapping: set ZEB7_DRIVE_%c", d, d));
      else if (!plat::is_directory(dir))
        add(Severity::Warning, 20, l.line,
            dir + " does not exist: error reports about its files are not answered");
    }
  }

  // zeb-7's own start-up rule: a setting it refuses to run with. Every
  // layout of capture directory and MoveDir is safe once it passes, since
  // received files are filed only under names that are no station file.
  void layout() {
    // layout_fault supplies its own position, so the problem is attached to whichever setting it
    // blames.
    if (std::optional<LayoutFault> f = layout_fault(c_.cfg))
      add(Severity::Error, f->position, line_of(f->position),
          "zeb-7 refuses to start: " + f->what);
  }

  // Changes a run committed but did not carry out to the end (it was
  // stopped, or the power went): nothing is lost, but the operator should
  // know why the next run traces a repair. Read only; the next zeb-7 run,
  // a message or UPDATE, finishes them before its own work.
  void unfinished() {
    // Only asks Commit::pending, and nothing is repaired. That is left to the next zeb-7 run.
    if (!plat::is_directory(c_.cfg.zeb) || !Commit::pending(c_.cfg.zeb)) return;
    add(Severity::Warning, 0, 0,
        "zeb-7.jnl holds changes of a run that stopped before it had carried them all out; "
        "the next zeb-7 run (a message or UPDATE) finishes them first");
  }

  const Context& c_;
  std::vector<Problem> out_;
};

std::string shown_value(const Config& g, int pos) {
  // Shows the values as parsed into cfg, which is what zeb-7 uses, not the raw line text.
  // Positions outside 1 to 18 give "".
  switch (pos) {
    case 1: return std::to_string(g.version);
    case 2: return std::to_string(g.InAck);
    case 3: return g.ack_file;
    case 4: return std::to_string(g.debug);
    case 5: return g.zeb;
    case 6: return g.zeb_capture;
    case 7: return g.dirc;
    case 8: return std::to_string(g.move);
    case 9: return g.MoveDir;
    case 10: return std::to_string(g.p7ver);
    case 11: return std::to_string(g.size);
    case 12: return std::to_string(g.Num_per);
    case 13: return std::to_string(g.AutoKill);
    case 14: return std::to_string(g.Zeb_kill);
    case 15: return std::to_string(g.Indent);
    case 16: return std::to_string(g.dir_size);
    case 17: return std::to_string(g.Maxreq);
    case 18: return std::to_string(g.No_bbs);
  }
  return {};
}

std::string without_break(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

std::vector<SettingRow> setting_rows(const Context& c) {
  // An unreadable file gives no rows. A wrong version gives only the version row. The list rows
  // are added only when the read succeeded.
  std::vector<SettingRow> rows;
  if (c.result == ConfigResult::CannotOpen) return rows;
  int last = c.result == ConfigResult::WrongVersion ? 1 : 18;
  for (int pos = 1; pos <= last; ++pos) {
    SettingRow r;
    r.position = pos;
    r.name = kSettings[pos - 1].name;
    size_t i = static_cast<size_t>(pos - 1);
    if (i < c.layout.settings.size()) {
      r.line = c.layout.settings[i].line;
      r.label = label_of(c.layout.settings[i].text);
    }
    r.value = shown_value(c.cfg, pos);
    rows.push_back(r);
  }
  if (c.result != ConfigResult::Ok) return rows;
  for (size_t i = 0; i < c.layout.bbs.size(); ++i)
    rows.push_back({19, "Bbs_call", c.layout.bbs[i].line, "",
                    i < c.cfg.Bbs_call.size() ? c.cfg.Bbs_call[i] : ""});
  for (size_t i = 0; i < c.layout.dirs.size(); ++i)
    rows.push_back({20, "dir_list", c.layout.dirs[i].line, "", without_break(c.layout.dirs[i].text)});
  return rows;
}

// A fresh Checker each call, since a Checker gives up its problems in run.
std::vector<Problem> check_station(const Context& c) { return Checker(c).run(); }

int exit_status(const std::vector<Problem>& problems) {
  int s = 0;
  // The worst problem decides: one warning and one error give 2.
  for (const Problem& p : problems) s = std::max(s, p.severity == Severity::Error ? 2 : 1);
  return s;
}

std::string problem_line(const Problem& p) {
  std::string o = p.severity == Severity::Error ? "error: " : "warning: ";
  if (p.position) o += strprintf("setting %d %s", p.position, p.setting.c_str());
  if (p.line) o += strprintf("%sline %d", p.position ? " (" : "", p.line) + (p.position ? ")" : "");
  if (p.position || p.line) o += ": ";
  return o + p.text;
}
