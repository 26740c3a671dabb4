/*
 * Runs WorkDir against a scripted fake 7plus and checks that the capture directory ends up as the
 * script left the work directory. The base's parts are brought in under lower-case names, and
 * removals and new files are carried back. A name that already existed keeps its stored spelling,
 * and the work directory is gone afterwards.
 */
#include "sevenplus/workdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "receiving_helpers.h"
#include "test_util.h"

using receiving::FakeScript;
using testutil::list_dir;
using testutil::read_file;
using testutil::write_file;

TEST(WorkDir, CaptureDirectoryFollowsWhat7plusDidToItsFiles) {
  // 7plus removes a part it used, replaces the decode state by a new file,
  // adds an index, and writes a file under a station file's name.
  const char* script =
      "rm fred.p01\n"
      "printf new > x && mv x fred.7mf\n"
      "printf index > fred.7ix\n"
      "printf forged > mail.in\n";
  for (bool host_dir : {false, true}) {
    SCOPED_TRACE(host_dir ? "captures in the host directory" : "own capture directory");
    testutil::Station s;
    ::Run run = testutil::make_run(s);
    if (host_dir) run.cfg.zeb_capture = run.cfg.zeb;
    const std::string cap = host_dir ? s.zeb() : s.capture();
    // Mixed-case names of base FRED are all brought in lower-cased; other.p01 belongs to another
    // base and stays out.
    write_file(cap + "/FRED.P01", "part 1");
    write_file(cap + "/fred.p02", "part 2");
    write_file(cap + "/FRED.7MF", "old");
    write_file(cap + "/other.p01", "not this file's");
    FakeScript fake(s, script);
    std::string work;
    {
      WorkDir w(run);
      ASSERT_TRUE(w.ok());
      work = w.path();
      w.bring_in("FRED");
      EXPECT_EQ(list_dir(plat::native(work)),
                (std::vector<std::string>{"fred.7mf", "fred.p01", "fred.p02"}));
      w.run_7plus({"-k", "fred"});
      w.send_back();
    }
    EXPECT_FALSE(testutil::file_exists(plat::native(work)));
    std::vector<std::string> left = {"FRED.7MF", "fred.7ix", "fred.p02", "other.p01"};
    // When capturing into the host directory, the script's mail.in is not carried back there;
    // 7plus and msgs are the station's own.
    if (host_dir) left = {"7plus", "FRED.7MF", "fred.7ix", "fred.p02", "msgs", "other.p01"};
    else left.insert(left.begin() + 3, "mail.in");  // no station file there
    EXPECT_EQ(list_dir(cap), left);
    EXPECT_EQ(read_file(cap + "/FRED.7MF"), "new");
    EXPECT_EQ(read_file(cap + "/fred.p02"), "part 2");
  }
}
