#include "config/config.h"

#include <gtest/gtest.h>

#include "config/startup.h"
#include "platform/platform.h"
#include "test_util.h"

using testutil::TempDir;
using testutil::write_file;

namespace {

// A complete file with the values of the first 18 settings given as text.
std::string cfg_with(const std::vector<std::string>& v, const std::string& tail = "") {
  const char* labels[] = {"Version",  "InAck",  "Ack file", "Debug",    "ZEB",     "Capture",
                          "Dirc",     "Move",   "MoveDir",  "7p ver",   "Size",    "Num per",
                          "AutoKill", "Zebkill", "Indent",  "Dir size", "Max req", "No bbs"};
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += std::string(labels[i]) + " =" + v[i] + "\n";
  return out + tail;
}

std::vector<std::string> defaults(const std::string& movedir) {
  return {" 9999", " 1",    " ack.txt", " 0",    " /z",   " /c", " dirc.lst", " 1",    " " + movedir,
          " 225",  " 3000", " 0",       " 0",    " 0",    " 0",  " 3000",     " 10",   " 0"};
}

}  // namespace

TEST(Config, ReadersPassOverCommentsAndEmptyLinesOnly) {
  TempDir t;
  write_file(t / "f", "# note\n\n  # not a comment\nA = 12abc\nB =\t7\nC = x\n");
  plat::File f(t / "f", "rt");
  EXPECT_EQ(skip(f).value(), "  # not a comment\n");
  EXPECT_EQ(val(f), 12);
  EXPECT_EQ(val(f), 7);  // a tab after "=" is still passed over by the number reader
  EXPECT_EQ(val(f), 0);  // not a number
  EXPECT_EQ(val(f), 0);  // end of file
  EXPECT_FALSE(skip(f).has_value());
}

TEST(Config, TextValues) {
  TempDir t;
  write_file(t / "f",
             "a = C:\\HOST\\\nb = C:\\HOST\nc = C:\\HOST\\\\\nd = first second\ne =\tafter-tab\n"
             "f\ng = x\n");
  plat::File f(t / "f", "rt");
  EXPECT_EQ(get_str(f), "C:\\HOST");
  EXPECT_EQ(get_str(f), "C:\\HOST");
  EXPECT_EQ(get_str(f), "C:\\HOST\\");
  EXPECT_EQ(get_str(f), "first");
  EXPECT_EQ(get_str(f), "");  // only blanks are passed over
  EXPECT_EQ(get_str(f), "");  // no "="
  EXPECT_EQ(get_str(f), "x");
  EXPECT_EQ(get_str(f), "");
}

TEST(Config, ChecksOnReading) {
  TempDir t;
  struct Case {
    size_t index;
    std::string value;
    int16_t Config::*field;
    int16_t want;
  } cases[] = {
      {10, " 999", &Config::size, 3000},      {10, " 10001", &Config::size, 3000},
      {10, " 1000", &Config::size, 1000},     {10, " 10000", &Config::size, 10000},
      {15, " 999", &Config::dir_size, 3000},  {15, " 1000", &Config::dir_size, 1000},
      {15, " 40000", &Config::dir_size, 3000}, // wraps to a negative 16-bit number
      {16, " 60", &Config::Maxreq, 50},       {16, " 0", &Config::Maxreq, 0},
      {16, " -3", &Config::Maxreq, -3},       {9, " 70000", &Config::p7ver, 4464},
  };
  for (const auto& c : cases) {
    auto v = defaults(t / "m");
    v[c.index] = c.value;
    write_file(t / "z.cfg", cfg_with(v));
    Config cfg;
    ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
    EXPECT_EQ(cfg.*(c.field), c.want) << c.index << c.value;
  }
}

TEST(Config, SwitchesKeepTheirLowEightBits) {
  TempDir t;
  for (auto [text, on] : std::vector<std::pair<std::string, bool>>{{" 256", false}, {" 2", true},
                                                                    {" 0", false}, {" 257", true}}) {
    auto v = defaults(t / "m");
    v[3] = text;
    write_file(t / "z.cfg", cfg_with(v));
    Config cfg;
    ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
    EXPECT_EQ(cfg.debug != 0, on) << text;
  }
}

TEST(Config, VersionAndMissingFile) {
  TempDir t;
  auto v = defaults(t / "m");
  v[0] = " 9998";
  write_file(t / "z.cfg", cfg_with(v));
  Config cfg;
  EXPECT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::WrongVersion);
  EXPECT_FALSE(testutil::file_exists(t / "m"));  // nothing after the version is read
  EXPECT_EQ(read_config(t / "none.cfg", cfg), ConfigResult::CannotOpen);
}

TEST(Config, ListsAndMoveDir) {
  TempDir t;
  auto v = defaults(t / "moved");
  v[17] = " 2";
  std::string tail =
      "# mailboxes\nQQ1BBS\n\nSize = 3000\nC:\\FILES\\ Some text\n#c\nD:\\UP\n";
  write_file(t / "z.cfg", cfg_with(v, tail));
  Config cfg;
  ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
  EXPECT_EQ(cfg.Bbs_call, (std::vector<std::string>{"QQ1BBS", "Size = 3000"}));
  EXPECT_EQ(cfg.dir_list, (std::vector<std::string>{"C:\\FILES\\ Some text\n", "D:\\UP\n"}));
  EXPECT_EQ(cfg.Num_dir, 2);
  EXPECT_TRUE(plat::is_directory(t / "moved"));
  EXPECT_EQ(cfg.MoveDir, t / "moved");
}

// Reading alone gives the same settings and makes nothing: a file that names
// a directory anywhere on the machine can be read without creating it.
TEST(Config, ParsingAloneMakesNoDirectory) {
  TempDir t;
  write_file(t / "z.cfg", cfg_with(defaults(t / "moved")));
  plat::File f(t / "z.cfg", "rt");
  Config parsed, read;
  ASSERT_EQ(parse_config(f, parsed), ConfigResult::Ok);
  EXPECT_FALSE(testutil::file_exists(t / "moved"));
  ASSERT_EQ(read_config(t / "z.cfg", read), ConfigResult::Ok);
  EXPECT_EQ(parsed.MoveDir, read.MoveDir);
  EXPECT_EQ(parsed.Maxreq, read.Maxreq);
  EXPECT_TRUE(plat::is_directory(t / "moved"));
}

TEST(Config, IndentedHashIsASettingAndLaterOnesShift) {
  TempDir t;
  auto v = defaults(t / "m");
  std::string text = cfg_with(v);
  // After the version: not a comment, so it is taken for InAck.
  text.insert(text.find('\n') + 1, "  # InAck follows\n");
  write_file(t / "z.cfg", text);
  plat::DirSaver saver;  // MoveDir becomes move's "1", made in the current directory
  ASSERT_TRUE(plat::change_dir(t.path()));
  Config cfg;
  ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
  EXPECT_EQ(cfg.MoveDir, "1");
  EXPECT_TRUE(plat::is_directory(t / "1"));
  EXPECT_EQ(cfg.InAck, 0);           // no "=" on the line
  EXPECT_EQ(cfg.ack_file, "1");      // InAck's line
  EXPECT_EQ(cfg.debug, 0);           // "ack.txt"
  EXPECT_EQ(cfg.zeb, "0");           // debug's line
  EXPECT_EQ(cfg.zeb_capture, "/z");  // zeb's line
  EXPECT_EQ(cfg.No_bbs, 10);         // Maxreq's line
  EXPECT_EQ(cfg.Bbs_call, (std::vector<std::string>{"No bbs = 0"}));  // "=" not looked for
  EXPECT_TRUE(cfg.dir_list.empty());
}

TEST(Config, FileEndingEarlyReadsZerosAndAppliesChecks) {
  TempDir t;
  write_file(t / "z.cfg", "Version = 9999\nInAck = 1\nAck = a.txt\n");
  Config cfg;
  ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
  EXPECT_EQ(cfg.InAck, 1);
  EXPECT_EQ(cfg.ack_file, "a.txt");
  EXPECT_EQ(cfg.zeb, "");
  EXPECT_EQ(cfg.size, 3000);
  EXPECT_EQ(cfg.dir_size, 3000);
  EXPECT_EQ(cfg.Maxreq, 0);
  EXPECT_TRUE(cfg.Bbs_call.empty());
  EXPECT_TRUE(cfg.dir_list.empty());
}

TEST(Config, MoreMailboxesPromisedThanLinesLeftGivesNoEmptyEntries) {
  TempDir t;
  auto v = defaults(t / "m");
  v[17] = " 5";
  write_file(t / "z.cfg", cfg_with(v, "QQ1BBS\nQQ2BBS"));
  Config cfg;
  ASSERT_EQ(read_config(t / "z.cfg", cfg), ConfigResult::Ok);
  // A last line without line break keeps its last character.
  EXPECT_EQ(cfg.Bbs_call, (std::vector<std::string>{"QQ1BBS", "QQ2BBS"}));
}

TEST(Config, FileNameComesFromTheProgramPath) {
  struct Case {
    const char* exe;
    const char* cfg;
  } cases[] = {{"/opt/zeb7/zeb-7", "/opt/zeb7/zeb-7.cfg"},
               {"C:\\HOST\\ZEB-7.EXE", "C:\\HOST\\ZEB-7.cfg"},
               {"/opt/host.v1/zeb-7", "/opt/host.v1/zeb-7.cfg"},
               {"/x/a.b.exe", "/x/a.b.cfg"}};
  for (const auto& c : cases) EXPECT_EQ(config_path_for(c.exe), c.cfg);
}

TEST(Config, BufSizeShrinksToHalfTheFreeMemory) {
  EXPECT_EQ(adjust_bufsize(8000, 1'000'000), 8000);
  EXPECT_EQ(adjust_bufsize(8000, 8000), 8000);
  EXPECT_EQ(adjust_bufsize(8000, 7999), 3999);
  EXPECT_EQ(adjust_bufsize(8000, 100), 50);
}

TEST(Config, LoadingNotesWhereEachValueCameFromAndCreatesNothing) {
  TempDir t;
  std::vector<std::string> v = defaults(t / "never");
  // Line 1 a comment, line 2 empty, then the settings; one setting's line
  // runs over 80 characters, so its tail becomes the next setting.
  std::string text = "# station\n\n" + cfg_with(v, "QQ0BBS\n/srv/files offer\n");
  size_t at = text.find("Indent =");
  text.insert(text.find('\n', at), std::string(80, ' ') + "Dir size = 4000");
  write_file(t / "z.cfg", text);
  Config cfg;
  ConfigLayout where;
  ASSERT_EQ(load_config(t / "z.cfg", cfg, &where), ConfigResult::Ok);
  EXPECT_FALSE(plat::exists(t / "never"));  // MoveDir is not created
  ASSERT_EQ(where.settings.size(), 18u);
  EXPECT_EQ(where.settings[0].line, 3);
  EXPECT_EQ(where.settings[0].text, "Version = 9999\n");
  EXPECT_EQ(where.settings[14].line, 17);  // Indent
  EXPECT_FALSE(where.settings[14].piece);
  EXPECT_EQ(where.settings[15].line, 17);  // the rest of Indent's line, read as dir_size
  EXPECT_TRUE(where.settings[15].piece);
  EXPECT_EQ(cfg.dir_size, 4000);
  EXPECT_EQ(where.settings[17].line, 19);  // No_bbs is what Max req's line says
  EXPECT_EQ(cfg.No_bbs, 10);
  EXPECT_EQ(where.bbs.size(), 3u);  // ten promised, three lines left
  EXPECT_TRUE(where.dirs.empty());
}
