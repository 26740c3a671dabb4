/*
 * Checks TextReader, reading a file opened in binary mode, against plat::File in text mode line by
 * line. The inputs cover LF, CRLF, lone CR and lines around the length limit. A second test checks
 * that copy_rest writes the bytes after the current line unchanged.
 */
#include "server/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

// The reader must see a file exactly as plat::File in text mode does: the
// same lines, the end met after the same read, and the offset as stored.
TEST(TextReader, ReadsLikeTextModeWithOffsetsAsStored) {
  // Lengths 79, 80 and 81 sit around the limit of 80 passed to read_line.
  const std::vector<std::string> inputs = {
      "",
      "one\ntwo\n",
      "one\r\ntwo",
      "cr at the end\r",
      "lone\rcr\r\r\nend\r\n",
      std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n" + std::string(81, 'c'),
      std::string(200, 'x'),
  };
  testutil::TempDir dir;
  for (const std::string& text : inputs) {
    // Blocks of 1 and 3 bytes make a CRLF straddle two refills; 8000 holds every input at once.
    for (size_t block : {1, 3, 8000}) {
      SCOPED_TRACE(testing::PrintToString(text) + " block " + std::to_string(block));
      testutil::write_file(dir / "f", text);
      plat::File want_f(dir / "f", "rt");
      plat::File got_f(dir / "f", "rb");
      TextReader got(got_f, block);
      // Reading on after the end compares the return value, eof flag and offset there too.
      for (int i = 0; i < 10; ++i) {
        std::string a, b;
        bool ra = want_f.read_line(a, 80);
        bool rb = got.read_line(b, 80);
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(a, b);
        EXPECT_EQ(std::feof(want_f.raw()) != 0, got.eof());
        EXPECT_EQ(want_f.tell(), got.tell());
      }
    }
  }
}

TEST(TextReader, CopiesTheRestAsStored) {
  testutil::TempDir dir;
  testutil::write_file(dir / "f", "first\r\nsecond\r\nthird\r\n");
  plat::File in(dir / "f", "rb");
  // A 4-byte block leaves the reader holding bytes beyond "first\r\n", so copy_rest must start at
  // the reader's position, not the file's.
  TextReader r(in, 4);
  std::string line;
  ASSERT_TRUE(r.read_line(line));
  EXPECT_EQ(line, "first\n");
  {
    plat::File out(dir / "rest", "wb");
    EXPECT_TRUE(r.copy_rest(out));
  }
  EXPECT_EQ(testutil::read_file(dir / "rest"), "second\r\nthird\r\n");
  EXPECT_TRUE(r.eof());
}
