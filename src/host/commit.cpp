// How a run changes the station without tearing it.
//
// Rules (they hold at every instant, whatever kills the run or fails):
//  1. One run at a time: a message run or UPDATE holds the station lock
//     ("zeb-7.lck" in the host directory) from before its repair to its
//     end. Only a run holding it touches the files below.
//  2. Before the commit point nothing the host or a later run reads has
//     changed: the run writes only its own staged files, named
//     "zeb7-<pid>-<n>.<name>" beside their targets.
//  3. The commit point is the intent file "zeb-7.jnl" being whole on disk:
//     every staged file it names, then the intent itself, then the host
//     directory have been synced. Small appended texts (64 KB in all) travel
//     inside the intent; a bigger one stays in its staged file, which the
//     intent names with its size. A whole intent ends with a line carrying a
//     checksum of everything above it. Memory does not grow with the size of
//     what a run appends.
//  4. After the commit point the run only carries out the intent: cut each
//     appended file back to its size before (when it is still the same
//     file and no shorter), append the text (a staged one copied by the
//     kernel), sync; rename each staged replacement over its target; remove
//     what goes; sync the directory. Each step can be repeated, so the
//     intent can be carried out again from its first step whenever it is
//     found.
//  5. The intent is emptied after every step of it is done and synced.
//     While it holds them the staged files it names are kept; they go
//     after it is emptied. The empty file stays, so that the next intent
//     needs no directory sync.
//  6. The next run repairs first (under the lock): a whole intent is
//     carried out again; a torn one is removed (nothing was published);
//     then staged files, old staging names ("request.new", "mail.7n"),
//     "7presu" and the 7plus work directories left by any run are removed.
//     We finish rather than undo, since the staged files are whole.
//  7. A run in which any write, sync or close of a file it writes failed
//     publishes nothing and says so in its trace: what it would send may be
//     cut, and what it would count may not have been sent.
//  8. An appended file that has become shorter or another file than the
//     intent recorded was taken by the host after the run stopped; the
//     text goes onto what is there now, never over it, so a message may
//     reach the host twice but is never lost or cut by us.
//
// Trust: the intent file is ours, but the host directory may also be where
// captures from the air land. Its names are checked (plain names, a staged
// name of ours, a target among the station files) before anything is done
// with them, and a file whose checksum fails is only removed.
#include "host/commit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/run.h"
#include "host/format.h"
#include "host/text.h"
#include "platform/copy_range.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/workdir.h"

namespace {

constexpr const char kIntent[] = "zeb-7.jnl";
constexpr const char kLock[] = "zeb-7.lck";
constexpr const char kStagePrefix[] = "zeb7-";
constexpr const char kWorkPrefix[] = "zeb_7ps.";
constexpr const char kHeader[] = "ZEB-7 intent 1\n";
// Appended text up to this much in all travels inside the intent; more
// stays in its staged file.
constexpr long long kInlineMax = 64 * 1024;

// The station files a commit may change; no intent names any other.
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

std::string in_dir(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

// Reads a whole file in binary; nullopt when it cannot be opened.
std::optional<std::string> slurp(const std::string& path) {
  plat::File f;
  if (!f.open(path, "rb")) return std::nullopt;
  std::string out;
  char buf[65536];
  while (size_t got = f.read(buf, sizeof buf)) out.append(buf, got);
  if (f.error()) return std::nullopt;
  return out;
}

// Opens the file for reading only to sync it: a staged file must be on disk
// before the intent that names it.
bool sync_file(const std::string& path) {
  plat::File f;
  return f.open(path, "rb") && f.sync();
}

// The intent: a header line, one line per change, the text of each append
// right after its line (its length given there), and the checksum line.
std::string format_intent(const std::vector<Commit::Change>& changes) {
  std::string body = kHeader;
  for (const Commit::Change& c : changes) {
    switch (c.kind) {
      case Commit::kAppend:
        if (c.by_file) {
          // A big text stays in its staged file, on disk before the intent.
          body += strprintf("append %s %lld %llu %lld %s\n", c.name.c_str(), c.size, c.ino,
                            c.len, c.staged.c_str());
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
  return body + strprintf("end %016llx\n", static_cast<unsigned long long>(checksum(body)));
}

// Parses a whole intent; nullopt when it is torn, damaged or names anything
// that is not ours.
std::optional<std::vector<Commit::Change>> parse_intent(const std::string& text) {
  constexpr size_t kEndLine = 21;  // "end " + 16 hex digits + "\n"
  const size_t head = sizeof kHeader - 1;
  if (text.size() < head + kEndLine || text.compare(0, head, kHeader) != 0) return std::nullopt;
  const std::string body = text.substr(0, text.size() - kEndLine);
  if (text.substr(body.size()) !=
      strprintf("end %016llx\n", static_cast<unsigned long long>(checksum(body))))
    return std::nullopt;
  std::vector<Commit::Change> changes;
  size_t at = head;
  while (at < body.size()) {
    size_t nl = body.find('\n', at);
    if (nl == std::string::npos) return std::nullopt;
    std::string line = body.substr(at, nl - at);
    at = nl + 1;
    char kind[16], name[256], staged[256];
    long long size = 0;
    unsigned long long ino = 0;
    size_t len = 0;
    long long flen = 0;
    Commit::Change c;
    if (std::sscanf(line.c_str(), "append %255s %lld %llu %lld %255s", name, &size, &ino, &flen,
                    staged) == 5) {
      c = {Commit::kAppend, name, staged, size, ino, ""};
      c.by_file = true;
      c.len = flen;
      if (!is_staged_name(c.staged) || flen < 0) return std::nullopt;
    } else if (std::sscanf(line.c_str(), "append %255s %lld %llu %zu", name, &size, &ino, &len) ==
               4) {
      if (len > body.size() - at || body.size() - at - len < 1 || body[at + len] != '\n')
        return std::nullopt;
      c = {Commit::kAppend, name, "", size, ino, body.substr(at, len)};
      at += len + 1;
    } else if (std::sscanf(line.c_str(), "replace %255s %255s", name, staged) == 2) {
      c = {Commit::kReplace, name, staged, 0, 0, ""};
    } else if (std::sscanf(line.c_str(), "%15s %255s", kind, name) == 2 &&
               std::string(kind) == "remove") {
      c = {Commit::kRemove, name, "", 0, 0, ""};
    } else {
      return std::nullopt;
    }
    if (!is_target(c.name) || c.size < 0 ||
        (c.kind == Commit::kReplace && !is_staged_name(c.staged)))
      return std::nullopt;
    changes.push_back(c);
  }
  return changes;
}

// Appends the intent's text onto `target`, first cutting back what an earlier
// attempt left (rule 8 for a file that is not as recorded).
bool carry_out_append(Run& run, const std::string& dir, const Commit::Change& c, bool again) {
  const std::string target = in_dir(dir, c.name);
  const std::string staged = in_dir(dir, c.staged);
  if (c.by_file && !plat::exists(staged)) {
    // Staged files named by an intent stay until it is done: one that is
    // gone was renamed onto its target by an earlier attempt, or taken by
    // someone else, and then there is nothing left to send.
    if (c.ino != 0) run.trace("%s is gone: its text is not sent\n", staged.c_str());
    return true;
  }
  if (c.by_file && c.ino == 0 && !plat::exists(target)) {
    // A big text for a file that is not there becomes the file: written
    // and synced once, not copied and synced again.
    if (plat::rename_file(staged, target)) return true;
    run.trace("Can't rename %s to %s\n", c.staged.c_str(), target.c_str());
    return false;
  }
  if (auto now = plat::file_id(target)) {
    const bool ours = c.ino == 0 || (now->ino == c.ino && now->size >= c.size);
    const long long keep = c.ino == 0 ? 0 : c.size;
    if (ours && now->size > keep) {
      if (!plat::truncate_file(target, keep)) {
        run.trace("Can't cut %s back to %lld bytes\n", target.c_str(), keep);
        return false;
      }
      if (again) run.trace("Cut %s back to %lld bytes\n", target.c_str(), keep);
    } else if (!ours && again) {
      run.trace("%s was taken by the host: adding to what is there\n", target.c_str());
    }
  }
  plat::File in;
  if (c.by_file && !in.open(staged, "rb")) {
    run.trace("Can't open %s\n", staged.c_str());
    return false;
  }
  plat::File out;
  if (!out.open(target, "ab")) {
    run.trace("Can't open %s\n", target.c_str());
    return false;
  }
  bool ok = c.by_file ? plat::copy_range(in, 0, c.len, out) == c.len : out.write(c.text);
  ok = ok && out.sync();
  ok = out.close() && ok;
  if (!ok) run.trace("Can't write %s\n", target.c_str());
  return ok;
}

// Rule 4: carries out a whole intent, stopping at the first failure.
bool carry_out(Run& run, const std::string& dir, const std::vector<Commit::Change>& changes,
               bool again) {
  for (const Commit::Change& c : changes) {
    const std::string target = in_dir(dir, c.name);
    switch (c.kind) {
      case Commit::kAppend:
        if (!carry_out_append(run, dir, c, again)) return false;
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
  if (names_changed && !plat::sync_dir(dir)) {
    run.trace("Can't sync %s\n", dir.c_str());
    return false;
  }
  // Rule 5: the intent is emptied last. Should that be lost in a power cut,
  // the next run carries the intent out once more, to the same result.
  if (!plat::truncate_file(in_dir(dir, kIntent), 0)) {
    run.trace("Can't empty %s\n", in_dir(dir, kIntent).c_str());
    return false;
  }
  // A big text's staged file was needed until now, for a redo.
  for (const Commit::Change& c : changes)
    if (c.kind == Commit::kAppend && c.by_file) plat::remove_file(in_dir(dir, c.staged));
  return true;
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

std::string Commit::append_path(const std::string& name) {
  Change* c = find(name);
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
  if (c->kind != kRemove) plat::remove_file(in_dir(dir_, c->staged));
  c->kind = kReplace;
  c->staged = fresh;
}

void Commit::remove(const std::string& name) {
  Change* c = find(name);
  if (!c) {
    // Removing what is not there changes nothing and needs no commit.
    if (plat::exists(in_dir(dir_, name))) changes_.push_back({kRemove, name, "", 0, 0, {}});
    return;
  }
  if (c->kind != kRemove) plat::remove_file(in_dir(dir_, c->staged));
  c->kind = kRemove;
  c->staged.clear();
}

void Commit::discard() {
  for (const Change& c : changes_)
    if (c.kind != kRemove) plat::remove_file(in_dir(dir_, c.staged));
  for (const std::string& s : open_replacements_) plat::remove_file(in_dir(dir_, s));
  changes_.clear();
  open_replacements_.clear();
}

bool Commit::publish(Run& run) {
  for (const std::string& s : open_replacements_) plat::remove_file(in_dir(dir_, s));
  open_replacements_.clear();
  if (plat::File::failures() != failures_at_start_) {
    run.trace("Nothing sent and nothing changed: a write failed in this run\n");
    discard();
    return false;
  }
  // Text that was never written changes nothing.
  std::vector<Change> todo;
  for (const Change& c : changes_) {
    if (c.kind == kAppend && plat::file_size(in_dir(dir_, c.staged)) <= 0) {
      plat::remove_file(in_dir(dir_, c.staged));
      continue;
    }
    todo.push_back(c);
  }
  changes_.clear();
  if (todo.empty()) return true;
  changes_ = todo;

  const std::string intent = in_dir(dir_, kIntent);
  bool staged = true;
  long long inline_bytes = 0;
  for (Change& c : changes_) {
    if (c.kind == kRemove) continue;
    if (c.kind == kAppend) {
      auto id = plat::file_id(in_dir(dir_, c.name));
      c.size = id ? id->size : 0;
      c.ino = id ? id->ino : 0;
      const long long len = plat::file_size(in_dir(dir_, c.staged));
      if (len > kInlineMax - inline_bytes) {
        // A big text stays where it is: memory stays small whatever the
        // size, and it is copied by the kernel when the intent is carried
        // out. Its size in the intent is enough to know it: the file is ours,
        // whole on disk before the intent names it, and nobody writes it
        // after.
        c.by_file = true;
        c.len = len;
        if (!sync_file(in_dir(dir_, c.staged))) {
          run.trace("Can't write %s\n", in_dir(dir_, c.staged).c_str());
          staged = false;
          break;
        }
        continue;
      }
      inline_bytes += len;
      // A small text travels in the intent: one file to sync, not two.
      std::optional<std::string> text = slurp(in_dir(dir_, c.staged));
      if (!text) {
        run.trace("Can't read %s\n", in_dir(dir_, c.staged).c_str());
        staged = false;
        break;
      }
      c.text = std::move(*text);
      continue;
    }
    if (!sync_file(in_dir(dir_, c.staged))) {
      run.trace("Can't write %s\n", in_dir(dir_, c.staged).c_str());
      staged = false;
      break;
    }
  }
  if (staged) {
    // The intent file stays between runs, empty, so that writing one costs
    // no sync of the directory (but the first). One that is not empty
    // belongs to a run whose repair failed; it is never written over.
    const long long had = plat::file_size(intent);
    plat::File f;
    staged = had <= 0 && f.open(intent, "wb");
    if (!staged) {
      run.trace("Can't create %s\n", intent.c_str());
    } else {
      staged = f.write(format_intent(changes_)) && f.sync();
      staged = f.close() && staged;
      staged = staged && (had == 0 || plat::sync_dir(dir_));
      if (!staged) {
        run.trace("Can't write %s\n", intent.c_str());
        plat::remove_file(intent);
      }
    }
  }
  if (!staged) {
    run.trace("Nothing sent and nothing changed\n");
    discard();
    return false;
  }

  // The commit point is passed: from here on the next run finishes the job.
  // The staged texts are in the intent now.
  std::vector<Change> done = std::move(changes_);
  changes_.clear();
  for (const Change& c : done)
    if (c.kind == kAppend && !c.by_file) plat::remove_file(in_dir(dir_, c.staged));
  if (!carry_out(run, dir_, done, false)) {
    run.trace("Changes stopped half-way; the next run finishes them\n");
    return false;
  }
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
  if (plat::file_size(intent) > 0) {
    std::optional<std::string> text = slurp(intent);
    std::optional<std::vector<Change>> changes;
    if (text) changes = parse_intent(*text);
    if (changes) {
      say(strprintf("Finishing the changes of a run that stopped (%s)\n", intent.c_str()));
      if (!carry_out(run, dir, *changes, true)) {
        // Its staged files stay for the next attempt.
        say("Can't finish them; tried again by the next run\n");
        return;
      }
    } else if (text) {
      say(strprintf("Dropped the unfinished changes of a run that stopped (%s)\n",
                    intent.c_str()));
      if (!plat::remove_file(intent)) {
        say(strprintf("Can't delete %s\n", intent.c_str()));
        return;
      }
    } else {
      say(strprintf("Can't read %s\n", intent.c_str()));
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

std::string append_target(Run& run, const std::string& name) {
  return run.commit ? run.commit->append_path(name) : run.in_zeb(name);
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
