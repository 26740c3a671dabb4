// The annotated configuration the package installs as /etc/zeb-7/zeb-7.cfg:
// read by the same code as zeb-7, it must give the values its comments
// promise, and the examples in its comments must work when uncommented.
#include <gtest/gtest.h>

#include <sstream>

#include "config/config.h"
#include "test_util.h"

using testutil::read_file;
using testutil::TempDir;
using testutil::write_file;

namespace {

const std::string kPackaged = PACKAGING_DIR "/zeb-7.cfg";

// The packaged file with its /srv/zeb directories moved under `root`, as an
// operator edits it for a station.
std::string moved_to(const std::string& root) {
  std::string text = read_file(kPackaged);
  for (size_t at = 0; (at = text.find("/srv/zeb", at)) != std::string::npos; at += root.size())
    text.replace(at, 8, root);
  return text;
}

void replace_line(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find("\n" + from + "\n");
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at + 1, from.size(), to);
}

}  // namespace

TEST(PackagedConfig, EveryLineIsReadWhole) {
  // A longer line is read as two, a blank-led one is a setting: either would
  // shift every later setting.
  std::istringstream in(read_file(kPackaged));
  ASSERT_FALSE(in.str().empty()) << kPackaged;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    EXPECT_LT(line.size(), 80u) << "line " << n;
    EXPECT_TRUE(line.empty() || (line[0] != ' ' && line[0] != '\t')) << "line " << n;
  }
}

TEST(PackagedConfig, GivesTheSafeDefaultsItDescribes) {
  TempDir t;
  write_file(t / "zeb-7.cfg", moved_to(t.path()));
  Config cfg;
  ASSERT_EQ(read_config(t / "zeb-7.cfg", cfg), ConfigResult::Ok);
  EXPECT_EQ(cfg.version, 9999);
  EXPECT_EQ(cfg.InAck, 1);
  EXPECT_EQ(cfg.ack_file, "ack.txt");
  EXPECT_EQ(cfg.debug, 0);
  EXPECT_EQ(cfg.zeb, t.path());
  EXPECT_EQ(cfg.zeb_capture, t / "capture");
  EXPECT_EQ(cfg.dirc, "dirc.lst");
  EXPECT_EQ(cfg.move, 1);
  EXPECT_EQ(cfg.MoveDir, t / "received");
  EXPECT_EQ(cfg.p7ver, 225);
  EXPECT_EQ(cfg.size, 3000);
  EXPECT_EQ(cfg.Num_per, 0);
  EXPECT_EQ(cfg.AutoKill, 0);
  EXPECT_EQ(cfg.Zeb_kill, 0);
  EXPECT_EQ(cfg.Indent, 0);
  EXPECT_EQ(cfg.dir_size, 3000);
  EXPECT_EQ(cfg.Maxreq, 10);
  EXPECT_EQ(cfg.No_bbs, 0);
  EXPECT_TRUE(cfg.Bbs_call.empty());
  EXPECT_TRUE(cfg.dir_list.empty());
}

TEST(PackagedConfig, CommentedExamplesWorkWhenUncommented) {
  TempDir t;
  std::string text = moved_to(t.path());
  replace_line(text, "Number of BBS calls      = 0", "Number of BBS calls      = 1");
  replace_line(text, "#QQ0BBS", "QQ0BBS");
  replace_line(text, "#" + t.path() + "/files Files on offer", t.path() + "/files Files on offer");
  write_file(t / "zeb-7.cfg", text);
  Config cfg;
  ASSERT_EQ(read_config(t / "zeb-7.cfg", cfg), ConfigResult::Ok);
  EXPECT_EQ(cfg.Maxreq, 10);
  EXPECT_EQ(cfg.Bbs_call, std::vector<std::string>{"QQ0BBS"});
  EXPECT_EQ(cfg.dir_list, std::vector<std::string>{t.path() + "/files Files on offer\n"});
}
