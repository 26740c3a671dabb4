// One run's changes to the station, published together or not at all: the
// messages it sends (appended to "mail.in" and "mail.7") and the files it
// replaces or removes ("request.lst", "numb.7", "mail.7", "numb.dat",
// "Numb.las"). The rules that make this hold are written at the top of
// commit.cpp.
#pragma once

#include <string>
#include <vector>

struct Run;

class Commit {
 public:
  // `dir` is the host directory as configured; `tag` is unique among the
  // runs that may have left files there (the process id).
  Commit(std::string dir, std::string tag);
  // Whatever was not published is dropped.
  ~Commit();
  Commit(const Commit&) = delete;
  Commit& operator=(const Commit&) = delete;

  // The file to append this run's text for `name` to. Nothing reaches
  // `name` itself before `publish`.
  std::string append_path(const std::string& name);
  // Appends `len` bytes of the station file `source` from offset `from` to
  // `name`, copied from where they lie when the run's changes are
  // published: nothing is staged, and when `name` is not there and the
  // whole of `source` goes to it while `source` goes, `source` becomes it.
  // False when the run already has text for `name`, or changes `source`:
  // the caller then copies the bytes itself. Text the run appends to `name`
  // after this goes behind them.
  bool append_range(const std::string& name, const std::string& source, long long from,
                    long long len);
  // Where `name` is read from in this run: its pending replacement, or the
  // station's file when it has none.
  std::string read_path(const std::string& name) const;
  // A new, empty file to write the whole new content of `name` into. Ended
  // by `end_replace`: with `ok` it becomes the pending replacement (and what
  // `read_path` gives); without, it is dropped and the previous one stays.
  std::string begin_replace(const std::string& name);
  void end_replace(const std::string& name, bool ok);
  // `name` goes at publish time, and any pending replacement with it.
  void remove(const std::string& name);

  // Makes every change of the run visible. True when all of them were
  // published, or there were none. False, traced, when none was (a write
  // failed in this run, or staging failed), or when publishing stopped
  // after the point of no return: the next run's `repair` then finishes it.
  bool publish(Run& run);
  // Drops every change of the run.
  void discard();
  // Lets go of every change without touching the disk (a forked copy).
  void forget() {
    changes_.clear();
    open_replacements_.clear();
  }

  // Run first, under the station lock: finishes or drops what a run that
  // stopped left behind, and traces each thing it repaired.
  static void repair(Run& run);

  // True when the log in `dir` holds changes of a run that stopped, not yet
  // finished (what `repair` would carry out).
  static bool pending(const std::string& dir);

  // For tests: the boot id, the time (seconds) and when the boot began
  // (nanoseconds) by which texts left unsynced are judged (empty and 0:
  // the machine's own).
  static void set_machine(const std::string& boot_id, long long now, long long booted = 0);

  // The intent file, the lock file and the per-run work directories of the
  // host directory: names no message may take there.
  static bool is_own_name(const std::string& name);

  enum Kind { kAppend, kReplace, kRemove };
  struct Change {
    Kind kind;
    std::string name;    // the station file
    std::string staged;  // our file in the host directory (kAppend, kReplace)
    long long size = 0;  // kAppend: the station file's size before, and its
    unsigned long long ino = 0;  // inode (0: there was none)
    std::string text;            // kAppend at publish: what is appended, when small
    bool by_file = false;  // kAppend: the text stays in `staged` (a big one)
    long long len = 0;     // kAppend by file: its length
    // kAppend by file: `staged` is a station file, the text its bytes from
    // `src_from`, while it is the file `src_ino`.
    bool range = false;
    long long src_from = 0;
    unsigned long long src_ino = 0;
  };

 private:
  Change* find(const std::string& name);
  const Change* find(const std::string& name) const;
  std::string fresh_name(const std::string& name);

  std::string dir_, tag_;
  int seq_ = 0;
  unsigned long failures_at_start_;
  bool copy_failed_ = false;  // a range could not be copied into a staged text
  std::vector<Change> changes_;
  std::vector<std::string> open_replacements_;  // begun, not yet ended
};

// The names the run uses for the station file `name`, with or without a
// commit: without one (a test calling one step) changes go straight to the
// station's files, replacements through a temporary file and a rename.
std::string append_target(Run& run, const std::string& name);
// Commit::append_range in a run with a commit; false without one.
bool append_station_range(Run& run, const std::string& name, const std::string& source,
                          long long from, long long len);
std::string read_source(const Run& run, const std::string& name);
std::string begin_replace(Run& run, const std::string& name);
// False when the replacement did not take place (`ok` false, or the rename
// of a run without a commit failed).
bool end_replace(Run& run, const std::string& name, bool ok);
void remove_station_file(Run& run, const std::string& name);

// The per-run directory in which 7plus encodes a requested file.
std::string work_dir_name();
