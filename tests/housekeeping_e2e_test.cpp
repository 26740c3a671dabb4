// The built zeb-7 in UPDATE mode on a station whose host keeps its files in
// DOS form: drive H: holds the host, the work list names a received message
// whose attachment was saved, and the private list holds our own messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "test_util.h"

using testutil::file_exists;
using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;
using testutil::write_file;

namespace {

std::string list_line(char flag, int num, const std::string& title) {
  std::string s(1, flag);
  s += std::to_string(num);
  s.resize(45, ' ');
  s += title;
  s.resize(78, ' ');
  return s + "\r\n";  // the host writes DOS line ends
}

const std::vector<std::tuple<char, int, std::string>> kStore = {
    {'K', 101, "ZEB-7 ACK: QQ1ABC"}, {'F', 102, "re: 105 pictures"},
    {'N', 105, "PIC.P01"},           {'F', 106, "ZEB-7 7+ACK: PIC.JPG"},
    {'F', 107, "Ack for /reqfil"},   {'F', 108, "7+ FRED.P01"},
    {'N', 109, "hello there"},
};

}  // namespace

TEST(HousekeepingEndToEnd, UpdateMarksAndDeletesAsTheSwitchesSay) {
  struct Case {
    int AutoKill, Zeb_kill;
    std::string flags;       // of 101, 102, 105 ... 109 afterwards
    std::string console;     // words for 105, 108 (or 106, 107, 108 with Zeb_kill)
    std::string found;       // messages the scan lists
    std::vector<int> gone;
  } cases[] = {
      {1, 1, "KFKKKKN", "D105 D106 D107 D108", "106 107 108", {105, 106, 107, 108}},
      {0, 1, "KF+KKKN", "U105 D106 D107 D108", "106 107 108", {106, 107, 108}},
      {1, 0, "KFKFFFN", "D105 U108", "108", {105}},
      {0, 0, "KF+FFFN", "U105 U108", "108", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "AutoKill " << c.AutoKill << " Zeb_kill " << c.Zeb_kill);
    StationConfig cfg;
    cfg.AutoKill = c.AutoKill;
    cfg.Zeb_kill = c.Zeb_kill;
    Station s(cfg);
    std::string host = s.root() + "/Host";
    testutil::make_dirs(host + "/MSG_PRIV");
    std::string zeb_cfg = "# ZEB\r\n";
    for (int i = 1; i <= 28; ++i) zeb_cfg += (i == 14 ? "\r\n#\r\n" : "") + std::string("x\r\n");
    write_file(s.zeb() + "/zeb.cfg", zeb_cfg + "H:\\HOST\\\r\nC:\\ZEB\\OUT\\\r\n");
    std::string list;
    for (const auto& [flag, num, title] : kStore) {
      list += list_line(flag, num, title);
      write_file(host + "/MSG_PRIV/" + std::to_string(num), "message\r\n");
    }
    write_file(host + "/MSG_PRIV.LST", list);
    write_file(s.zeb() + "/Numb.las", "101");
    // As a message run leaves it for a message whose attachment was saved.
    write_file(s.zeb() + "/numb.dat", "H:\\HOST\\MSG_PRIV\\105 7\n");

    auto r = s.run({"UPDATE"}, {{"ZEB7_DRIVE_H", s.root()}});
    EXPECT_EQ(r.status, 0);

    std::string console, handled;
    std::istringstream words(c.console);
    for (std::string w; words >> w;) {
      std::string line =
          std::string(w[0] == 'D' ? "Deleting" : "Updating") + " H:\\HOST\\MSG_PRIV->" + w.substr(1);
      console += line + "\n";
      handled += line + " \n";
    }
    EXPECT_EQ(r.out, console);
    std::string found;
    std::istringstream nums(c.found);
    std::string last;
    for (std::string n; nums >> n; last = n) found += "Found H:\\HOST\\MSG_PRIV\\" + n + "\n";
    EXPECT_EQ(s.trace(),
              "****Start of Main DEBUG Info****\n"
              "*** Update 1.\nRead Msg_Priv as H:\\HOST\\MSG_PRIV.LST\n"
              "Read last number processed as 101\nNow looking for Sent files\n" +
                  found + "Updated last msg number to " + last +
                  "\n***End of Update 1\n"
                  "**** Update info\n" +
                  handled +
                  "*** End of Update Info\n"
                  "****END of Main DEBUG Info****\n");

    std::string expected;
    for (size_t i = 0; i < kStore.size(); ++i) {
      const auto& [flag, num, title] = kStore[i];
      expected += list_line(c.flags[i], num, title);
    }
    EXPECT_EQ(read_file(host + "/MSG_PRIV.LST"), expected);
    for (const auto& [flag, num, title] : kStore) {
      bool gone = std::find(c.gone.begin(), c.gone.end(), num) != c.gone.end();
      EXPECT_EQ(file_exists(host + "/MSG_PRIV/" + std::to_string(num)), !gone) << num;
    }
    EXPECT_EQ(read_file(s.zeb() + "/Numb.las"), last);
    EXPECT_EQ(testutil::list_dir(s.zeb()),
              (std::vector<std::string>{"7plus", "Numb.las", "msgs", "zeb-7.dbg", "zeb-7.jnl", "zeb-7.lck",
                                        "zeb.cfg"}));

    // Nothing new since: the next run changes nothing. Message 109 is still
    // above the resume number, so the scan looks again from where its steps
    // back stop, which here is the first line: a 7PLUS part left in place is
    // listed once more, and left in place once more.
    auto again = s.run({"UPDATE"}, {{"ZEB7_DRIVE_H", s.root()}});
    EXPECT_EQ(again.out, c.Zeb_kill ? "" : "Updating H:\\HOST\\MSG_PRIV->108\n");
    EXPECT_EQ(read_file(host + "/MSG_PRIV.LST"), expected);
    EXPECT_EQ(read_file(s.zeb() + "/Numb.las"), last);
    EXPECT_FALSE(file_exists(s.zeb() + "/Numb.dat"));
  }
}

// A received message whose 7PLUS part was saved is noted in the work list by
// its message run, and the next UPDATE marks or deletes it in the host's store.
TEST(StoreCleanupEndToEnd, SavedPartIsMarkedOrDeletedByTheNextUpdate) {
  for (int AutoKill : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "AutoKill " << AutoKill);
    StationConfig cfg;
    cfg.AutoKill = AutoKill;
    Station s(cfg);
    std::map<std::string, std::string> env = {{"ZEB7_DRIVE_H", s.root()}};
    std::string host = s.root() + "/Host";
    testutil::make_dirs(host + "/MSG_PRIV");
    std::string zeb_cfg;
    for (int i = 1; i <= 28; ++i) zeb_cfg += "x\r\n";
    write_file(s.zeb() + "/zeb.cfg", zeb_cfg + "H:\\HOST\\\r\n");
    std::string before = list_line('N', 104, "hello") + list_line('N', 105, "PIC.P01");
    write_file(host + "/MSG_PRIV.LST", before);
    write_file(s.zeb() + "/Numb.las", "104");
    write_file(host + "/MSG_PRIV/104", "SPQQ0ZZZ<QQ1ABC\nhello\n");
    write_file(host + "/MSG_PRIV/105",
               "SPQQ0ZZZ<QQ1ABC\nPIC.P01\nHere it comes\n"
               " go_7+. 001 of 001 PIC.JPG 0000100 0040 001 (7PLUS v2.2)\n"
               "code line\n"
               " stop_7+. (PIC.P01/ABCD) [5D8C7F32]\n");

    auto msg_run = s.run({"H:\\HOST\\MSG_PRIV\\105", "-", "QQ0ZZZ"}, env);
    EXPECT_EQ(msg_run.status, 0);
    EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), "H:\\HOST\\MSG_PRIV\\105 7\n");
    EXPECT_TRUE(file_exists(s.capture() + "/PIC.P01"));

    auto upd = s.run({"UPDATE"}, env);
    EXPECT_EQ(upd.status, 0);
    std::string after = before;
    after[80] = AutoKill ? 'K' : '+';
    EXPECT_EQ(read_file(host + "/MSG_PRIV.LST"), after);
    EXPECT_EQ(file_exists(host + "/MSG_PRIV/105"), AutoKill == 0);
    EXPECT_TRUE(file_exists(host + "/MSG_PRIV/104"));
    EXPECT_FALSE(file_exists(s.zeb() + "/numb.dat"));
    EXPECT_NE(upd.out.find(std::string(AutoKill ? "Deleting" : "Updating") +
                           " H:\\HOST\\MSG_PRIV->105"),
              std::string::npos)
        << upd.out;
  }
}
