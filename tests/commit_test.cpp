// A run's changes are published together or not at all: the commit layer on
// its own, then the built zeb-7 failing or stopping at every disk call of a
// run, and runs at the same time, each followed by the station's invariants.
#include "host/commit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <regex>
#include <sstream>

#include "config/run.h"
#include "platform/disk.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "server/request_book.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::file_exists;

namespace {
// The commit's paths are DOS-style, as the station's configuration gives them.
void write_file(const std::string& path, const std::string& text) {
  testutil::write_file(plat::native(path), text);
}
std::string read_file(const std::string& path) { return testutil::read_file(plat::native(path)); }
}  // namespace

namespace {

// The files a run may change, as the host and a later run see them.
constexpr const char* kStateFiles[] = {"mail.in", "mail.7", "numb.7",
                                       "request.lst", "numb.dat", "Numb.las"};

using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& zeb) {
  Snapshot s;
  for (const char* f : kStateFiles) {
    std::string p = plat::native(zeb + "/" + f);
    std::string text = file_exists(p) ? read_file(p) : "(none)";
    // Acknowledgements carry the minute they were made, work lists the
    // station's own path.
    text = std::regex_replace(text, std::regex("received at [^\n]*"), "received at TIME");
    const std::string root = zeb.substr(0, zeb.rfind('/'));
    for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
    s[f] = text;
  }
  return s;
}

// What a stopped or failed run may leave that the next run must clear.
std::vector<std::string> leftovers(const std::string& zeb) {
  std::vector<std::string> left;
  // The intent log stays between runs, with no changes left to finish.
  if (Commit::pending(zeb)) left.push_back("zeb-7.jnl");
  for (const auto& e : fs::directory_iterator(zeb)) {
    std::string n = e.path().filename();
    if (n.rfind("zeb7-", 0) == 0 || n.rfind("zeb_7ps.", 0) == 0 || n == "request.new" ||
        n == "mail.7n" || n == "7presu")
      left.push_back(n);
  }
  return left;
}

std::string dump(const Snapshot& s) {
  std::string out;
  for (const auto& [k, v] : s) out += "--- " + k + "\n" + v + "\n";
  return out;
}

::Run commit_run(const testutil::TempDir& d) {
  Run run;
  run.cfg.zeb = d.path();
  run.cfg.debug = 1;
  return run;
}

std::string trace_of(::Run& run, const testutil::TempDir& d) {
  run.dbg.close();
  return read_file(d / "zeb-7.dbg");
}

}  // namespace

TEST(Commit, NothingIsVisibleBeforePublishAndEverythingAfter) {
  testutil::TempDir d;
  write_file(d / "mail.in", "old message\n/EX\n");
  write_file(d / "request.lst", "old book");
  ::Run run = commit_run(d);
  Commit c(d.path(), "t");
  run.commit = &c;

  plat::File f;
  ASSERT_TRUE(f.open(append_target(run, "mail.in"), "at"));
  f.write("new message\n/EX\n");
  f.close();
  const std::string book = begin_replace(run, "request.lst");
  write_file(book, "new book");
  end_replace(run, "request.lst", true);
  // A replacement begun and given up leaves the pending one.
  write_file(begin_replace(run, "request.lst"), "half a bo");
  end_replace(run, "request.lst", false);
  write_file(d / "numb.dat", "work\n");
  remove_station_file(run, "numb.dat");

  EXPECT_EQ(read_file(d / "mail.in"), "old message\n/EX\n");
  EXPECT_EQ(read_file(d / "request.lst"), "old book");
  EXPECT_EQ(read_file(read_source(run, "request.lst")), "new book");
  run.open_trace();
  EXPECT_TRUE(c.publish(run)) << trace_of(run, d);
  EXPECT_EQ(read_file(d / "mail.in"), "old message\n/EX\nnew message\n/EX\n");
  EXPECT_EQ(read_file(d / "request.lst"), "new book");
  EXPECT_FALSE(file_exists(d / "numb.dat"));
  EXPECT_EQ(leftovers(d.path()), std::vector<std::string>{});
}

TEST(Commit, AFailedWriteInTheRunPublishesNothing) {
  testutil::TempDir d;
  write_file(d / "mail.in", "old\n/EX\n");
  ::Run run = commit_run(d);
  run.open_trace();
  Commit c(d.path(), "t");
  run.commit = &c;
  write_file(append_target(run, "mail.in"), "reply\n/EX\n");
  // A write that fails anywhere in the run, as on a full disk.
  struct FullDisk : plat::RealDisk {
    bool write(std::FILE*, std::string_view) override {
      errno = ENOSPC;
      return false;
    }
  } full;
  plat::set_disk(&full);
  plat::File f;
  ASSERT_TRUE(f.open(d / "capture.bin", "wb"));
  EXPECT_FALSE(f.write("data"));
  plat::set_disk(nullptr);

  EXPECT_FALSE(c.publish(run));
  EXPECT_EQ(read_file(d / "mail.in"), "old\n/EX\n");
  EXPECT_EQ(leftovers(d.path()), std::vector<std::string>{});
  EXPECT_NE(trace_of(run, d).find("Nothing sent and nothing changed: a write failed in this run\n"),
            std::string::npos);
}

// Publishes in a child that stops (as if killed) at its `stop_at`th sync of
// a file (data-only syncs and directory syncs not counted), or with
// `stop_at` 0 at its first write once its record is on disk; the parent's
// copy of the commit then lets go of what the child left.
void publish_stopped(Commit& c, ::Run& run, int stop_at) {
  pid_t pid = ::fork();
  if (pid == 0) {
    struct Stop : plat::RealDisk {
      explicit Stop(int at_sync) : at(at_sync) {}
      bool sync(std::FILE* f) override {
        if (++n == at) ::_exit(0);
        return RealDisk::sync(f);
      }
      bool sync_data(std::FILE* f) override {
        recorded = true;
        return RealDisk::sync_data(f);
      }
      bool write(std::FILE* f, std::string_view s) override {
        if (at == 0 && recorded) ::_exit(0);
        return RealDisk::write(f, s);
      }
      int at, n = 0;
      bool recorded = false;
    } stop(stop_at);
    plat::set_disk(&stop);
    c.publish(run);
    ::_exit(1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_EQ(WEXITSTATUS(st), 0);
  c.forget();
}

TEST(Commit, RepairFinishesAWholeIntentDropsATornOneAndClearsLeftovers) {
  // A whole intent: the appended file was half appended when the run
  // stopped, the replacement not yet renamed.
  struct Case {
    const char* what;
    std::string mail_in_now;  // as the stopped run left it (or the host)
    std::string mail_in_after;
  };
  const std::string old_text = "old\n/EX\n";
  // A small text travels in the intent, a big one (a long listing) in its
  // staged file, synced before the intent.
  std::string big;
  while (big.size() <= 64 * 1024) big += "FILE" + std::to_string(big.size()) + ".ZIP a file\n";
  for (const std::string& add : {std::string("reply\n/EX\n"), big + "/EX\n"}) {
  const bool by_file = add.size() > 64 * 1024;
  const Case cases[] = {
      {"cut tail", old_text + add.substr(0, 3), old_text + add},
      {"nothing appended yet", old_text, old_text + add},
      {"all appended", old_text + add, old_text + add},
      {"taken by the host", "", add},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.what) + (by_file ? " (staged text)" : ""));
    testutil::TempDir d;
    write_file(d / "mail.in", old_text);
    write_file(d / "numb.7", "old counter");
    {
      // Stop the publish at its first step after the commit point.
      ::Run run = commit_run(d);
      Commit c(d.path(), "t");
      run.commit = &c;
      write_file(append_target(run, "mail.in"), add);
      write_file(begin_replace(run, "numb.7"), "new counter");
      end_replace(run, "numb.7", true);
      // Syncs: the staged text when big, the staged counter, the new log,
      // then the append's.
      publish_stopped(c, run, by_file ? 4 : 3);
    }
    ASSERT_TRUE(Commit::pending(d.path()));
    write_file(d / "mail.in", k.mail_in_now);
    write_file(d / "request.new", "stale");
    testutil::make_dirs(d / "zeb_7ps.999");
    write_file(d / "zeb_7ps.999/FRED.P01", "part");

    ::Run run = commit_run(d);
    Commit::repair(run);
    EXPECT_EQ(read_file(d / "mail.in"), k.mail_in_after) << trace_of(run, d);
    EXPECT_EQ(read_file(d / "numb.7"), "new counter");
    EXPECT_EQ(leftovers(d.path()), std::vector<std::string>{});
    std::string trace = trace_of(run, d);
    EXPECT_NE(trace.find("Finishing the changes of a run that stopped"), std::string::npos);
    EXPECT_NE(trace.find("request.new left by a run that stopped\n"), std::string::npos);
    EXPECT_NE(trace.find("zeb_7ps.999 left by a run that stopped\n"), std::string::npos);
  }
  }

  // A torn intent published nothing: it goes, with its staged files, and
  // the station stays as it was.
  testutil::TempDir d;
  write_file(d / "mail.in", old_text);
  write_file(d / "zeb7-1-1.mail.in", "reply\n/EX\n");
  write_file(d / "zeb-7.jnl", "ZEB-7 intent 1\nappend mail.in 8 1 zeb7-1-1.mail.in\nend 00");
  ::Run run = commit_run(d);
  Commit::repair(run);
  EXPECT_EQ(read_file(d / "mail.in"), old_text);
  EXPECT_EQ(leftovers(d.path()), std::vector<std::string>{});
  EXPECT_NE(trace_of(run, d).find("Dropped the unfinished changes of a run that stopped"),
            std::string::npos);
}

// Publishes one run's text for mail.in. With `stop`, the run stops (as if
// killed) once its record is on disk, before the text reaches mail.in.
void publish_text(const testutil::TempDir& d, const std::string& text, bool stop = false) {
  ::Run run = commit_run(d);
  Commit c(d.path(), "t");
  run.commit = &c;
  write_file(append_target(run, "mail.in"), text);
  if (!stop) {
    ASSERT_TRUE(c.publish(run));
    return;
  }
  publish_stopped(c, run, 0);
}

TEST(Commit, RecordsOfSeveralRunsAreVerifiedAgainstWhatTheFileHolds) {
  // Three runs done, a fourth stopped after its record was on disk, before
  // its text reached mail.in. Then, before the next run: nothing; the note
  // of what is done lost in a power cut (every record is carried out
  // again); mail.in emptied by the host; something else appended to it.
  const std::string old_text = "old\n/EX\n", m1 = "one\n/EX\n", m2 = "two\n/EX\n",
                    m3 = "three\n/EX\n", m4 = "four\n/EX\n";
  const std::string done = old_text + m1 + m2 + m3;
  struct Case {
    const char* what;
    bool lose_note;
    std::string mail_in_now;
    std::string mail_in_after;
  };
  const Case cases[] = {
      {"as the run left it", false, done, done + m4},
      {"note lost", true, done, done + m4},
      {"a torn tail of the text", true, done + "fo", done + m4},
      {"emptied by the host", false, "", m4},
      {"appended to by someone else", false, done + "other\n", done + "other\n" + m4},
      {"replaced by the host", false, "new\n", "new\n" + m4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testutil::TempDir d;
    write_file(d / "mail.in", old_text);
    for (const std::string& m : {m1, m2, m3}) publish_text(d, m);
    publish_text(d, m4, true);
    ASSERT_EQ(read_file(d / "mail.in"), done);
    ASSERT_TRUE(Commit::pending(d.path()));
    if (k.lose_note) {
      std::fstream log(plat::native(d / "zeb-7.jnl"), std::ios::in | std::ios::out | std::ios::binary);
      log.seekp(512);
      log.write(std::string(64, '\0').data(), 64);
    }
    if (std::string(k.what) == "replaced by the host") {
      fs::remove(plat::native(d / "mail.in"));
    }
    // In place, as a host empties or fills the file.
    {
      std::fstream f(plat::native(d / "mail.in"),
                     std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
      f << k.mail_in_now;
    }
    ::Run run = commit_run(d);
    Commit::repair(run);
    EXPECT_EQ(read_file(d / "mail.in"), k.mail_in_after) << trace_of(run, d);
    EXPECT_FALSE(Commit::pending(d.path()));
    // And the log goes on from there.
    publish_text(d, "five\n/EX\n");
    EXPECT_EQ(read_file(d / "mail.in"), k.mail_in_after + "five\n/EX\n");
  }
}

// Counts the syncs a run makes: full ones (a file's data and size), of a
// file's data only (the log's records), of a directory.
struct SyncCount : plat::RealDisk {
  int full = 0, data = 0, dir = 0;
  bool sync(std::FILE* f) override { return ++full, RealDisk::sync(f); }
  bool sync_data(std::FILE* f) override { return ++data, RealDisk::sync_data(f); }
  bool sync_dir(const std::string& d) override { return ++dir, RealDisk::sync_dir(d); }
};

// The machine as the commit sees it, put back after each test.
struct Machine {
  Machine(const std::string& boot, long long now) { set(boot, now); }
  ~Machine() { Commit::set_machine("", 0); }
  void set(const std::string& boot, long long now, long long booted = 0) {
    Commit::set_machine(boot, now, booted);
  }
};

// A log with one record done and synced: a new request book.
void make_log(const testutil::TempDir& d) {
  ::Run run = commit_run(d);
  Commit c(d.path(), "t");
  run.commit = &c;
  write_file(begin_replace(run, "request.lst"), "");
  end_replace(run, "request.lst", true);
  ASSERT_TRUE(c.publish(run));
}

TEST(Commit, SmallTextsWaitUnsyncedUntilTheWindowClosesAndARestartChecksThem) {
  // Three runs close together each sync only their record; their texts are
  // left to the kernel. After a restart of the machine the next run checks
  // each text against mail.in and sends again what is not there, unless
  // mail.in shows that the host took it before the restart.
  const std::string old_text = "old\n/EX\n", m1 = "one\n/EX\n", m2 = "two\n/EX\n",
                    m3 = "three\n/EX\n", all = old_text + m1 + m2 + m3;
  // When mail.in as the next run finds it was last changed: before the
  // three runs (their texts were lost, or reached the disk without
  // changing it since), or by the host, before or after the restart.
  enum Changed { kBefore, kHostBefore, kHostAfter };
  struct Case {
    const char* what;
    const char* boot;  // of the next run
    std::string mail_in;  // as the next run finds it, or "(none)"
    Changed changed;
    std::string expect;
    bool restart_traced;
  };
  const Case cases[] = {
      {"same boot", "A", all, kBefore, all, false},
      {"same boot, host took mail.in", "A", "", kHostBefore, "", false},
      {"restart, everything reached the disk", "B", all, kBefore, all, true},
      {"restart, every text lost", "B", old_text, kBefore, all, true},
      {"restart, the last text torn", "B", old_text + m1 + m2 + "th", kBefore, all, true},
      {"restart, host emptied mail.in before it", "B", "", kHostBefore, "", true},
      {"restart, host emptied mail.in after it", "B", "", kHostAfter, m1 + m2 + m3, true},
      {"restart, mail.in gone", "B", "(none)", kHostBefore, m1 + m2 + m3, true},
  };
  const auto ns = [](fs::file_time_type t) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::file_clock::to_sys(t).time_since_epoch())
            .count());
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    testutil::TempDir d;
    Machine m("A", 1000);
    write_file(d / "mail.in", old_text);
    make_log(d);
    SyncCount count;
    plat::set_disk(&count);
    for (const std::string& t : {m1, m2, m3}) publish_text(d, t);
    plat::set_disk(nullptr);
    EXPECT_EQ(count.full + count.dir, 0);
    EXPECT_EQ(count.data, 3);
    ASSERT_EQ(read_file(d / "mail.in"), all);
    const std::string path = plat::native(d / "mail.in");
    const auto appended = fs::last_write_time(path);
    long long booted = ns(appended) - 1000;  // the host changes mail.in after the restart
    if (k.mail_in == "(none)") {
      fs::remove(path);
    } else {
      write_file(d / "mail.in", k.mail_in);
      fs::last_write_time(path, k.changed == kBefore ? appended - std::chrono::seconds(60)
                                                     : appended + std::chrono::seconds(1));
      if (k.changed == kHostBefore) booted = ns(appended) + 2000000000LL;
    }
    m.set(k.boot, 1000 + 5, booted);
    ::Run run = commit_run(d);
    Commit::repair(run);
    const std::string trace = trace_of(run, d);
    EXPECT_EQ(file_exists(path) ? read_file(d / "mail.in") : "(none)", k.expect) << trace;
    EXPECT_EQ(trace.find("The machine restarted") != std::string::npos, k.restart_traced) << trace;
    // Checked once: a second restart, with no change since, finds nothing
    // to send again.
    m.set("C", 1000 + 5, ns(fs::file_time_type::clock::now()) + 5000000000LL);
    ::Run again = commit_run(d);
    Commit::repair(again);
    publish_text(d, "five\n/EX\n");
    EXPECT_EQ(read_file(d / "mail.in"), k.expect + "five\n/EX\n");
  }
}

// An empty mail.in, a log, and a first text left unsynced, in boot "A".
void start_window(const testutil::TempDir& d) {
  write_file(d / "mail.in", "");
  make_log(d);
  publish_text(d, "one\n/EX\n");
}

TEST(Commit, NoRunPublishesBehindTextsARestartCouldNotCheckYet) {
  testutil::TempDir d;
  Machine m("A", 1000);
  start_window(d);
  write_file(d / "mail.in", "");  // lost in the power cut
  fs::last_write_time(plat::native(d / "mail.in"),
                      fs::file_time_type::clock::now() - std::chrono::hours(1));
  m.set("B", 1005);
  struct FailWrites : plat::RealDisk {
    bool write(std::FILE*, std::string_view) override { return errno = EIO, false; }
  } broken;
  plat::set_disk(&broken);
  {
    ::Run run = commit_run(d);
    Commit::repair(run);
  }
  plat::set_disk(nullptr);
  EXPECT_EQ(read_file(d / "mail.in"), "");
  // This run's own text waits: publishing it would close the window.
  {
    ::Run run = commit_run(d);
    Commit c(d.path(), "t");
    run.commit = &c;
    write_file(append_target(run, "mail.in"), "two\n/EX\n");
    EXPECT_FALSE(c.publish(run));
  }
  EXPECT_EQ(read_file(d / "mail.in"), "");
  ::Run run = commit_run(d);
  Commit::repair(run);
  EXPECT_EQ(read_file(d / "mail.in"), "one\n/EX\n");
}

TEST(Commit, AnOldWindowIsSyncedByTheNextRunAndNotCheckedAfterARestart) {
  testutil::TempDir d;
  Machine m("A", 1000);
  start_window(d);
  publish_text(d, "two\n/EX\n");  // left unsynced
  // A minute later: the next run syncs mail.in before it adds to it.
  m.set("A", 1060);
  SyncCount count;
  plat::set_disk(&count);
  {
    ::Run run = commit_run(d);
    Commit::repair(run);
  }
  plat::set_disk(nullptr);
  EXPECT_EQ(count.full, 1);
  // The host takes mail.in; the machine restarts: nothing goes again.
  write_file(d / "mail.in", "");
  m.set("B", 1100);
  ::Run run = commit_run(d);
  Commit::repair(run);
  EXPECT_EQ(read_file(d / "mail.in"), "");
  EXPECT_EQ(trace_of(run, d).find("The machine restarted"), std::string::npos);
}

TEST(Commit, AWindowOfSixteenRecordsIsSyncedByTheNext) {
  testutil::TempDir d;
  Machine m("A", 1000);
  write_file(d / "mail.in", "");
  make_log(d);
  SyncCount count;
  plat::set_disk(&count);
  for (int i = 0; i < 16; ++i) publish_text(d, "text\n/EX\n");
  EXPECT_EQ(count.full, 0);
  publish_text(d, "text\n/EX\n");
  plat::set_disk(nullptr);
  EXPECT_EQ(count.full, 1);
}

TEST(Commit, TheNoteOfTheEarlierVersionIsRead) {
  // Its note of where the next record goes has no window: a station that
  // updates resends nothing.
  testutil::TempDir d;
  write_file(d / "mail.in", "");
  publish_text(d, "one\n/EX\n");
  publish_text(d, "two\n/EX\n");
  std::string log = read_file(d / "zeb-7.jnl");
  const std::string note = log.substr(512, log.find('\n', 512) - 512);
  std::istringstream fields(note);
  std::string word, series, seq, end;
  fields >> word >> series >> seq >> end;
  const std::string body = "state " + series + " " + seq + " " + end + "\n";
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : body) h = (h ^ c) * 1099511628211ull;
  char sum[32];
  std::snprintf(sum, sizeof sum, "end %016llx\n", static_cast<unsigned long long>(h));
  const std::string old_note = body + sum;
  log.replace(512, 256, old_note + std::string(256 - old_note.size(), '\0'));
  write_file(d / "zeb-7.jnl", log);
  write_file(d / "mail.in", "");  // taken by the host
  Machine m("B", 2000);
  ::Run run = commit_run(d);
  Commit::repair(run);
  EXPECT_EQ(read_file(d / "mail.in"), "");
  EXPECT_FALSE(Commit::pending(d.path()));
}

TEST(Commit, ARangeOfAStationFileIsCopiedWhenPublishedOrFirstWhenTextFollows) {
  // The queue's first part goes to mail.in from the queue itself; with text
  // after it in the same run, the range goes first, the text behind it.
  for (bool more : {false, true}) {
    SCOPED_TRACE(more ? "text after the range" : "the range alone");
    testutil::TempDir d;
    write_file(d / "mail.in", "old\n");
    write_file(d / "mail.7", "part one\n/EX\npart two\n/EX\n");
    ::Run run = commit_run(d);
    Commit c(d.path(), "t");
    run.commit = &c;
    ASSERT_TRUE(append_station_range(run, "mail.in", "mail.7", 0, 13));
    EXPECT_FALSE(append_station_range(run, "mail.in", "mail.7", 13, 13));
    if (more) {
      plat::File f;  // appended, as every writer of a run's text does
      ASSERT_TRUE(f.open(append_target(run, "mail.in"), "ab") && f.write("reply\n") && f.close());
    }
    write_file(begin_replace(run, "mail.7"), "part two\n/EX\n");
    end_replace(run, "mail.7", true);
    EXPECT_EQ(read_file(d / "mail.in"), "old\n");
    ASSERT_TRUE(c.publish(run));
    EXPECT_EQ(read_file(d / "mail.in"), std::string("old\npart one\n/EX\n") + (more ? "reply\n" : ""));
    EXPECT_EQ(read_file(d / "mail.7"), "part two\n/EX\n");
    EXPECT_EQ(leftovers(d.path()), std::vector<std::string>{});
  }
}

TEST(Commit, AFullLogStartsAgainAtItsTop) {
  testutil::TempDir d;
  std::string expect;
  // Records of about 20 KB: the log of 256 KB is full after a dozen.
  const std::string line(99, 'x');
  std::string text;
  while (text.size() < 20000) text += line + "\n";
  for (int i = 0; i < 30; ++i) {
    const std::string m = std::to_string(i) + text + "/EX\n";
    publish_text(d, m, i == 29);
    if (i < 29) expect += m;
    ASSERT_EQ(read_file(d / "mail.in"), expect) << i;
    if (i == 29) expect += m;
  }
  ::Run run = commit_run(d);
  Commit::repair(run);
  EXPECT_EQ(read_file(d / "mail.in"), expect);
  EXPECT_EQ(fs::file_size(plat::native(d / "zeb-7.jnl")), 256u * 1024);
}

// ---------------------------------------------------------------------------
// The built program, failing or stopping at every disk call of a run.

namespace {

const char kEncoder[] =
    "for a; do last=$a; done\n"
    "echo \"Encoding successful!\"\n"
    "i=1\n"
    "while [ $i -le 3 ]; do\n"
    "  printf ' go_7+. %03d of 003 FRED.ZIP\\nbody %d\\n' $i $i > \"$last/$(printf "
    "'FRED.P%02X' $i)\"\n"
    "  i=$((i+1))\n"
    "done\n";

std::string message(const std::string& body) {
  return "SPQQ0ZZZ<QQ1ABC\nFiles please\nR:951107/1405Z @:QQ0BBS.#QQ.EU [Town] $:1234\n\n" +
         body + "73 de QQ1ABC\n";
}

std::string queued(int from, int to) {
  std::string q;
  for (int i = from; i <= to; ++i)
    q += "spQQ1ABC<QQ0ZZZ\n7+ : OLD.P0" + std::to_string(i) + "\n\nold part\n/EX\n";
  return q;
}

std::string counter(const plat::DateRec& d, const std::string& text) {
  unsigned char raw[4];
  plat::put_date(d, raw);
  return std::string(reinterpret_cast<char*>(raw), 4) + text;
}

struct Scenario {
  const char* what;
  int Num_per;
  std::string body;  // the message's body; empty for UPDATE
  // A Dirc file whose listing is too big to travel in the intent, and no
  // mail.in (the host took it): the staged listing becomes mail.in. With
  // `onto`, mail.in is there and the listing is copied onto its end.
  bool big = false;
  bool onto = false;
  // The host took mail.in before the run.
  bool taken = false;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.what; }

const Scenario kScenarios[] = {
    {"/ack", 0, "/ack\n"},
    {"/REQDIR", 0, "/REQDIR\n"},
    {"/REQDIR big", 0, "/REQDIR\n", true},
    {"/REQDIR big onto mail.in", 0, "/REQDIR\n", true, true},
    {"/REQFIL whole", 0, "/REQFIL FRED.ZIP\n"},
    {"/REQFIL queued", 3, "/REQFIL FRED.ZIP\n/REQFIL FRED.ZIP P2\n"},
    {"UPDATE release", 2, ""},
    {"UPDATE release whole", 5, ""},
    {"UPDATE release whole, no mail.in", 5, "", false, false, true},
};

// A station ready for the scenario, running the test build of zeb-7 (which
// without ZEB7_FAULT is zeb-7 itself).
struct FaultStation {
  testutil::Station s;
  std::map<std::string, std::string> env;
  const Scenario& sc;
  explicit FaultStation(const Scenario& scenario)
      : s(config(scenario), false, ZEB7_FAULTY_BIN), sc(scenario) {
    testutil::make_dirs(s.root() + "/files");
    write_file(s.root() + "/files/FRED.ZIP", "zip bytes\n");
    std::string dirc = "Files at QQ0ZZZ\n&" + s.root() + "/files\nFRED.ZIP  a zip file\n";
    while (sc.big && dirc.size() < 66 * 1024)
      dirc += "FILE" + std::to_string(dirc.size()) + ".ZIP  a file on offer\n";
    write_file(s.zeb() + "/dirc.lst", dirc);
    write_file(s.zeb() + "/ack.txt", "73 de QQ0ZZZ\n");
    write_file(s.root() + "/encoder.sh", kEncoder);
    env["FAKE7PLUS_SCRIPT"] = s.root() + "/encoder.sh";
    // Something already waits and was counted, so that a cut or a lost
    // count shows.
    if (!sc.big || sc.onto) write_file(s.zeb() + "/mail.in", "SPQQ0ZZZ<QQ2OLD\nearlier\n\n/EX\n");
    write_file(s.zeb() + "/request.lst", "");
    if (sc.Num_per) {
      write_file(s.zeb() + "/mail.7", queued(1, 5));
      write_file(s.zeb() + "/numb.7", counter(plat::DateRec{2025, 1, 1}, "0000 0005"));
    }
    // An earlier run's record in the log: the run under test writes behind it.
    s.run({s.message("1000", "SPQQ0ZZZ<QQ3ACK\nHello\n\n/ack\n"), "-", "QQ0ZZZ"}, env);
    if ((sc.big && !sc.onto) || sc.taken) fs::remove(s.zeb() + "/mail.in");
  }
  static testutil::StationConfig config(const Scenario& sc) {
    testutil::StationConfig c;
    c.Num_per = sc.Num_per;
    c.debug = 0;  // fewer calls to go through; the trace is no station state
    return c;
  }
  testutil::Station::Result run(const std::string& fault = "") {
    auto e = env;
    if (!fault.empty()) {
      e["ZEB7_FAULT"] = fault;
      e["ZEB7_FAULT_FIRED"] = s.root() + "/fired";
    }
    if (sc.body.empty()) return s.run({"UPDATE"}, e);
    return s.run({s.message("1001", message(sc.body)), "-", "QQ0ZZZ"}, e);
  }
  // A run that only repairs: its message is dropped at once.
  void repair_run() { s.run({s.message("1002", "SPQQ0ZZZ QQ1ABC\nno sender\n"), "-", "QQ0ZZZ"}); }
  bool fired() const { return file_exists(s.root() + "/fired"); }
};

}  // namespace

class CommitFault : public ::testing::TestWithParam<Scenario> {};

// Each mode at call 1, 2, ... until the run makes no such call: a failed write
// (EIO), a full disk from then on (ENOSPC), a failed sync or rename, and a
// stop as if the process were killed. After each, a run that only repairs.
TEST_P(CommitFault, AtAnyDiskCallLeavesTheStationAsBeforeOrAsAfter) {
  const char* modes[] = {"write:%d:once:5", "write:%d:onward:28", "sync:%d:once:5",
                         "rename:%d:once:5", "any:%d:stop"};
  {
    const Scenario& sc = GetParam();
    FaultStation clean(sc);
    const Snapshot before = snapshot(clean.s.zeb());
    clean.run();
    const Snapshot after = snapshot(clean.s.zeb());
    ASSERT_NE(before, after) << sc.what;
    for (const char* mode : modes) {
      // A big listing is written by the same code as a small one; what
      // differs is how it is published: renamed into place (no write), or
      // copied onto mail.in (a write).
      if (sc.big && !sc.onto && std::strncmp(mode, "write", 5) == 0) continue;
      for (int n = 1; n < 5000; ++n) {
        char fault[64];
        std::snprintf(fault, sizeof fault, mode, n);
        SCOPED_TRACE(std::string(sc.what) + " " + fault);
        FaultStation f(sc);
        f.run(fault);
        const bool fired = f.fired();
        f.repair_run();
        const Snapshot now = snapshot(f.s.zeb());
        EXPECT_TRUE(now == before || now == after) << dump(now);
        // The request log tells only of what was sent.
        if (now == before) {
          EXPECT_FALSE(file_exists(f.s.zeb() + "/ZEB-7.LOG"));
        }
        EXPECT_EQ(leftovers(f.s.zeb()), std::vector<std::string>{});
        if (!fired) break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, CommitFault, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) {
                           std::string n;
                           for (const char* p = i.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

#ifdef SEVENPLUS_BIN
TEST(Commit, FaultWhileReceivingAPartLeavesTheStationAsBeforeOrAsAfter) {
  // One part from the remote station, made by our own 7plus.
  testutil::TempDir remote;
  write_file(remote / "fred.bin", "a small file for the air\n");
  {
    plat::DirSaver saver;
    ASSERT_TRUE(plat::change_dir(remote.path()));
    plat::run_program(SEVENPLUS_BIN, {"-sb", "8000", "fred.bin"}, "out.txt");
  }
  const std::string part = read_file(remote / "fred.7pl");
  ASSERT_FALSE(part.empty());
  auto station = [&] {
    testutil::StationConfig c;
    c.debug = 0;
    auto s = std::make_unique<testutil::Station>(c, true, ZEB7_FAULTY_BIN);
    write_file(s->zeb() + "/ack.txt", "73 de QQ0ZZZ\n");
    return s;
  };
  auto deliver = [&](testutil::Station& s, const std::string& fault) {
    std::map<std::string, std::string> env;
    if (!fault.empty()) {
      env["ZEB7_FAULT"] = fault;
      env["ZEB7_FAULT_FIRED"] = s.root() + "/fired";
    }
    s.run({s.message("1", "SPQQ0ZZZ<QQ1ABC\nfred.bin\n" + part), "x", "QQ0ZZZ"}, env);
  };
  auto clean = station();
  const Snapshot before = snapshot(clean->zeb());
  deliver(*clean, "");
  const Snapshot after = snapshot(clean->zeb());
  ASSERT_NE(after.at("mail.in").find("7+ACK"), std::string::npos) << dump(after);
  for (const char* mode : {"write:%d:once:5", "sync:%d:once:5", "any:%d:stop"}) {
    for (int n = 1; n < 5000; ++n) {
      char fault[64];
      std::snprintf(fault, sizeof fault, mode, n);
      SCOPED_TRACE(fault);
      auto s = station();
      deliver(*s, fault);
      const bool fired = file_exists(s->root() + "/fired");
      s->run({s->message("2", "SPQQ0ZZZ QQ1ABC\nno sender\n"), "-", "QQ0ZZZ"});
      const Snapshot now = snapshot(s->zeb());
      EXPECT_TRUE(now == before || now == after) << dump(now);
      EXPECT_EQ(leftovers(s->zeb()), std::vector<std::string>{});
      if (!fired) break;
    }
  }
}
#endif

// ---------------------------------------------------------------------------
// Runs at the same time.

TEST(Commit, ConcurrentRunsLoseAndCutNothing) {
  testutil::StationConfig c;
  c.Num_per = 3;
  c.Maxreq = 100;
  c.debug = 0;
  testutil::Station s(c);
  testutil::make_dirs(s.root() + "/files");
  write_file(s.root() + "/files/FRED.ZIP", "zip bytes\n");
  write_file(s.zeb() + "/dirc.lst", "Files\n&" + s.root() + "/files\nFRED.ZIP  a zip file\n");
  write_file(s.zeb() + "/ack.txt", "73 de QQ0ZZZ\n");
  write_file(s.root() + "/encoder.sh", kEncoder);
  const std::string script = s.root() + "/encoder.sh";

  constexpr int kRequests = 8;
  std::vector<std::string> msgs;
  for (int i = 0; i < kRequests; ++i)
    msgs.push_back(s.message("m" + std::to_string(i), message("/ack\n/REQFIL FRED.ZIP\n")));
  std::vector<pid_t> pids;
  auto start = [&](std::vector<std::string> args) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::setenv("FAKE7PLUS_SCRIPT", script.c_str(), 1);
      if (::chdir(s.root().c_str()) != 0) ::_exit(126);
      std::freopen("/dev/null", "w", stdout);
      std::string prog = s.program();
      std::vector<char*> argv{prog.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(prog.c_str(), argv.data());
      ::_exit(127);
    }
    pids.push_back(pid);
  };
  for (int i = 0; i < kRequests; ++i) {
    start({msgs[i], "-", "QQ0ZZZ"});
    if (i % 4 == 0) start({"UPDATE"});
  }
  for (pid_t p : pids) {
    int st = 0;
    ::waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }

  // Whole messages only, each ending in "/EX".
  const std::string mail_in = s.mail_in(), queue = read_file(s.zeb() + "/mail.7");
  auto messages = [](const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("/EX\n", at);
      if (end == std::string::npos) {
        out.push_back("CUT: " + text.substr(at));
        break;
      }
      out.push_back(text.substr(at, end + 4 - at));
      at = end + 4;
    }
    return out;
  };
  int acks = 0, on_its_way = 0, parts_sent = 0;
  for (const std::string& m : messages(mail_in)) {
    EXPECT_TRUE(m.rfind("SP", 0) == 0 || m.rfind("sp", 0) == 0) << m;
    acks += m.find("ZEB-7 ACK:") != std::string::npos;
    on_its_way += m.find("Your file FRED.ZIP is on its way") != std::string::npos;
    parts_sent += m.find("7+ : FRED.P0") != std::string::npos;
  }
  int parts_waiting = 0;
  for (const std::string& m : messages(queue)) {
    EXPECT_EQ(m.rfind("spQQ1ABC@QQ0BBS.#QQ.EU<QQ0ZZZ\n7+ : FRED.P0", 0), 0u) << m;
    ++parts_waiting;
  }
  EXPECT_EQ(acks, kRequests);
  EXPECT_EQ(on_its_way, kRequests);
  // Every acknowledged file's parts are sent or waiting, and counted.
  EXPECT_EQ(parts_sent + parts_waiting, 3 * kRequests);
  const std::string numb7 = read_file(s.zeb() + "/numb.7");
  ASSERT_EQ(numb7.size(), 13u);
  EXPECT_EQ(std::atoi(numb7.c_str() + 9), parts_waiting);
  EXPECT_EQ(std::atoi(numb7.c_str() + 4), parts_sent);
  const std::string book = read_file(s.zeb() + "/request.lst");
  ASSERT_EQ(book.size(), kReqSize);
  EXPECT_EQ(get_req(reinterpret_cast<const unsigned char*>(book.data())).num, kRequests);
  EXPECT_EQ(leftovers(s.zeb()), std::vector<std::string>{});
}
