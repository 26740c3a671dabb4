// The Dirc file as the file lookup and zeb-7-admin's offer read it.
#include <gtest/gtest.h>

#include "server/dirc_file.h"
#include "test_util.h"

// Per the expectations, a line starting with '&' gives a directory and the next line's first word
// gives the entry name; a word after the path sets text, and lines outside such a pair, like
// Heading and LOOSE.TXT, are skipped.
TEST(DircFile, PairsEachDirectoryLineWithTheLineBelowIt) {
  testutil::TempDir d;
  testutil::write_file(d / "dirc.lst",
                       "Heading\n"
                       "&/srv/files\n"
                       "FRED.ZIP   a zip\n"
                       "LOOSE.TXT  not under a directory line\n"
                       "&/srv/texts text\n"
                       "README.TXT about\n"
                       "&/srv/a\n"
                       "&/srv/b\n"        // taken as the entry line of /srv/a
                       "B.TXT  never found\n"
                       "&/srv/" + std::string(80, 'x') + "\n"
                       "CUT.TXT\n"
                       "&/srv/last\n"
                       "LAST.BIN");
  plat::File f(d / "dirc.lst", "rt");
  DircReader r(f);
  DircEntry e;
  struct Want {
    std::string name, dir;
    bool text, whole;
    int line;
  };
  // A directory line longer than the reader takes is cut: dir keeps /srv/ and 74 x's, dir_whole
  // turns false, and the six x's left over are read as that directory's entry, so CUT.TXT is never
  // paired; the last line is read without a newline.
  std::vector<Want> want = {{"FRED.ZIP", "/srv/files", false, true, 2},
                            {"README.TXT", "/srv/texts", true, true, 5},
                            {"&/srv/b", "/srv/a", false, true, 7},
                            {std::string(6, 'x'), "/srv/" + std::string(74, 'x'), false, false, 10},
                            {"LAST.BIN", "/srv/last", false, true, 13}};
  for (const Want& w : want) {
    ASSERT_TRUE(r.next(e)) << w.name;
    EXPECT_EQ(e.name, w.name);
    EXPECT_EQ(e.dir, w.dir);
    EXPECT_EQ(e.text, w.text) << w.name;
    EXPECT_EQ(e.dir_whole, w.whole) << w.name;
    EXPECT_EQ(e.line, w.line) << w.name;
  }
  EXPECT_FALSE(r.next(e));
}

// An empty dir, or one not ending in a separator, gets a backslash before the name; one ending in
// '/' or '\' gets none.
TEST(DircFile, OfferedPathAddsOneSeparator) {
  DircEntry e;
  for (auto [dir, path] : {std::pair{"/srv/files", "/srv/files\\X"}, {"/srv/files/", "/srv/files/X"},
                           {"C:\\FILES\\", "C:\\FILES\\X"}, {"", "\\X"}}) {
    e.dir = dir;
    EXPECT_EQ(offered_path(e, "X"), path);
  }
}
