// How a run changes the station without tearing it.
//
// Rules (they hold at every instant, whatever kills the run or fails):
//  1. One run at a time: a message run or UPDATE holds the station lock
//     ("zeb-7.lck" in the host directory) from before its repair to its
//     end. Only a run holding it touches the files below.
//  2. Before the commit point nothing the host or a later run reads has
//     changed: the run writes only its own staged files, named
//     "zeb7-<pid>-<n>.<name>" beside their targets.
//  3. The intent log "zeb-7.jnl" is a file of fixed size whose blocks are
//     written once, when it is made, and then only overwritten in place: a
//     record is made durable by one data sync, with no change of length,
//     name or block. Each record holds the changes of one run and ends with
//     a checksum of itself; it names the series it belongs to (a random
//     number drawn when the series starts at the log's first record) and its
//     place in it, so that a torn record, or one left from an earlier
//     series, is never taken for a whole one.
//  4. The commit point is the run's record being whole on disk: every staged
//     file it names and their names, then the record, have been synced.
//     Small appended texts (64 KB in all) travel inside the record; a bigger
//     one stays in its staged file, which the record names with its size.
//     Memory does not grow with the size of what a run appends. Bytes that
//     already lie in a station file (parts released from the queue) are
//     named by their place in it and its inode, and copied from there; the
//     same record removes or replaces that file after the copy, so a redo
//     that finds it gone or replaced knows the copy was made.
//  5. After the commit point the run only carries out its record: append
//     each text; rename each staged replacement over its target; remove
//     what goes. An append is verified against what the file holds, so
//     that the record can be carried out again whenever it is found: our
//     text already in place is left alone, a torn or missing tail of it is
//     completed, and in every other case (the file emptied, replaced, or
//     changed by someone else since) the whole text goes at the end.
//     Nothing is ever cut or written over; a message may reach the host
//     twice, never half or not at all.
//  6. A record is done when every step of it is carried out. Then, and
//     only then, a note of where the next record goes ("state", near the
//     top of the log, in two places taken in turn so that a torn note
//     leaves the one before) is overwritten, without a sync of its own,
//     and the staged files the record named are removed. A note lost in a
//     power cut only makes the next run carry out records again (rule 5).
//     Most records sync what they changed (each appended file, and the
//     directory when names changed) before they are done. A record of
//     small appends to mail.in only (an acknowledgement, a reply) leaves
//     its texts to the kernel: the record holds them whole, so one sync
//     makes such a run safe. The note keeps the window of those records,
//     the boot they were made in and the files they appended to. A killed
//     run loses nothing the kernel holds, so within the same boot they are
//     done. After a restart of the machine the next run checks each of them
//     as in rule 5, so that a text lost with the page cache goes again; one
//     not found in a file the host changed after the window and before the
//     restart was taken by the host, and does not go again (the note keeps
//     each file's time of change after the window's last append; a file
//     taken after the restart cannot tell, and its texts go twice). The
//     window is closed (its files synced) once it is 30 seconds old or 16
//     records long, before a record that syncs, and before the log starts
//     over: when it is full, the next record starts a new series at its
//     top.
//  7. The next run repairs first (under the lock): every record after the
//     note is carried out again, in order, and after a restart every record
//     of the window is checked; a torn one is ignored (nothing of it was
//     published); then staged files, old staging names ("request.new",
//     "mail.7n"), "7presu" and the 7plus work directories left by any run
//     are removed. We finish rather than undo, since the staged files are
//     whole. A record that cannot be finished stays, and no run publishes
//     behind it.
//  8. A run in which any write, sync or close of a file it writes failed
//     publishes nothing and says so in its trace: what it would send may be
//     cut, and what it would count may not have been sent. A record whose
//     write or sync failed is blotted out; should that fail too, the
//     staged files stay, so that whatever the next run finds (a whole
//     record, or a torn one) is finished or dropped whole.
//
// Trust: the log is ours, but the host directory may also be where
// captures from the air land. Its names are checked (plain names, a staged
// name of ours, a target among the station files) before anything is done
// with them, and a record whose checksum fails is only ignored.
#include "host/commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "config/run.h"
#include "host/format.h"
#include "host/text.h"
#include "platform/copy_range.h"
#include "platform/file.h"
#include "platform/line_reader.h"
#include "platform/platform.h"
#include "sevenplus/workdir.h"

namespace {

constexpr const char kIntent[] = "zeb-7.jnl";
constexpr const char kLock[] = "zeb-7.lck";
constexpr const char kStagePrefix[] = "zeb7-";
constexpr const char kWorkPrefix[] = "zeb_7ps.";
// The one-intent file of earlier versions, found after an update.
constexpr const char kOldHeader[] = "ZEB-7 intent 1\n";
// Appended text up to this much in all travels inside the record; more
// stays in its staged file.
constexpr long long kInlineMax = 64 * 1024;
// The log: the note of where the next record goes at kStateAt (in two
// places of kStateSize, written in turn), records from kFirstRecord to
// kLogSize. A record is at most the inline texts and
// one line per station file.
constexpr long kStateAt = 512;
constexpr long kStateSize = 256;
constexpr long kFirstRecord = 4096;
constexpr long kLogSize = 256 * 1024;
constexpr long kRecordMax = kInlineMax + 16 * 1024;
// How long, and for how many runs, texts may wait unsynced (rule 6): about
// the time the kernel keeps written data before it writes it out by itself,
// and few enough texts that sending them again after a restart is no harm.
constexpr long long kWindowSeconds = 30;
constexpr unsigned long long kWindowRecords = 16;

// The station files a commit may change; no record names any other.
constexpr const char* kTargets[] = {"mail.in",     "mail.7",   "numb.7",
                                    "request.lst", "numb.dat", "Numb.las"};

bool starts_nocase(const std::string& s, const char* prefix) {
  std::string p = prefix;
  return s.size() >= p.size() && equal_nocase(std::string_view(s).substr(0, p.size()), p);
}

bool is_target(const std::string& name) {
  for (const char* t : kTargets)
    if (equal_nocase(name, t)) return true;
  return false;
}

bool is_staged_name(const std::string& name) {
  return plat::is_plain_name(name, 200) && starts_nocase(name, kStagePrefix);
}

uint64_t checksum(std::string_view s) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string end_line(std::string_view body) {
  return strprintf("end %016llx\n", static_cast<unsigned long long>(checksum(body)));
}

std::string in_dir(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

// Opens the file for reading only to sync it: a staged file must be on disk
// before the record that names it.
bool sync_file(const std::string& path) {
  plat::File f;
  return f.open(path, "rb") && f.sync();
}

// One line per change, the text of a small append right after its line.
std::string format_changes(const std::vector<Commit::Change>& changes) {
  std::string body;
  for (const Commit::Change& c : changes) {
    switch (c.kind) {
      case Commit::kAppend:
        if (c.range) {
          body += strprintf("append %s %lld %llu %lld %s %lld %llu\n", c.name.c_str(), c.size,
                            c.ino, c.len, c.staged.c_str(), c.src_from, c.src_ino);
          break;
        }
        if (c.by_file) {
          body += strprintf("append %s %lld %llu %lld %s\n", c.name.c_str(), c.size, c.ino, c.len,
                            c.staged.c_str());
          break;
        }
        body += strprintf("append %s %lld %llu %zu\n", c.name.c_str(), c.size, c.ino,
                          c.text.size());
        body += c.text;
        body += "\n";
        break;
      case Commit::kReplace:
        body += strprintf("replace %s %s\n", c.name.c_str(), c.staged.c_str());
        break;
      case Commit::kRemove:
        body += strprintf("remove %s\n", c.name.c_str());
        break;
    }
  }
  return body;
}

// Parses change lines from `at` up to the "end " line, and checks that line
// against everything in front of it from `from`. The record's length, or 0
// when it is torn, damaged or names anything that is not ours.
size_t parse_changes(std::string_view text, size_t from, size_t at,
                     std::vector<Commit::Change>& changes) {
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos || nl - at > 600) return 0;
    const std::string line(text.substr(at, nl - at));
    if (line.rfind("end ", 0) == 0) {
      const size_t end = nl + 1;
      return text.substr(at, end - at) == end_line(text.substr(from, at - from)) ? end - from : 0;
    }
    at = nl + 1;
    char kind[16], name[256], staged[256];
    long long size = 0, flen = 0;
    unsigned long long ino = 0;
    size_t len = 0;
    long long src_from = 0;
    unsigned long long src_ino = 0;
    Commit::Change c;
    if (std::sscanf(line.c_str(), "append %255s %lld %llu %lld %255s %lld %llu", name, &size, &ino,
                    &flen, staged, &src_from, &src_ino) == 7) {
      c = {Commit::kAppend, name, staged, size, ino, ""};
      c.by_file = c.range = true;
      c.len = flen;
      c.src_from = src_from;
      c.src_ino = src_ino;
      if (!is_target(c.staged) || equal_nocase(c.staged, c.name) || flen < 0 || src_from < 0)
        return 0;
    } else if (std::sscanf(line.c_str(), "append %255s %lld %llu %lld %255s", name, &size, &ino,
                           &flen, staged) == 5) {
      c = {Commit::kAppend, name, staged, size, ino, ""};
      c.by_file = true;
      c.len = flen;
      if (!is_staged_name(c.staged) || flen < 0) return 0;
    } else if (std::sscanf(line.c_str(), "append %255s %lld %llu %zu", name, &size, &ino, &len) ==
               4) {
      if (len > text.size() - at || text.size() - at - len < 1 || text[at + len] != '\n') return 0;
      c = {Commit::kAppend, name, "", size, ino, std::string(text.substr(at, len))};
      at += len + 1;
    } else if (std::sscanf(line.c_str(), "replace %255s %255s", name, staged) == 2) {
      c = {Commit::kReplace, name, staged, 0, 0, ""};
      if (!is_staged_name(c.staged)) return 0;
    } else if (std::sscanf(line.c_str(), "%15s %255s", kind, name) == 2 &&
               std::string(kind) == "remove") {
      c = {Commit::kRemove, name, "", 0, 0, ""};
    } else {
      return 0;
    }
    if (!is_target(c.name) || c.size < 0) return 0;
    changes.push_back(std::move(c));
  }
  return 0;
}

std::string record_head(uint64_t series, unsigned long long seq) {
  return strprintf("ZEB-7 intent 2 %016llx %llu\n", static_cast<unsigned long long>(series), seq);
}

std::string format_record(uint64_t series, unsigned long long seq,
                          const std::vector<Commit::Change>& changes) {
  std::string body = record_head(series, seq) + format_changes(changes);
  return body + end_line(body);
}

// The note of where the next record goes: a hint, checked by its checksum.
// It also tells of the window (rule 6): the records from `chk_seq` (at
// `chk_end`) up to `seq` whose appended texts were not synced, the first of
// them carried out at `since` (0: no window), the station files they
// appended to (`mask`, by their place in kTargets), in the boot `boot`.
struct Note {
  uint64_t series = 0;
  unsigned long long seq = 0;
  long end = kFirstRecord;
  unsigned long long chk_seq = 0;
  long chk_end = kFirstRecord;
  long long since = 0;
  unsigned mask = 0;
  std::string boot;
  // Of each file the window appended to, its time of change right after
  // the last append (nanoseconds; 0: not known).
  long long changed[std::size(kTargets)] = {};
};

std::string format_state(const Note& n) {
  std::string body = strprintf("state %016llx %llu %ld %llu %ld %lld %x %s\n",
                               static_cast<unsigned long long>(n.series), n.seq, n.end,
                               n.chk_seq, n.chk_end, n.since, n.mask,
                               n.boot.empty() ? "-" : n.boot.c_str());
  for (size_t i = 0; i < std::size(kTargets); ++i)
    if (n.changed[i] > 0) body.insert(body.size() - 1, strprintf(" %zu:%lld", i, n.changed[i]));
  return body + end_line(body);
}

// The note read back; an earlier version's note (series, next record, its
// place) tells of no window, since that version synced every text.
std::optional<Note> parse_state(const std::string& text) {
  const size_t nl = text.find('\n');
  if (nl == std::string::npos || text.compare(nl + 1, 21, end_line(text.substr(0, nl + 1))) != 0)
    return std::nullopt;
  const std::string line = text.substr(0, nl);
  Note n;
  unsigned long long series = 0;
  char boot[64];
  int used = 0;
  if (std::sscanf(line.c_str(), "state %16llx %llu %ld %llu %ld %lld %x %63s%n", &series, &n.seq,
                  &n.end, &n.chk_seq, &n.chk_end, &n.since, &n.mask, boot, &used) == 8) {
    n.boot = std::string(boot) == "-" ? "" : boot;
    for (size_t at = static_cast<size_t>(used); at < line.size();) {
      size_t i = 0;
      long long t = 0;
      int more = 0;
      if (std::sscanf(line.c_str() + at, " %zu:%lld%n", &i, &t, &more) != 2 ||
          i >= std::size(kTargets) || t <= 0)
        return std::nullopt;
      n.changed[i] = t;
      at += static_cast<size_t>(more);
    }
  } else if (std::sscanf(line.c_str(), "state %16llx %llu %ld%n", &series, &n.seq, &n.end,
                         &used) == 3 &&
             static_cast<size_t>(used) == line.size()) {
    n.chk_seq = n.seq;
    n.chk_end = n.end;
  } else {
    return std::nullopt;
  }
  n.series = series;
  const bool sane = n.end >= kFirstRecord && n.end <= kLogSize && n.chk_end >= kFirstRecord &&
                    n.chk_end <= n.end && n.chk_seq <= n.seq && n.since >= 0;
  if (!sane) return std::nullopt;
  if (n.since == 0) {
    n.chk_seq = n.seq;
    n.chk_end = n.end;
    n.mask = 0;
    for (long long& t : n.changed) t = 0;
  }
  return n;
}

// The machine as the window sees it: this boot's id (empty where the kernel
// gives none; then nothing is left unsynced) and the time.
std::string fake_boot;
std::time_t fake_now = 0;
long long fake_booted_at = 0;

const std::string& boot_id() {
  static const std::string id = [] {
    // The kernel's file, not a station file: read directly, not through the
    // disk seam whose faults stand for the station's disk.
    std::string s;
    char buf[64];
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) s.assign(buf, static_cast<size_t>(got));
      ::close(fd);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    const bool plain = !s.empty() && s.size() <= 63 &&
                       std::all_of(s.begin(), s.end(), [](char c) {
                         return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
                       });
    return plain ? s : std::string();
  }();
  return fake_boot.empty() ? id : fake_boot;
}

std::time_t now() { return fake_now ? fake_now : std::time(nullptr); }

// When this boot began, on the clock of the files' times (nanoseconds).
long long booted_at() {
  if (fake_booted_at) return fake_booted_at;
  struct timespec real, up;
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_BOOTTIME, &up);
  return (real.tv_sec - up.tv_sec) * 1000000000LL + (real.tv_nsec - up.tv_nsec);
}

unsigned target_bit(const std::string& name) {
  for (size_t i = 0; i < std::size(kTargets); ++i)
    if (equal_nocase(name, kTargets[i])) return 1u << i;
  return 0;
}

uint64_t fresh_series() {
  std::random_device rd;
  return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^ static_cast<uint64_t>(::getpid());
}

// A record read back from the log.
struct Record {
  long at = 0;
  size_t size = 0;
  std::vector<Commit::Change> changes;
};

// The log file, open for reading and overwriting in place.
class Log {
 public:
  explicit Log(const std::string& dir) : dir_(dir), path_(in_dir(dir, kIntent)) {}

  // Opens the log and finds the records not yet done. False when there is
  // no log of full size (none yet, or the file of an earlier version).
  bool open(bool to_write = true) {
    const long long size = plat::file_size(path_);
    if (size < kLogSize || !f_.open(path_, to_write ? "r+b" : "rb")) return false;
    find_pending();
    return true;
  }
  // Records after the note: not done.
  const std::vector<Record>& pending() const { return pending_; }
  // Records of the window when the machine restarted since: done, but what
  // they appended may have been lost with the page cache.
  const std::vector<Record>& unsure() const { return unsure_; }

  // Makes a new, empty log of full size, all its blocks written and synced.
  bool create(Run& run, const std::string& dir) {
    f_.close();
    plat::File f;
    bool ok = f.open(path_, "wb");
    const std::string zeros(kBlockOf, '\0');
    for (long at = 0; ok && at < kLogSize; at += kBlockOf) ok = f.write(zeros);
    ok = ok && f.sync();
    ok = f.close() && ok;
    ok = ok && plat::sync_dir(dir) && f_.open(path_, "r+b");
    if (!ok) run.trace("Can't create %s\n", path_.c_str());
    note_ = Note{};
    note_.series = fresh_series();
    return ok;
  }

  // True when a record of `changes` may leave its texts unsynced: the
  // window is young, in this boot, and the record fits behind it (a log
  // that starts over first needs the window synced).
  bool fits(const std::vector<Commit::Change>& changes) const {
    const size_t size = format_record(note_.series, note_.seq, changes).size();
    return note_.end + static_cast<long>(size) <= kLogSize;
  }
  // The window (if any) may take another record: it is of this boot, young
  // and short enough.
  bool window_may_grow() const {
    if (boot_id().empty()) return false;
    if (note_.since == 0) return true;
    const long long age = static_cast<long long>(now()) - note_.since;
    return note_.boot == boot_id() && age >= 0 && age <= kWindowSeconds &&
           note_.seq - note_.chk_seq < kWindowRecords;
  }
  bool may_defer(const std::vector<Commit::Change>& changes) const {
    return window_may_grow() && fits(changes);
  }
  bool has_window() const { return note_.since != 0; }
  // The files of the window changed after its last append and before this
  // boot began: someone (the host taking the file) changed them after our
  // texts were in the kernel's hands, so whoever did saw them. A text of
  // the window not found in such a file was taken, not lost. Not known when
  // a later record (not done) may have changed the file too.
  unsigned taken_before_restart() const {
    unsigned mask = 0;
    if (!pending_.empty()) return 0;
    const long long boot_began = booted_at();
    for (size_t i = 0; i < std::size(kTargets); ++i) {
      if (!(note_.mask & (1u << i)) || note_.changed[i] <= 0) continue;
      std::optional<long long> t = plat::file_mtime_ns(in_dir(dir_, kTargets[i]));
      if (t && *t > note_.changed[i] && *t < boot_began) mask |= 1u << i;
    }
    return mask;
  }
  unsigned window_mask() const { return note_.mask; }
  // Every text of the window is synced: it closes (the note is written with
  // the next `done`, or by `note_window_closed`).
  void close_window() {
    note_.chk_seq = note_.seq;
    note_.chk_end = note_.end;
    note_.since = 0;
    note_.mask = 0;
    for (long long& t : note_.changed) t = 0;
  }
  void note_window_closed() {
    close_window();
    write_note();
  }

  // Writes the record of `changes` where the next one goes (at the top,
  // starting a new series, when it does not fit) and syncs it: the commit
  // point. On failure the record is blotted out; false, and `blotted` tells
  // whether that worked.
  bool write(const std::vector<Commit::Change>& changes, bool& blotted) {
    std::string rec = format_record(note_.series, note_.seq, changes);
    if (note_.end + static_cast<long>(rec.size()) > kLogSize) {
      // Only with no window: its records are overwritten from here on.
      note_ = Note{};
      note_.series = fresh_series();
      rec = format_record(note_.series, note_.seq, changes);
    }
    blotted = true;
    if (f_.seek(note_.end) && f_.write(rec) && f_.sync_data()) {
      written_ = rec.size();
      return true;
    }
    const std::string blot(64, '\0');
    blotted = f_.seek(note_.end) && f_.write(blot) && f_.sync_data();
    return false;
  }

  // Notes that the record at the end (just written, or pending) is done.
  // With `unsynced` (the texts it appended to the files in `mask`), it joins
  // the window; a record done with everything synced leaves the window as
  // it is, or moves its start along when there is none.
  void done(size_t size, bool unsynced = false, unsigned mask = 0) {
    note_.end += static_cast<long>(size);
    ++note_.seq;
    if (unsynced) {
      if (note_.since == 0) note_.since = static_cast<long long>(now());
      note_.mask |= mask;
      note_.boot = boot_id();
      for (size_t i = 0; i < std::size(kTargets); ++i) {
        if (!(mask & (1u << i))) continue;
        std::optional<long long> t = plat::file_mtime_ns(in_dir(dir_, kTargets[i]));
        note_.changed[i] = t ? *t : 0;
      }
    } else if (note_.since == 0) {
      close_window();
    }
    write_note();
  }
  size_t written() const { return written_; }

 private:
  static constexpr long kBlockOf = 64 * 1024;

  // The note needs no sync: lost in a power cut, the next run only carries
  // out records again (rule 5).
  void write_note() {
    // Two places, taken in turn: a note torn as it is written leaves the
    // one before it whole, and only the last record is carried out again.
    if (f_.seek(kStateAt + static_cast<long>(note_.seq % 2) * kStateSize))
      f_.write(format_state(note_));
    f_.flush();
  }

  std::string read_at(long at, size_t n) {
    std::string out(n, '\0');
    out.resize(f_.read_at(at, out.data(), n));
    return out;
  }

  // A whole record of the series at `at`, or nothing.
  std::optional<Record> read_record(long at, uint64_t series, unsigned long long seq) {
    const std::string head = record_head(series, seq);
    if (read_at(at, head.size()) != head) return std::nullopt;
    const std::string text = read_at(at, static_cast<size_t>(std::min(kRecordMax, kLogSize - at)));
    Record r;
    r.at = at;
    r.size = parse_changes(text, 0, head.size(), r.changes);
    if (r.size == 0) return std::nullopt;
    return r;
  }

  // The records of the series from `at` (numbered from `seq`) up to `stop`.
  void read_records(long at, unsigned long long seq, long stop, std::vector<Record>& out) {
    while (at < stop) {
      std::optional<Record> r = read_record(at, note_.series, seq + out.size());
      if (!r) break;
      at += static_cast<long>(r->size);
      out.push_back(std::move(*r));
    }
  }

  // The note says where the next record goes. Without a note of the series
  // that starts at the top (none, a torn one, or one left from an earlier
  // series), every record of that series is taken as not done.
  void find_pending() {
    note_ = Note{};
    const std::string top = read_at(kFirstRecord, 48);
    unsigned long long first = 0, zero = 1;
    if (std::sscanf(top.c_str(), "ZEB-7 intent 2 %16llx %llu\n", &first, &zero) != 2 ||
        zero != 0) {
      // No series yet: the first record starts one.
      note_.series = fresh_series();
    } else {
      note_.series = first;
      bool found = false;
      for (long slot = 0; slot < 2; ++slot) {
        std::optional<Note> note = parse_state(read_at(kStateAt + slot * kStateSize, kStateSize));
        if (note && note->series == first && (!found || note->seq > note_.seq)) {
          note_ = *note;
          found = true;
        }
      }
    }
    read_records(note_.end, note_.seq, kLogSize, pending_);
    if (note_.since != 0 && note_.boot != boot_id())
      read_records(note_.chk_end, note_.chk_seq, note_.end, unsure_);
  }

  std::string dir_, path_;
  plat::File f_;
  Note note_;
  size_t written_ = 0;
  std::vector<Record> pending_, unsure_;
};

// Compares `n` bytes of `a` from `a_at` with `b` from `b_at`; true when equal.
bool same_bytes(plat::File& a, long long a_at, plat::File& b, long long b_at, long long n) {
  std::vector<char> x(plat::kBlock), y(plat::kBlock);
  while (n > 0) {
    const size_t want = static_cast<size_t>(std::min<long long>(n, plat::kBlock));
    if (!a.seek(static_cast<long>(a_at)) || !b.seek(static_cast<long>(b_at))) return false;
    if (a.read(x.data(), want) != want || b.read(y.data(), want) != want) return false;
    if (std::memcmp(x.data(), y.data(), want) != 0) return false;
    a_at += static_cast<long long>(want);
    b_at += static_cast<long long>(want);
    n -= static_cast<long long>(want);
  }
  return true;
}

// How much of our text the file already holds at `before`: all of it, a
// leading part (the rest was cut or never written), or -1 when what is
// there is not ours.
long long ours_in_place(const std::string& target, long long before, const Commit::Change& c,
                        plat::File& staged) {
  const long long size = plat::file_size(target);
  if (size < before) return -1;
  const long long len = c.by_file ? c.len : static_cast<long long>(c.text.size());
  const long long have = std::min(size - before, len);
  if (have == 0) return 0;
  plat::File f;
  if (!f.open(target, "rb")) return -1;
  if (c.by_file) return same_bytes(f, before, staged, c.src_from, have) ? have : -1;
  std::string there(static_cast<size_t>(have), '\0');
  if (!f.seek(static_cast<long>(before)) || f.read(there.data(), there.size()) != there.size())
    return -1;
  return there.compare(0, there.size(), c.text, 0, there.size()) == 0 ? have : -1;
}

// Appends the text onto `target`, verified against what is there (rule 5).
// With `taken`, a text of which nothing is in place was taken by the host
// (see `taken_before_restart`) and is not sent again.
// With `source_goes`, the record removes the station file a range comes from.
bool carry_out_append(Run& run, const std::string& dir, const Commit::Change& c, bool again,
                      bool sync, bool taken = false, bool source_goes = false) {
  const std::string target = in_dir(dir, c.name);
  const std::string staged_path = in_dir(dir, c.staged);
  if (c.by_file && !plat::exists(staged_path)) {
    // A staged text goes only once its record is done, or when it was
    // renamed into place: there is nothing left to do.
    return true;
  }
  if (c.range) {
    // The station file a range comes from is removed or replaced by the
    // same record, after the range is in place: gone or another file, it
    // was.
    auto src = plat::file_id(staged_path);
    if (!src || src->ino != c.src_ino) return true;
    const bool whole = c.src_from == 0 && c.len == src->size;
    if (whole && source_goes && c.ino == 0 && !plat::exists(target)) {
      if (plat::rename_file(staged_path, target)) return true;
      run.trace("Can't rename %s to %s\n", c.staged.c_str(), target.c_str());
      return false;
    }
  } else if (c.by_file && c.ino == 0 && !plat::exists(target)) {
    // A big text for a file that is not there becomes the file: written
    // and synced once, not copied and synced again.
    if (plat::rename_file(staged_path, target)) return true;
    run.trace("Can't rename %s to %s\n", c.staged.c_str(), target.c_str());
    return false;
  }
  plat::File in;
  if (c.by_file && !in.open(staged_path, "rb")) {
    run.trace("Can't open %s\n", staged_path.c_str());
    return false;
  }
  const long long len = c.by_file ? c.len : static_cast<long long>(c.text.size());
  long long from = 0;  // what of our text is already in place
  auto now = plat::file_id(target);
  const bool same_file = now && (c.ino == 0 || now->ino == c.ino);
  if (same_file) from = ours_in_place(target, c.ino == 0 ? 0 : c.size, c, in);
  if (taken && from <= 0) {
    run.trace("%s was taken by the host before the restart: not sent again\n", target.c_str());
    return true;
  }
  if (same_file) {
    // The file as the record found it (or the one a first attempt made).
    if (from < 0) {
      from = 0;
      run.trace("%s changed since: adding the text at its end\n", target.c_str());
    } else if (again && from == len) {
      return true;
    } else if (again) {
      run.trace("Adding %lld bytes to %s\n", len - from, target.c_str());
    }
  } else if (again) {
    run.trace("%s was taken by the host: adding the text to what is there\n", target.c_str());
  }
  if (from == len) return true;
  plat::File out;
  if (!out.open(target, "ab")) {
    run.trace("Can't open %s\n", target.c_str());
    return false;
  }
  bool ok = c.by_file ? plat::copy_range(in, c.src_from + from, len - from, out) == len - from
                      : out.write(std::string_view(c.text).substr(static_cast<size_t>(from)));
  ok = ok && (!sync || out.sync());
  ok = out.close() && ok;
  if (!ok) run.trace("Can't write %s\n", target.c_str());
  return ok;
}

bool removes(const std::vector<Commit::Change>& changes, const std::string& name) {
  return std::any_of(changes.begin(), changes.end(), [&](const Commit::Change& c) {
    return c.kind == Commit::kRemove && equal_nocase(c.name, name);
  });
}

// Rule 5: carries out a whole record, stopping at the first failure. Without
// `sync`, a record of small appends only leaves its texts to the kernel
// (rule 6).
bool carry_out(Run& run, const std::string& dir, const std::vector<Commit::Change>& changes,
               bool again, bool sync = true, unsigned taken = 0) {
  for (const Commit::Change& c : changes) {
    const std::string target = in_dir(dir, c.name);
    switch (c.kind) {
      case Commit::kAppend:
        if (!carry_out_append(run, dir, c, again, sync, (taken & target_bit(c.name)) != 0,
                              c.range && removes(changes, c.staged)))
          return false;
        break;
      case Commit::kReplace:
        // A staged replacement that is gone was renamed by an earlier attempt.
        if (plat::exists(in_dir(dir, c.staged)) &&
            !plat::rename_file(in_dir(dir, c.staged), target)) {
          run.trace("Can't rename %s to %s\n", c.staged.c_str(), target.c_str());
          return false;
        }
        break;
      case Commit::kRemove:
        if (plat::exists(target) && !plat::remove_file(target)) {
          run.trace("Can't delete %s\n", target.c_str());
          return false;
        }
        break;
    }
  }
  // Names changed (a rename, a removal, a file appended to that was not
  // there) are certain only once the directory is synced; text appended to
  // a file that was there is certain with the file's own sync.
  const bool names_changed = std::any_of(changes.begin(), changes.end(), [](const auto& c) {
    return c.kind != Commit::kAppend || c.ino == 0;
  });
  if (sync && names_changed && !plat::sync_dir(dir)) {
    run.trace("Can't sync %s\n", dir.c_str());
    return false;
  }
  return true;
}

// Rule 6: the staged texts of a done record go.
void remove_staged_texts(const std::string& dir, const std::vector<Commit::Change>& changes) {
  for (const Commit::Change& c : changes)
    if (c.kind == Commit::kAppend && c.by_file && !c.range)
      plat::remove_file(in_dir(dir, c.staged));
}

// Rule 6: a record whose every change is a small text appended to mail.in
// may leave its texts to the kernel, since the record itself holds them
// whole. (The queue is not one: a text of it sent again after a restart
// would no longer agree with its counter.)
bool only_small_appends(const std::vector<Commit::Change>& changes) {
  return std::all_of(changes.begin(), changes.end(), [](const auto& c) {
    return c.kind == Commit::kAppend && !c.by_file && equal_nocase(c.name, "mail.in");
  });
}

// In a window's mask beside the files: an append made a file, so the
// directory is synced too when the window closes.
constexpr unsigned kNamesBit = 1u << 31;

// The files a record of appends is about to append to, and whether it makes
// one of them (taken just before it is carried out: the host may have taken
// a file since the record was written).
unsigned targets_of(const std::string& dir, const std::vector<Commit::Change>& changes) {
  unsigned mask = 0;
  for (const Commit::Change& c : changes) {
    mask |= target_bit(c.name);
    if (!plat::exists(in_dir(dir, c.name))) mask |= kNamesBit;
  }
  return mask;
}

// The files a record appends to (its carrying out syncs them).
unsigned appended_to(const std::vector<Commit::Change>& changes) {
  unsigned mask = 0;
  for (const Commit::Change& c : changes)
    if (c.kind == Commit::kAppend) mask |= target_bit(c.name);
  return mask;
}

// Syncs the station files of a window, and their names when an append made
// one: then its records need no checking again.
bool sync_window(Run& run, const std::string& dir, unsigned mask) {
  for (size_t i = 0; i < std::size(kTargets); ++i) {
    const std::string path = in_dir(dir, kTargets[i]);
    if ((mask & (1u << i)) && plat::exists(path) && !sync_file(path)) {
      run.trace("Can't sync %s\n", path.c_str());
      return false;
    }
  }
  if (!(mask & kNamesBit) || plat::sync_dir(dir)) return true;
  run.trace("Can't sync %s\n", dir.c_str());
  return false;
}

// The intent file of an earlier version: one intent, whole or torn.
std::optional<std::vector<Commit::Change>> parse_old_intent(const std::string& text) {
  const size_t head = sizeof kOldHeader - 1;
  if (text.compare(0, head, kOldHeader) != 0) return std::nullopt;
  std::vector<Commit::Change> changes;
  if (parse_changes(text, 0, head, changes) != text.size()) return std::nullopt;
  return changes;
}

void remove_tree(const std::string& dir) {
  for (const std::string& d : plat::list_dirs(dir)) remove_tree(in_dir(dir, d));
  for (const std::string& f : plat::list_files(dir)) plat::remove_file(in_dir(dir, f));
  // Dot-files are not listed; a 7plus does not make them, and a directory
  // that cannot go is only left behind, never reused.
  plat::remove_dir(dir);
}

}  // namespace

Commit::Commit(std::string dir, std::string tag)
    : dir_(std::move(dir)), tag_(std::move(tag)), failures_at_start_(plat::File::failures()) {}

Commit::~Commit() { discard(); }

bool Commit::is_own_name(const std::string& name) {
  return equal_nocase(name, kIntent) || equal_nocase(name, kLock) ||
         starts_nocase(name, kStagePrefix) || starts_nocase(name, kWorkPrefix);
}

Commit::Change* Commit::find(const std::string& name) {
  for (Change& c : changes_)
    if (equal_nocase(c.name, name)) return &c;
  return nullptr;
}

const Commit::Change* Commit::find(const std::string& name) const {
  return const_cast<Commit*>(this)->find(name);
}

std::string Commit::fresh_name(const std::string& name) {
  return strprintf("%s%s-%d.%s", kStagePrefix, tag_.c_str(), ++seq_, name.c_str());
}

bool Commit::append_range(const std::string& name, const std::string& source, long long from,
                          long long len) {
  if (len <= 0 || find(name) || find(source) || !is_target(name) || !is_target(source))
    return false;
  Change c{kAppend, name, source, 0, 0, {}};
  c.by_file = c.range = true;
  c.len = len;
  c.src_from = from;
  changes_.push_back(std::move(c));
  return true;
}

std::string Commit::append_path(const std::string& name) {
  Change* c = find(name);
  if (c && c->range) {
    // More text after a range: the range is copied into a staged text
    // now, and the text goes behind it. A failed copy counts as a failed
    // write of the run.
    const std::string staged = fresh_name(name);
    plat::File in, out;
    const bool copied = in.open(in_dir(dir_, c->staged), "rb") &&
                        out.open(in_dir(dir_, staged), "wb") &&
                        plat::copy_range(in, c->src_from, c->len, out) == c->len;
    // Parts counted as sent must reach mail.in: a range not copied stops
    // the run from publishing anything.
    copy_failed_ = (!out.close() || !copied) || copy_failed_;
    *c = Change{kAppend, name, staged, 0, 0, {}};
  }
  if (!c) {
    changes_.push_back({kAppend, name, fresh_name(name), 0, 0, {}});
    c = &changes_.back();
  } else if (c->kind == kRemove) {
    // Text for a file that is to go starts it anew.
    c->kind = kReplace;
    c->staged = fresh_name(name);
    plat::File f;
    f.open(in_dir(dir_, c->staged), "wb");
  }
  // A pending replacement takes the text itself.
  return in_dir(dir_, c->staged);
}

std::string Commit::read_path(const std::string& name) const {
  const Change* c = find(name);
  if (c && c->kind == kReplace) return in_dir(dir_, c->staged);
  return in_dir(dir_, name);
}

std::string Commit::begin_replace(const std::string& name) {
  std::string fresh = fresh_name(name);
  open_replacements_.push_back(fresh);
  return in_dir(dir_, fresh);
}

void Commit::end_replace(const std::string& name, bool ok) {
  // The latest replacement begun for the name is the one ended.
  auto it = std::find_if(open_replacements_.rbegin(), open_replacements_.rend(),
                         [&](const std::string& s) {
                           std::string tail = "." + name;
                           return s.size() > tail.size() &&
                                  equal_nocase(std::string_view(s).substr(s.size() - tail.size()),
                                               tail);
                         });
  if (it == open_replacements_.rend()) return;
  std::string fresh = *it;
  open_replacements_.erase(std::next(it).base());
  if (!ok) {
    plat::remove_file(in_dir(dir_, fresh));
    return;
  }
  Change* c = find(name);
  if (!c) {
    changes_.push_back({kReplace, name, fresh, 0, 0, {}});
    return;
  }
  if (c->kind != kRemove && !c->range) plat::remove_file(in_dir(dir_, c->staged));
  c->kind = kReplace;
  c->range = c->by_file = false;
  c->staged = fresh;
}

void Commit::remove(const std::string& name) {
  Change* c = find(name);
  if (!c) {
    // Removing what is not there changes nothing and needs no commit.
    if (plat::exists(in_dir(dir_, name))) changes_.push_back({kRemove, name, "", 0, 0, {}});
    return;
  }
  if (c->kind != kRemove && !c->range) plat::remove_file(in_dir(dir_, c->staged));
  c->kind = kRemove;
  c->range = c->by_file = false;
  c->staged.clear();
}

void Commit::discard() {
  for (const Change& c : changes_)
    if (c.kind != kRemove && !c.range) plat::remove_file(in_dir(dir_, c.staged));
  for (const std::string& s : open_replacements_) plat::remove_file(in_dir(dir_, s));
  changes_.clear();
  open_replacements_.clear();
}


namespace {

// Reads a small file whole, in binary; nullopt when it cannot be read.
std::optional<std::string> read_small(const std::string& path) {
  plat::File f;
  if (!f.open(path, "rb")) return std::nullopt;
  std::string out;
  char buf[16384];
  while (size_t got = f.read(buf, sizeof buf)) out.append(buf, got);
  if (f.error()) return std::nullopt;
  return out;
}

// The intent file of an earlier version, when it holds an intent.
bool old_intent_waiting(const std::string& path) {
  plat::File f;
  char head[sizeof kOldHeader - 1];
  return f.open(path, "rb") && f.read(head, sizeof head) == sizeof head &&
         std::memcmp(head, kOldHeader, sizeof head) == 0;
}

}  // namespace

bool Commit::publish(Run& run) {
  for (const std::string& s : open_replacements_) plat::remove_file(in_dir(dir_, s));
  open_replacements_.clear();
  if (plat::File::failures() != failures_at_start_ || copy_failed_) {
    run.trace("Nothing sent and nothing changed: a write failed in this run\n");
    discard();
    return false;
  }
  // Text that was never written changes nothing.
  std::vector<Change> todo;
  for (const Change& c : changes_) {
    if (c.kind == kAppend && !c.range && plat::file_size(in_dir(dir_, c.staged)) <= 0) {
      plat::remove_file(in_dir(dir_, c.staged));
      continue;
    }
    todo.push_back(c);
  }
  changes_.clear();
  if (todo.empty()) return true;
  changes_ = todo;

  const std::string intent = in_dir(dir_, kIntent);
  bool staged = true, names_staged = false;
  long long inline_bytes = 0;
  for (Change& c : changes_) {
    if (c.kind == kRemove) continue;
    const std::string path = in_dir(dir_, c.staged);
    if (c.kind == kAppend) {
      auto id = plat::file_id(in_dir(dir_, c.name));
      c.size = id ? id->size : 0;
      c.ino = id ? id->ino : 0;
      if (c.range) {
        // The bytes lie in a station file an earlier run committed. It is
        // synced before the record names it, which knows it by its inode;
        // nobody changes it before the record is done.
        auto src = plat::file_id(path);
        if (!src || src->size < c.src_from + c.len || !sync_file(path)) {
          run.trace("Can't read %s\n", path.c_str());
          staged = false;
          break;
        }
        c.src_ino = src->ino;
        continue;
      }
      const long long len = plat::file_size(path);
      if (len <= kInlineMax - inline_bytes) {
        // A small text travels in the record: one file to sync, not two.
        inline_bytes += len;
        std::optional<std::string> text = read_small(path);
        if (!text) {
          run.trace("Can't read %s\n", path.c_str());
          staged = false;
          break;
        }
        c.text = std::move(*text);
        continue;
      }
      // A big text stays where it is: memory stays small whatever the size,
      // and it is copied by the kernel when the record is carried out. Its
      // size in the record is enough to know it: the file is ours, whole on
      // disk before the record names it, and nobody writes it after.
      c.by_file = true;
      c.len = len;
    }
    names_staged = true;
    if (!sync_file(path)) {
      run.trace("Can't write %s\n", path.c_str());
      staged = false;
      break;
    }
  }
  // A staged file the record names must still be there after a power cut.
  if (staged && names_staged && !plat::sync_dir(dir_)) {
    run.trace("Can't sync %s\n", dir_.c_str());
    staged = false;
  }
  Log log(dir_);
  if (staged && !log.open()) {
    // One of an earlier version that still holds an intent is never written
    // over: it belongs to a run whose repair failed.
    if (old_intent_waiting(intent)) {
      run.trace("%s holds changes of a run that stopped, not yet finished\n", intent.c_str());
      staged = false;
    } else {
      staged = log.create(run, dir_);
    }
  } else if (staged && (!log.pending().empty() || !log.unsure().empty())) {
    // Not behind records not finished, nor behind texts of before a restart
    // that repair could not check yet: closing the window would drop them.
    run.trace("%s holds changes of a run that stopped, not yet finished\n", intent.c_str());
    staged = false;
  }
  // Texts left unsynced wait in a window that is closed before it grows
  // old, before a record that changes names, and before the log starts over.
  const bool defer = staged && only_small_appends(changes_) && log.may_defer(changes_);
  // A record that syncs closes the window behind it: its own syncs cover
  // the files it appends to. Before a log that starts over, the window is
  // closed first, since its records are about to be overwritten.
  bool close_after = false;
  if (staged && !defer && log.has_window()) {
    close_after = log.fits(changes_);
    if (!close_after) {
      staged = sync_window(run, dir_, log.window_mask());
      if (staged) log.close_window();
    }
  }
  if (staged) {
    bool blotted = true;
    if (!log.write(changes_, blotted)) {
      run.trace("Can't write %s\n", intent.c_str());
      if (!blotted) {
        // The record may be whole: its staged files stay, for the next run
        // to finish it, or to drop it whole when it is torn.
        changes_.clear();
        run.trace("Nothing sent yet: the next run finishes or drops the changes\n");
        return false;
      }
      staged = false;
    }
  }
  if (!staged) {
    run.trace("Nothing sent and nothing changed\n");
    discard();
    return false;
  }

  // The commit point is passed: from here on the next run finishes the job.
  // The small texts are in the record now.
  std::vector<Change> done = std::move(changes_);
  changes_.clear();
  for (const Change& c : done)
    if (c.kind == kAppend && !c.by_file) plat::remove_file(in_dir(dir_, c.staged));
  const unsigned targets = targets_of(dir_, done);
  if (!carry_out(run, dir_, done, false, !defer)) {
    run.trace("Changes stopped half-way; the next run finishes them\n");
    return false;
  }
  // Should that sync fail, the window stays open, and this run's changes
  // are done all the same.
  if (close_after && sync_window(run, dir_, log.window_mask() & ~appended_to(done)))
    log.close_window();
  log.done(log.written(), defer, targets);
  remove_staged_texts(dir_, done);
  return true;
}

void Commit::repair(Run& run) {
  const std::string dir = run.cfg.zeb;
  const std::string intent = in_dir(dir, kIntent);
  // Each repair says what it found; the trace is opened only when there is
  // something to say.
  auto say = [&](const std::string& line) {
    run.open_trace();
    run.trace_raw(line);
  };
  Log log(dir);
  if (log.open()) {
    if (!log.unsure().empty()) {
      // What the window's runs appended was never synced, and the machine
      // restarted since: each text is checked against what the file holds,
      // and whatever is not there goes again, unless the file shows that
      // the host took it before the restart.
      say(strprintf("The machine restarted: checking that what %zu run(s) sent is in place (%s)\n",
                    log.unsure().size(), intent.c_str()));
      const unsigned taken = log.taken_before_restart();
      for (const Record& r : log.unsure()) {
        if (!carry_out(run, dir, r.changes, true, true, taken)) {
          say("Can't finish them; tried again by the next run\n");
          return;
        }
      }
      log.note_window_closed();
    } else if (log.has_window() && !log.window_may_grow()) {
      // A window grown old is closed before this run adds to it.
      if (sync_window(run, dir, log.window_mask())) log.note_window_closed();
    }
    if (!log.pending().empty())
      say(strprintf("Finishing the changes of a run that stopped (%s)\n", intent.c_str()));
    for (const Record& r : log.pending()) {
      if (!carry_out(run, dir, r.changes, true)) {
        // Its staged files stay for the next attempt.
        say("Can't finish them; tried again by the next run\n");
        return;
      }
      log.done(r.size);
      remove_staged_texts(dir, r.changes);
    }
  } else if (plat::file_size(intent) > 0 && old_intent_waiting(intent)) {
    // No log yet, but the intent file of an earlier version, holding one
    // intent. (With none at all, the first run that publishes makes the log.)
    {
      std::optional<std::string> text = read_small(intent);
      std::optional<std::vector<Change>> changes;
      if (text) changes = parse_old_intent(*text);
      if (changes) {
        say(strprintf("Finishing the changes of a run that stopped (%s)\n", intent.c_str()));
        if (!carry_out(run, dir, *changes, true)) {
          say("Can't finish them; tried again by the next run\n");
          return;
        }
        remove_staged_texts(dir, *changes);
      } else {
        say(strprintf("Dropped the unfinished changes of a run that stopped (%s)\n",
                      intent.c_str()));
      }
    }
    if (!log.create(run, dir)) {
      say(strprintf("Can't create %s\n", intent.c_str()));
      return;
    }
  }
  for (const std::string& name : plat::list_files(dir)) {
    const bool old_staging = equal_nocase(name, "request.new") || equal_nocase(name, "mail.7n") ||
                             equal_nocase(name, "7presu");
    if (!old_staging && !is_staged_name(name)) continue;
    if (plat::remove_file(in_dir(dir, name)))
      say(strprintf("Removed %s left by a run that stopped\n", in_dir(dir, name).c_str()));
  }
  for (const std::string& name : plat::list_dirs(dir)) {
    if (!starts_nocase(name, kWorkPrefix)) continue;
    remove_tree(in_dir(dir, name));
    say(strprintf("Removed %s left by a run that stopped\n", in_dir(dir, name).c_str()));
  }
  // The directory a decoder ran in lies in the capture directory; it holds
  // only second names of capture files and what the decoder made.
  const std::string& capture = run.cfg.zeb_capture;
  if (capture.empty()) return;
  for (const std::string& name : plat::list_dirs(capture)) {
    if (!starts_nocase(name, std::string(kWorkDirPrefix).c_str())) continue;
    remove_tree(in_dir(capture, name));
    say(strprintf("Removed %s left by a run that stopped\n", in_dir(capture, name).c_str()));
  }
}

void Commit::set_machine(const std::string& boot_id, long long time, long long booted) {
  fake_boot = boot_id;
  fake_now = static_cast<std::time_t>(time);
  fake_booted_at = booted;
}

bool Commit::pending(const std::string& dir) {
  Log log(dir);
  if (log.open(false)) return !log.pending().empty();
  const std::string intent = in_dir(dir, kIntent);
  return plat::file_size(intent) > 0 && old_intent_waiting(intent);
}

std::string append_target(Run& run, const std::string& name) {
  return run.commit ? run.commit->append_path(name) : run.in_zeb(name);
}

bool append_station_range(Run& run, const std::string& name, const std::string& source,
                          long long from, long long len) {
  return run.commit && run.commit->append_range(name, source, from, len);
}

std::string read_source(const Run& run, const std::string& name) {
  return run.commit ? run.commit->read_path(name) : run.in_zeb(name);
}

namespace {

// Replacements begun without a commit, by name; a step may begin one while
// another is open (the book stays open while files are sent and counted).
std::vector<std::pair<std::string, std::string>> direct_open;
int direct_seq = 0;

}  // namespace

std::string begin_replace(Run& run, const std::string& name) {
  if (run.commit) return run.commit->begin_replace(name);
  std::string fresh = run.in_zeb(strprintf("%s%ld-d%d.%s", kStagePrefix,
                                           static_cast<long>(::getpid()), ++direct_seq,
                                           name.c_str()));
  direct_open.emplace_back(name, fresh);
  return fresh;
}

bool end_replace(Run& run, const std::string& name, bool ok) {
  if (run.commit) {
    run.commit->end_replace(name, ok);
    return ok;
  }
  auto it = std::find_if(direct_open.rbegin(), direct_open.rend(),
                         [&](const auto& p) { return equal_nocase(p.first, name); });
  if (it == direct_open.rend()) return false;
  const std::string fresh = it->second;
  direct_open.erase(std::next(it).base());
  // A replacement is on disk before it takes the old file's place.
  if (ok && sync_file(fresh) && plat::rename_file(fresh, run.in_zeb(name))) {
    plat::sync_dir(run.cfg.zeb);
    return true;
  }
  plat::remove_file(fresh);
  return false;
}

void remove_station_file(Run& run, const std::string& name) {
  if (run.commit)
    run.commit->remove(name);
  else
    plat::remove_file(run.in_zeb(name));
}

std::string work_dir_name() {
  return strprintf("%s%ld", kWorkPrefix, static_cast<long>(::getpid()));
}
