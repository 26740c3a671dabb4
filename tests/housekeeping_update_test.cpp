// The housekeeping pass of UPDATE mode on small hand-made host stores: the
// scan of the private list, each work-list entry, and the work list itself.
#include <gtest/gtest.h>

#include <set>

#include "housekeeping/update.h"
#include "test_util.h"

using testutil::file_exists;
using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;
using testutil::write_file;

namespace {

// Each case builds its list from these: the flag is the list line's first byte, and the number and
// title are placed by list_line.
struct Line {
  char flag;
  long num;
  std::string title;
};

// One 80-byte list line: flag, number from character 1, title from 45.
std::string list_line(const Line& l, const std::string& eol = "\n") {
  // The flag goes at byte 0, and the decimal number starts at byte 1 with no padding or sign.
  std::string s(1, l.flag);
  s += std::to_string(l.num);
  // Pads with blanks to byte 45 so every title starts at the same column; a number longer than 44
  // digits would be cut off here.
  s.resize(45, ' ');
  s += l.title;
  // Pads or cuts to leave exactly room for the line end, so each line is 80 bytes with either end.
  // For example, {'F', 5, "hello"} with "\n" gives "F5", 43 blanks, "hello", 30 blanks and the
  // newline.
  s.resize(80 - eol.size(), ' ');
  return s + eol;
}

// Because every line is 80 bytes, line k starts at byte 80*k. flags() and the expected[80] edits
// below rely on this.
std::string list_text(const std::vector<Line>& lines, const std::string& eol = "\n") {
  std::string s;
  for (const auto& l : lines) s += list_line(l, eol);
  return s;
}

// The host's configuration: 28 counted lines among comments and empty
// lines, then the base directory line, then more.
std::string host_cfg(const std::string& base_line) {
  // The base line becomes the 29th line that is neither a comment nor empty, but the 35th line of
  // the file: 2 header lines, 28 values, 4 extra lines after values 10 and 20, then the base.
  std::string t = "# ZEB host configuration\n\n";
  for (int i = 1; i <= 28; ++i) {
    t += "value " + std::to_string(i) + "\n";
    if (i % 10 == 0) t += "\n# more\n";
  }
  // The line after the base is there so the base is not simply the last line of the file.
  return t + base_line + "\n" + "C:\\ZEB\\OUT\\\n";
}

// A station whose host keeps its private section under <root>/host.
struct Host {
  // The member s is declared before base, so the station exists before the body uses its root.
  // zeb.cfg gets base plus "/" so the base directory ends with a separator.
  explicit Host(int AutoKill = 0, int Zeb_kill = 0) : s(settings(AutoKill, Zeb_kill)) {
    base = s.root() + "/host";
    testutil::make_dirs(base + "/MSG_PRIV");
    write_file(s.zeb() + "/zeb.cfg", host_cfg(base + "/"));
  }
  // Only the two kill settings are set; everything else keeps StationConfig's defaults.
  static StationConfig settings(int AutoKill, int Zeb_kill) {
    StationConfig c;
    c.AutoKill = AutoKill;
    c.Zeb_kill = Zeb_kill;
    return c;
  }
  // Writes the private list and a message file for every line.
  void store(const std::vector<Line>& lines) {
    // Every listed number gets a message file, so messages() starts out equal to the set of listed
    // numbers.
    write_file(list_path(), list_text(lines));
    for (const auto& l : lines) write_file(msg_path(l.num), "msg " + std::to_string(l.num) + "\n");
  }
  // Forward-slash paths for the test's own file access, unlike the backslash forms that entry()
  // and shown() expect from the code.
  std::string list_path() const { return base + "/MSG_PRIV.LST"; }
  std::string msg_path(long n) const { return base + "/MSG_PRIV/" + std::to_string(n); }
  // How the scan names a private message, in the work list and on screen.
  std::string entry(long n) const { return base + "\\MSG_PRIV\\" + std::to_string(n); }
  std::string shown(long n) const { return base + "\\MSG_PRIV->" + std::to_string(n); }
  // Collects byte 0 of each 80-byte line, giving one flag character per list line in order; three
  // lines give a 3-character string.
  std::string flags() const {
    std::string text = read_file(list_path()), f;
    for (size_t i = 0; i < text.size(); i += 80) f += text[i];
    return f;
  }
  // Numbers of the message files still on disk, taken from their file names.
  std::set<long> messages() const {
    std::set<long> left;
    for (const auto& n : testutil::list_dir(base + "/MSG_PRIV")) left.insert(std::stol(n));
    return left;
  }
  // Numb.las as raw text, so cases compare it with plain decimal strings such as "5".
  std::string las() const { return read_file(s.zeb() + "/Numb.las"); }

  Station s;
  std::string base;
};

// console is everything printed to stdout during the run; trace is the station's trace file after
// the run.
struct Outcome {
  std::string console;
  std::string trace;
};

// Calls `fn` with a Run on the host's station, its trace open, and returns
// what it printed and traced.
template <class Fn>
Outcome with_run(Host& h, Fn fn) {
  auto run = testutil::make_run(h.s);
  // The trace is opened before stdout is captured, so nothing fn prints is missed.
  run.open_trace();
  testing::internal::CaptureStdout();
  fn(run);
  Outcome o;
  o.console = testing::internal::GetCapturedStdout();
  // Closing the trace before reading it lets h.s.trace() see everything the run wrote.
  run.dbg.close();
  o.trace = h.s.trace();
  return o;
}

Outcome run_update(Host& h) {
  return with_run(h, [](::Run& run) { update(run); });
}

}  // namespace

// A star line sets Numb.las to one below its number: star 6 gives 5, star 4 gives 3 (even with 6
// stored), and star 1 gives 0.
TEST(HousekeepingScan, OwnMessagesAboveTheResumeNumber) {
  struct Case {
    const char* name;
    int Zeb_kill;
    std::vector<Line> lines;
    const char* las_before;  // nullptr: no Numb.las
    std::string flags;
    std::set<long> left;
    std::vector<std::pair<const char*, long>> console;
    // Expected Numb.las afterwards. A stored " 5 old" is read as 5 and written back as "5".
    std::string las;
  } cases[] = {
      {"zeb_kill deletes our ack", 1, {{'F', 3, "hello"}, {'F', 5, "ZEB-7 ACK: QQ1ABC"}}, "3",
       "FK", {3}, {{"Deleting", 5}}, "5"},
      {"without zeb_kill our ack stays", 0,
       {{'F', 3, "hello"}, {'F', 5, "ZEB-7 ACK: QQ1ABC"}}, "3", "FF", {3, 5}, {}, "3"},
      {"7+ parts are listed but kept without zeb_kill", 0,
       {{'F', 3, "hello"}, {'F', 5, "7+ FRED.P01"}}, "3", "FF", {3, 5}, {{"Updating", 5}}, "5"},
      {"7+ parts deleted with zeb_kill", 1, {{'F', 3, "hello"}, {'F', 5, "7+ FRED.P01"}}, "3",
       "FK", {3}, {{"Deleting", 5}}, "5"},
      {"each own title, exactly, flagged F", 1,
       {{'F', 1, "ZEB-7 QSL: QQ1ABC"},
        {'F', 2, "ZEB-7 7+ACK: FRED.ZIP"},
        {'F', 3, "File List from QQ0ZZZ"},
        {'F', 4, "What?"},
        {'F', 5, "Ack for /reqfil"},
        {'F', 6, "Ack forQQ1ABC"},
        {'F', 7, "ack for /reqfil"},
        {'F', 8, " ZEB-7 ACK:"},
        {'F', 9, "ZEB-7 ACK QQ1ABC"},
        {'N', 10, "ZEB-7 ACK: QQ1ABC"},
        {' ', 11, "7+ FRED.P01"},
        {'F', 12, "7 FRED"}},
       nullptr, "KKKKKFFFFN F", {6, 7, 8, 9, 10, 11, 12},
       {{"Deleting", 1}, {"Deleting", 2}, {"Deleting", 3}, {"Deleting", 4}, {"Deleting", 5}},
       "5"},
      {"last line not above the resume number", 1,
       {{'F', 4, "ZEB-7 ACK:"}, {'F', 5, "ZEB-7 ACK:"}}, " 5 old", "FF", {4, 5}, {}, "5"},
      {"a star line ends the scan", 1,
       {{'K', 2, "ZEB-7 ACK:"}, {'F', 4, "What?"}, {'*', 6, "hello"}, {'F', 8, "What?"}}, "2",
       "KK*F", {2, 6, 8}, {{"Deleting", 4}}, "5"},
      {"a star line not above the resume number moves it back", 1,
       {{'F', 3, "hello"}, {'*', 4, "hello"}, {'F', 9, "What?"}}, "6", "F*F", {3, 4, 9}, {},
       "3"},
      {"a star on message 1", 1, {{'*', 1, "hello"}, {'F', 2, "What?"}}, nullptr, "*F", {1, 2},
       {}, "0"},
      {"numbers above 32767", 1,
       {{'K', 32767, "What?"}, {'F', 40000, "hello"}, {'F', 70000, "ZEB-7 QSL: QQ1ABC"}},
       "32767", "KFK", {32767, 40000}, {{"Deleting", 70000}}, "70000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh station for every case, so no list, Numb.las or work list carries over between
    // cases.
    Host h(0, c.Zeb_kill);
    h.store(c.lines);
    if (c.las_before) write_file(h.s.zeb() + "/Numb.las", c.las_before);
    std::string list_before = read_file(h.list_path());
    Outcome o = run_update(h);
    std::string console, found;
    // The console and the trace's Found lines must name the same messages in the same order.
    for (const auto& [word, n] : c.console) {
      console += std::string(word) + " " + h.shown(n) + "\n";
      found += "Found " + h.entry(n) + "\n";
    }
    EXPECT_EQ(o.console, console);
    // The Found lines must sit as one block, directly between the scan's start line and its
    // Numb.las report.
    EXPECT_NE(o.trace.find("Now looking for Sent files\n" + found + "Updated last msg number to " +
                           c.las + "\n"),
              std::string::npos)
        << o.trace;
    EXPECT_EQ(h.flags(), c.flags);
    EXPECT_EQ(h.messages(), c.left);
    EXPECT_EQ(h.las(), c.las);
    // After the pass the work list file must not exist, even though the scan found entries for it.
    EXPECT_FALSE(file_exists(h.s.zeb() + "/Numb.dat"));
    // Only the flags changed.
    std::string after = read_file(h.list_path());
    // Same size and same bytes except at multiples of 80, so only flag bytes may change.
    ASSERT_EQ(after.size(), list_before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      if (i % 80 == 0) continue;
      ASSERT_EQ(after[i], list_before[i]) << "byte " << i;
    }
  }
}

TEST(HousekeepingScan, StepsBackFromTheEndInsteadOfReadingTheWholeList) {
  // Fifty 7PLUS parts, all flagged sent; the first 30 were dealt with by an
  // earlier run. The scan picks up from the line where its 800-byte steps
  // back from the end stop (message 23), so the early lines are not read.
  Host h;
  std::vector<Line> lines;
  for (long n = 1; n <= 50; ++n) lines.push_back({'F', n, "7+ PART.P" + std::to_string(n)});
  h.store(lines);
  write_file(h.s.zeb() + "/Numb.las", "30");
  Outcome o = run_update(h);
  std::string console;
  // With the resume number 30, step_back stops at byte 1760 (1760 / 80 = 22, the 23rd line).
  // Messages 23 to 30 are therefore reported again, though they are not above 30.
  for (long n = 23; n <= 50; ++n) console += "Updating " + h.shown(n) + "\n";
  EXPECT_EQ(o.console, console);
  EXPECT_EQ(h.las(), "50");
  // Without Zeb_kill and AutoKill, a 7PLUS part is reported as updated but keeps its F.
  EXPECT_EQ(h.flags(), std::string(50, 'F'));
}

// In this table kind '7' is deleted under AutoKill and otherwise flagged '+'; kind 'A' is deleted
// under Zeb_kill and otherwise keeps F.
TEST(HousekeepingEntry, WhatEachCombinationDoes) {
  struct Case {
    char kind;
    int AutoKill, Zeb_kill;
    const char* word;
    char flag;
    bool kept;
  } cases[] = {
      {'7', 1, 0, "Deleting", 'K', false}, {'7', 1, 1, "Deleting", 'K', false},
      {'7', 0, 1, "Updating", '+', true},  {'7', 0, 0, "Updating", '+', true},
      {'A', 1, 0, "Updating", 'F', true},  {'A', 0, 1, "Deleting", 'K', false},
      {'A', 1, 1, "Deleting", 'K', false}, {'A', 0, 0, "Updating", 'F', true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " AutoKill " << c.AutoKill << " Zeb_kill "
                                    << c.Zeb_kill);
    Host h(c.AutoKill, c.Zeb_kill);
    // Message 41 is the second line, so its flag is byte 80 (see expected[80] below).
    h.store({{'F', 40, "hello"}, {'F', 41, "7+ FRED.P01"}, {'F', 42, "hello"}});
    std::string before = read_file(h.list_path());
    Outcome o = with_run(h, [&](::Run& run) { do_update(run, h.entry(41), c.kind); });
    std::string shown = h.shown(41);
    EXPECT_EQ(o.console, std::string(c.word) + " " + shown + "\n");
    // The trace line carries a blank before its newline, which the console line does not.
    EXPECT_EQ(o.trace, std::string(c.word) + " " + shown + " \n");
    std::string expected = before;
    expected[80] = c.flag;
    EXPECT_EQ(read_file(h.list_path()), expected);
    EXPECT_EQ(file_exists(h.msg_path(41)), c.kept);
    // Only the entry's own message file may go; its neighbours stay.
    EXPECT_TRUE(file_exists(h.msg_path(40)) && file_exists(h.msg_path(42)));
  }
}

TEST(HousekeepingEntry, MarksTheLineOfTheEntrysOwnNumber) {
  // Earlier lines that hold the number as text (in a title, inside a longer
  // number) must not draw the mark of message 123.
  std::vector<Line> lines = {{'F', 100, "re: 123"}, {'F', 112, "hello"}, {'F', 123, "hello"},
                             {'F', 1123, "hello"}};
  for (long i = 0; i < 20; ++i) lines.push_back({'F', 2000 + i, "filler"});
  struct Case {
    std::string number;
    int marked_line;  // -1: none
  } cases[] = {
      {"123", 2}, {"1123", 3}, {"12", -1}, {"11", -1}, {"100", 0}, {"7", -1}, {"2019", 23},
      {"2010", 14}, {"99999", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    Host h(1, 0);
    h.store(lines);
    std::string before = read_file(h.list_path());
    Outcome o = with_run(h, [&](::Run& run) {
      // Built by hand because some numbers have no listed message, so entry() would not describe
      // them.
      do_update(run, h.base + "\\MSG_PRIV\\" + c.number, '7');
    });
    std::string expected = before;
    // With no matching line, nothing is printed and the trace holds only "Nothing to do!".
    if (c.marked_line < 0) {
      EXPECT_EQ(o.console, "");
      EXPECT_EQ(o.trace, "Nothing to do!\n");
    } else {
      expected[static_cast<size_t>(c.marked_line) * 80] = 'K';
      EXPECT_EQ(o.console, "Deleting " + h.base + "\\MSG_PRIV->" + c.number + "\n");
      EXPECT_FALSE(file_exists(h.msg_path(std::stol(c.number))));
    }
    EXPECT_EQ(read_file(h.list_path()), expected);
    // Exactly one message file goes when a line is marked.
    EXPECT_EQ(h.messages().size(), lines.size() - (c.marked_line < 0 ? 0 : 1));
  }
}

TEST(HousekeepingEntry, ListWithDosLineEndsAndAMessageAlreadyGone) {
  Host h(1, 0);
  std::vector<Line> lines = {{'F', 7, "hello"}, {'F', 8, "hello"}, {'F', 9, "hello"}};
  // A "\r\n" end still makes 80-byte lines (78 bytes plus 2), so the second line's flag is still
  // byte 80.
  write_file(h.list_path(), list_text(lines, "\r\n"));
  std::string before = read_file(h.list_path());
  // store() is not called, so message 8's file does not exist when it is deleted.
  Outcome o = with_run(h, [&](::Run& run) { do_update(run, h.entry(8), '7'); });
  // The message file was never there: the line is marked all the same.
  std::string expected = before;
  expected[80] = 'K';
  EXPECT_EQ(read_file(h.list_path()), expected);
  EXPECT_EQ(o.console, "Deleting " + h.shown(8) + "\n");
  EXPECT_EQ(o.trace, "Deleting " + h.shown(8) + " \n");
}

TEST(HousekeepingEntry, EntryInAnotherSectionUsesThatSectionsList) {
  // A bulletin whose attachment was saved: BULLETIN.lst beside BULLETIN/.
  Host h(0, 0);
  testutil::make_dirs(h.base + "/BULLETIN");
  write_file(h.base + "/BULLETIN.lst", list_text({{'B', 3, "news"}, {'B', 4, "7+ x"}}));
  write_file(h.base + "/BULLETIN/4", "x");
  // The section comes from the directory before the number: BULLETIN gives BULLETIN.lst next to
  // BULLETIN/, and forward slashes work as well as backslashes.
  Outcome o = with_run(h, [&](::Run& run) { do_update(run, h.base + "/BULLETIN/4", '7'); });
  EXPECT_EQ(o.console, "Updating " + h.base + "/BULLETIN->4\n");
  EXPECT_EQ(read_file(h.base + "/BULLETIN.lst"), list_text({{'B', 3, "news"}, {'+', 4, "7+ x"}}));
  EXPECT_TRUE(file_exists(h.base + "/BULLETIN/4"));
}

TEST(HousekeepingWorkList, EntriesInFileOrderBadOnesTracedListDeleted) {
  Host h(0, 0);
  h.store({{'F', 5, "hello"}, {'F', 6, "hello"}, {'F', 7, "hello"}});
  write_file(h.s.zeb() + "/Numb.las", "7");
  // The path alone is over 80 characters, so the line is read in two pieces, and each piece is
  // traced as too long.
  std::string long_path = h.base + "/" + std::string(90, 'x') + "/MSG_PRIV/5";
  // "path 7" of exactly 80 characters: read whole, its line break alone after it.
  ASSERT_LT(h.base.size(), 67u) << "temporary directory too deep for this case";
  // There are 67 - base.size() slashes, so path plus " 7" is exactly 80. For example, a base of 40
  // gives 27 slashes and a 78-character path; repeated separators still name MSG_PRIV.
  std::string exact_dir = h.base + std::string(80 - 2 - h.base.size() - 11, '/') + "/MSG_PRIV";
  std::string exact_path = exact_dir + "/7";
  ASSERT_EQ(exact_path.size() + 2, 80u);
  // The entries are worked in file order; only 6, exact_path, 5 and 7 succeed.
  write_file(h.s.zeb() + "/numb.dat",
             h.entry(6) + " 7\n"                    // worked
             "just-a-path\n"                        // no kind
             "\n"                                   // empty
             "nosep 7\n"                            // no directory
             + h.base + "\\MSG_PRIV\\abc 7\n"       // no number
             + h.base + "\\MISSING\\3 7\n"          // no such list
             + h.entry(9) + " 7\n"                  // not in the list
             + long_path + " 7\n"                   // longer than a read
             + exact_path + " 7\n"                  // exactly one read
             + "  " + h.entry(5) + "   7   \n"      // blanks around
             + h.entry(7) + " 7");                  // last line without line end
  Outcome o = run_update(h);
  EXPECT_EQ(o.console, "Updating " + h.shown(6) + "\nUpdating " + exact_dir + "->7\nUpdating " +
                           h.shown(5) + "\nUpdating " + h.shown(7) + "\n");
  std::string lp = h.base + "\\MSG_PRIV.LST";
  // Numb.las is 7 and no listed number is above it, so the scan finds nothing and only the work
  // list acts.
  std::string expected_trace =
      "*** Update 1.\nRead Msg_Priv as " + lp +
      "\nRead last number processed as 7\nNow looking for Sent files\n"
      "Updated last msg number to 7\n***End of Update 1\n"
      "**** Update info\n"
      "Updating " + h.shown(6) + " \n"
      "No path and kind in work list line: just-a-path\n"
      "No path and kind in work list line: \n"
      "No section directory in nosep\n"
      "No message number in " + h.base + "\\MSG_PRIV\\abc\n"
      "Cannot open " + h.base + "\\MISSING.lst\n"
      "Nothing to do!\n"
      "Work list line too long: " + long_path.substr(0, 80) + "\n"
      "Work list line too long: " + long_path.substr(80) + " 7\n"
      "Updating " + exact_dir + "->7 \n"
      "Updating " + h.shown(5) + " \n"
      "Updating " + h.shown(7) + " \n"
      "*** End of Update Info\n";
  EXPECT_EQ(o.trace, expected_trace);
  // Every worked entry is kind '7' with AutoKill 0, so each flag becomes '+' and every file stays.
  EXPECT_EQ(h.flags(), "+++");
  EXPECT_EQ(h.messages(), (std::set<long>{5, 6, 7}));
  EXPECT_FALSE(file_exists(h.s.zeb() + "/numb.dat"));
}

TEST(HousekeepingWorkList, NoWorkList) {
  Host h;
  h.store({{'F', 1, "hello"}});
  write_file(h.s.zeb() + "/Numb.las", "1");
  Outcome o = run_update(h);
  EXPECT_EQ(o.console, "");
  // With no work list, nothing is traced between the two markers.
  EXPECT_NE(o.trace.find("***End of Update 1\n**** Update info\n*** End of Update Info\n"),
            std::string::npos)
      << o.trace;
  EXPECT_FALSE(file_exists(h.s.zeb() + "/Numb.dat"));
}

TEST(HousekeepingScan, HostConfigurationWithoutABaseDirectory) {
  // The scan does nothing it cannot be sure of, but the entries already in
  // the work list are still worked through.
  struct Case {
    const char* name;
    std::string cfg;  // empty: no zeb.cfg
    std::string why;  // the trace line, %s = the configuration's path
  } cases[] = {
      {"missing", "", "Cannot read host configuration %s\n"},
      {"too short", "# only comments\n\none\ntwo\n", "Host configuration %s has fewer than 29 lines\n"},
      {"no separator", host_cfg("C:\\ZEB"),
       "Host base directory C:\\ZEB in %s does not end with a separator\n"},
      {"blank after separator", host_cfg("/zeb/ "),
       "Host base directory /zeb/  in %s does not end with a separator\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeb_kill is on, so a running scan would delete message 2 ("What?", above 1). Its F in the
    // expected flags shows the scan stopped.
    Host h(0, 1);
    h.store({{'F', 1, "hello"}, {'F', 2, "What?"}});
    std::string cfg_path = h.s.zeb() + "/zeb.cfg";
    // An empty cfg stands for the case with no configuration file.
    if (c.cfg.empty())
      ::unlink(cfg_path.c_str());
    else
      write_file(cfg_path, c.cfg);
    write_file(h.s.zeb() + "/Numb.las", "1");
    // The work list entry must still be worked even though the scan gave up.
    write_file(h.s.zeb() + "/numb.dat", h.entry(1) + " 7\n");
    Outcome o = run_update(h);
    std::string why = c.why;
    // The configuration path is reported in backslash form.
    why.replace(why.find("%s"), 2, h.s.zeb() + "\\zeb.cfg");
    EXPECT_EQ(o.trace, "*** Update 1.\n" + why + "***End of Update 1\n**** Update info\n" +
                           "Updating " + h.shown(1) + " \n*** End of Update Info\n");
    EXPECT_EQ(h.flags(), "+F");
    EXPECT_EQ(h.las(), "1");
    EXPECT_FALSE(file_exists(h.s.zeb() + "/numb.dat"));
  }
}

// store() is not called, so there is neither a private list nor a MSG_PRIV message file.
TEST(HousekeepingScan, PrivateListMissing) {
  Host h(0, 1);
  write_file(h.s.zeb() + "/Numb.las", "12");
  Outcome o = run_update(h);
  EXPECT_EQ(o.trace, "*** Update 1.\nRead Msg_Priv as " + h.base +
                         "\\MSG_PRIV.LST\nCannot open " + h.base +
                         "\\MSG_PRIV.LST\n***End of Update 1\n**** Update info\n"
                         "*** End of Update Info\n");
  // Numb.las stays unchanged when the private list cannot be opened.
  EXPECT_EQ(h.las(), "12");
}
