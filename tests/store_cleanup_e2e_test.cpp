// A received message whose 7PLUS part was saved is noted in the work list by
// its message run, and the next UPDATE marks or deletes it in the host's store.
#include <gtest/gtest.h>

#include "test_util.h"

using testutil::file_exists;
using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;
using testutil::write_file;

namespace {

// Each entry is the flag and number padded to column 45, the title padded to column 78, then CRLF,
// so every entry is exactly 80 bytes.
std::string list_line(char flag, int num, const std::string& title) {
  std::string s(1, flag);
  s += std::to_string(num);
  s.resize(45, ' ');
  s += title;
  s.resize(78, ' ');
  return s + "\r\n";
}

}  // namespace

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

    // Message 105 holds a one-part 7PLUS block. The run must save PIC.P01 in the capture directory
    // and note the message path in numb.dat for the next UPDATE.
    auto msg_run = s.run({"H:\\HOST\\MSG_PRIV\\105", "-", "QQ0ZZZ"}, env);
    EXPECT_EQ(msg_run.status, 0);
    EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), "H:\\HOST\\MSG_PRIV\\105 7\n");
    EXPECT_TRUE(file_exists(s.capture() + "/PIC.P01"));

    auto upd = s.run({"UPDATE"}, env);
    EXPECT_EQ(upd.status, 0);
    std::string after = before;
    // Entries are 80 bytes each, so byte 80 is the flag of the second entry, message 105: K when
    // AutoKill deletes it, + when it is only marked.
    after[80] = AutoKill ? 'K' : '+';
    EXPECT_EQ(read_file(host + "/MSG_PRIV.LST"), after);
    EXPECT_EQ(file_exists(host + "/MSG_PRIV/105"), AutoKill == 0);
    // Message 104 carries no 7PLUS part, so its file and entry stay as they were.
    EXPECT_TRUE(file_exists(host + "/MSG_PRIV/104"));
    EXPECT_FALSE(file_exists(s.zeb() + "/numb.dat"));
    EXPECT_NE(upd.out.find(std::string(AutoKill ? "Deleting" : "Updating") +
                           " H:\\HOST\\MSG_PRIV->105"),
              std::string::npos)
        << upd.out;
  }
}
