#include "sevenplus/run_7plus.h"

#include <gtest/gtest.h>

#include "test_util.h"

TEST(Run7plus, PassesEachArgumentAsOneWordAndCapturesOutput) {
  testutil::Station s;
  auto run = testutil::make_run(s);
  testutil::write_file(s.root() + "/script.sh", "echo \"Decoding successful! 'x', 1 bytes.\"\n");
  ::setenv("FAKE7PLUS_ARGS", (s.root() + "/args").c_str(), 1);
  ::setenv("FAKE7PLUS_SCRIPT", (s.root() + "/script.sh").c_str(), 1);
  {
    plat::DirSaver saver;
    ASSERT_TRUE(plat::change_dir(s.capture()));
    run_7plus(run, {"-k", "a;touch x", "$(id)", "two words"});
  }
  ::unsetenv("FAKE7PLUS_ARGS");
  ::unsetenv("FAKE7PLUS_SCRIPT");
  EXPECT_EQ(testutil::read_file(s.root() + "/args"), "--\n-k\na;touch x\n$(id)\ntwo words\n");
  EXPECT_FALSE(testutil::file_exists(s.capture() + "/x"));
  bool opened = false;
  auto lines = read_7presu(run.cfg.zeb_capture, &opened);
  EXPECT_TRUE(opened);
  EXPECT_EQ(lines, (std::vector<std::string>{"Decoding successful! 'x', 1 bytes.\n"}));
  read_7presu(s.zeb(), &opened);
  EXPECT_FALSE(opened);
}
