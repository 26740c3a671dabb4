#include "housekeeping/update.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "config/config.h"
#include "host/commit.h"
#include "host/format.h"
#include "housekeeping/msg_list.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace {

// The host's configuration names its base directory on this counted line.
constexpr int kBaseDirLine = 29;

struct OwnTitle {
  std::string_view text;
  bool only_with_zeb_kill;
};

// Titles of the messages this server sends. Everything but the 7PLUS parts
// is left alone unless the station wants its own messages deleted.
constexpr OwnTitle kOwnTitles[] = {
    {"ZEB-7 ACK:", true},     {"ZEB-7 QSL:", true}, {"ZEB-7 7+ACK:", true},
    {"File List from", true}, {"What?", true},      {"Ack for ", true},
    {"7+", false},
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string without_line_end(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

bool own_title(const std::string& line, bool zeb_kill) {
  if (line.size() < kTitleAt) return false;
  std::string_view title = std::string_view(line).substr(kTitleAt);
  for (const OwnTitle& t : kOwnTitles) {
    if (t.only_with_zeb_kill && !zeb_kill) continue;
    if (title.substr(0, t.text.size()) == t.text) return true;
  }
  return false;
}

// The resume number file holds one decimal number, read the way the C
// library's atol reads it.
int32_t read_resume_number(const std::string& path) {
  plat::File f;
  std::string line;
  if (!f.open(path, "rt") || !f.read_line(line, 79)) return 0;
  const char* p = line.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(neg ? -v : v);
}

// The host's base directory, from the 29th counted line of its zeb.cfg,
// less the separator that ends it; or, when the file does not give one for
// certain, nothing and the reason in `why`.
std::optional<std::string> host_base_dir(const Run& run, std::string& why) {
  std::string cfg_path = run.in_zeb("zeb.cfg");
  plat::File f;
  if (!f.open(cfg_path, "rt")) {
    why = strprintf("Cannot read host configuration %s\n", cfg_path.c_str());
    return std::nullopt;
  }
  std::optional<std::string> line;
  for (int counted = 0; counted < kBaseDirLine; ++counted) {
    line = skip(f);
    if (!line) {
      why = strprintf("Host configuration %s has fewer than %d lines\n", cfg_path.c_str(),
                      kBaseDirLine);
      return std::nullopt;
    }
  }
  std::string dir = *line;
  bool whole = dir.back() == '\n';
  if (whole) dir.pop_back();
  // A piece of an over-long line cannot be taken for a directory.
  if ((!whole && line->size() >= kListLine) || dir.empty() || !is_separator(dir.back())) {
    why = strprintf("Host base directory %s in %s does not end with a separator\n",
                    dir.c_str(), cfg_path.c_str());
    return std::nullopt;
  }
  dir.pop_back();
  return dir;
}

}  // namespace

void do_update1(Run& run) {
  std::string why;
  std::optional<std::string> base = host_base_dir(run, why);
  if (!base) {
    run.trace("*** Update 1.\n%s***End of Update 1\n", why.c_str());
    return;
  }
  const std::string& B = *base;
  std::string list_path = strprintf("%s\\MSG_PRIV.LST", B.c_str());
  run.trace("*** Update 1.\nRead Msg_Priv as %s\n", list_path.c_str());
  plat::File list;
  // Binary: positions are byte offsets into the fixed-length lines.
  if (!list.open(list_path, "rb")) {
    run.trace("Cannot open %s\n***End of Update 1\n", list_path.c_str());
    return;
  }
  std::string las_path = run.in_zeb("Numb.las");
  int32_t R = read_resume_number(read_source(run, "Numb.las"));
  run.trace("Read last number processed as %ld\nNow looking for Sent files\n",
            static_cast<long>(R));

  // The work list is replaced whole: what it held, then the new entries. The
  // resume number moves on only with them, so an entry is never lost.
  std::string work_path = run.in_zeb("Numb.dat");
  const std::string work_new = begin_replace(run, "numb.dat");
  plat::File work;
  bool written = work.open(work_new, "wb");
  if (written) {
    plat::File old;
    if (old.open(read_source(run, "numb.dat"), "rb")) {
      char buf[8192];
      while (size_t got = old.read(buf, sizeof buf))
        written = work.write(std::string_view(buf, got)) && written;
    } else if (plat::exists(read_source(run, "numb.dat"))) {
      written = false;
    }
  }
  if (!written) {
    // Moving the resume number on without the entries would lose them.
    work.close();
    end_replace(run, "numb.dat", false);
    run.trace("Cannot open %s\n***End of Update 1\n", work_path.c_str());
    return;
  }

  std::string line;
  list.seek(0, SEEK_END);
  long size = list.tell();
  list.seek(size > static_cast<long>(kListLine) ? size - static_cast<long>(kListLine) : 0);
  bool found_last = list.read_line(line, kListLine);
  if (found_last && list_number(line).value > R) {
    long start = R == 0 ? 0 : step_back(list, list.tell(), R);
    list.seek(start);
    bool zeb_kill = run.cfg.Zeb_kill != 0;
    while (list.read_line(line, kListLine)) {
      if (line[0] == '*') {
        int32_t n = list_number(line).value;
        R = n > 0 ? n - 1 : 0;
        break;
      }
      if (line[0] == 'F' && own_title(line, zeb_kill)) {
        int32_t n = list_number(line).value;
        std::string entry = strprintf("%s\\MSG_PRIV\\%ld", B.c_str(), static_cast<long>(n));
        written = work.write(entry + " A\n") && written;
        run.trace("Found %s\n", entry.c_str());
        R = n;
      }
    }
  }
  list.close();
  written = work.close() && written;
  if (!end_replace(run, "numb.dat", written)) {
    run.trace("Cannot write %s\n***End of Update 1\n", work_path.c_str());
    return;
  }

  plat::File las;
  const std::string las_new = begin_replace(run, "Numb.las");
  bool las_ok = las.open(las_new, "wt") && las.write(strprintf("%ld", static_cast<long>(R)));
  las_ok = las.close() && las_ok;
  if (!end_replace(run, "Numb.las", las_ok)) run.trace("Cannot write %s\n", las_path.c_str());
  run.trace("Updated last msg number to %ld\n***End of Update 1\n", static_cast<long>(R));
}

void do_update(Run& run, std::string section, char type) {
  size_t cut = section.find_last_of("\\/");
  if (cut == std::string::npos) {
    run.trace("No section directory in %s\n", section.c_str());
    return;
  }
  std::string N = without_line_end(section.substr(cut + 1));
  std::string D = section.substr(0, cut);

  // Message files are named by their number; anything else cannot be
  // matched with a list line for certain.
  int64_t t = 0;
  bool number = !N.empty();
  for (char c : N) {
    if (c < '0' || c > '9') number = false;
    if (number) t = t * 10 + (c - '0');
    if (t > std::numeric_limits<int32_t>::max()) number = false;
  }
  if (!number) {
    run.trace("No message number in %s\n", section.c_str());
    return;
  }
  const int32_t T = static_cast<int32_t>(t);

  std::string list_path = D + ".lst";
  plat::File list;
  if (!list.open(list_path, "r+b")) {
    run.trace("Cannot open %s\n", list_path.c_str());
    return;
  }

  // The message's own line: the first one, from where the backward steps
  // stop, that carries the message's number. Matching the number as text
  // anywhere in a line would also hit a longer number or a title such as
  // "re: 123" on an earlier line, and mark an unrelated message.
  std::string line;
  long line_at = -1;
  ListNumber own;
  list.seek(0, SEEK_END);
  list.seek(step_back(list, list.tell(), T));
  for (long at = list.tell(); list.read_line(line, kListLine); at = list.tell()) {
    ListNumber n = list_number(line);
    if (n.has_digits && n.value == T) {
      line_at = at;
      own = n;
      break;
    }
  }
  if (line_at < 0) {
    run.trace("Nothing to do!\n");
    return;
  }

  bool kill = (run.cfg.AutoKill && type == '7') || (run.cfg.Zeb_kill && type == 'A');
  const char* word = kill ? "Deleting" : "Updating";
  std::string name = D + "->" + N;
  std::fputs(strprintf("%s %s\n", word, name.c_str()).c_str(), stdout);
  std::fflush(stdout);
  run.trace("%s %s \n", word, name.c_str());

  char mark = kill ? 'K' : type != 'A' ? '+' : 0;
  if (!mark) return;
  // Only the mark changes: the line keeps its length and its neighbours.
  // It has to be on disk before the message file goes, or the host would
  // list a message that is no longer there.
  long mark_at = line_at + static_cast<long>(own.at) - 1;
  if (!list.seek(mark_at) || !list.write(std::string(1, mark)) || !list.sync() ||
      !list.close()) {
    run.trace("Cannot write the mark into %s\n", list_path.c_str());
    return;
  }
  if (kill) plat::remove_file(strprintf("%s\\%ld", D.c_str(), static_cast<long>(T)));
}

void update(Run& run) {
  do_update1(run);

  std::string work_path = run.in_zeb("numb.dat");
  plat::File work;
  bool opened = work.open(read_source(run, "numb.dat"), "rt");
  std::string line;
  bool more = opened && work.read_line(line, kListLine);
  run.trace("**** Update info\n");
  if (!opened && plat::exists(work_path)) {
    run.trace("Cannot read %s, kept\n", work_path.c_str());
    run.trace("*** End of Update Info\n");
    return;
  }

  // A line longer than a read comes in pieces; no piece of it names a
  // message for certain, and its tail would read as a path relative to
  // wherever we happen to be.
  bool piece_of_longer = false;
  while (more) {
    std::string next;
    bool has_next = work.read_line(next, kListLine);
    // A line of exactly one read arrives whole, with its line break as a
    // piece of its own after it: the entry is complete.
    bool break_alone = line.back() != '\n' && has_next && next == "\n";
    if (break_alone) has_next = work.read_line(next, kListLine);
    bool ends_line = line.back() == '\n' || break_alone || !has_next;
    if (piece_of_longer || !ends_line) {
      run.trace("Work list line too long: %s\n", without_line_end(line).c_str());
    } else {
      char path[kListLine + 1];
      char kind = 0;
      if (std::sscanf(line.c_str(), "%80s %c", path, &kind) == 2)
        do_update(run, path, kind);
      else
        run.trace("No path and kind in work list line: %s\n", without_line_end(line).c_str());
    }
    piece_of_longer = !ends_line;
    line = std::move(next);
    more = has_next;
  }

  if (work.error()) {
    run.trace("Cannot read %s, kept\n", work_path.c_str());
  } else {
    work.close();
    remove_station_file(run, "numb.dat");
  }
  run.trace("*** End of Update Info\n");
}
