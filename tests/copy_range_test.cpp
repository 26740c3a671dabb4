/*
 * Tests copy_range over both copy paths. The first test checks that copied bytes land between text
 * buffered before and after the call, for append and write modes. It also covers several ranges: a
 * negative length meaning to the end, an empty range and a start at the file's end. It then checks
 * that the input's position stays at 0. The second test checks that a failed write is reported as
 * -1.
 */
#include "platform/copy_range.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "test_util.h"

// Both ways of copying give the same bytes, onto a file opened for
// appending or for writing, with what was buffered before the copy in front
// of it and what is written after behind it.
TEST(CopyRange, CopiesTheRangeBetweenBufferedWrites) {
  std::string source;
  for (int i = 0; i < 30000; ++i) source += "line " + std::to_string(i) + "\r\n";
  struct Case {
    long long from, len;
  };
  const Case cases[] = {{0, -1}, {5, 100}, {7, -1}, {0, 0}, {static_cast<long long>(source.size()), -1}};
  testutil::TempDir dir;
  testutil::write_file(dir / "in", source);
  for (plat::CopyPath path : {plat::CopyPath::Kernel, plat::CopyPath::UserSpace}) {
    for (const char* mode : {"ab", "wb"}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(mode) + (path == plat::CopyPath::Kernel ? " kernel" : " user") +
                     " from " + std::to_string(c.from) + " len " + std::to_string(c.len));
        testutil::write_file(dir / "out", "old\n");
        // A negative length is expected to copy through the end of the source, as substr with npos
        // does.
        const std::string range = source.substr(c.from, c.len < 0 ? std::string::npos : c.len);
        // "ab" keeps the file's old text in front, while "wb" truncates it away.
        std::string want = std::string(mode) == "ab" ? "old\n" : "";
        want += "before\n" + range + "after\n";
        plat::File in(dir / "in", "rb");
        plat::File out(dir / "out", mode);
        ASSERT_TRUE(out.write("before\n"));
        long long n = plat::copy_range(in, c.from, c.len, out, path);
        EXPECT_EQ(n, static_cast<long long>(range.size()));
        ASSERT_TRUE(out.write("after\n"));
        ASSERT_TRUE(out.close());
        EXPECT_EQ(testutil::read_file(dir / "out"), want);
        // The copy reads at the given offset without moving the input file's own position.
        EXPECT_EQ(in.tell(), 0);
      }
    }
  }
}

TEST(CopyRange, ReportsAFailedWrite) {
  testutil::TempDir dir;
  testutil::write_file(dir / "in", std::string(100000, 'x'));
  plat::File in(dir / "in", "rb");
  // /dev/full opens normally but fails every write for lack of space, so each copy path must
  // return -1.
  plat::File out("/dev/full", "wb");
  ASSERT_TRUE(out);
  for (plat::CopyPath path : {plat::CopyPath::Kernel, plat::CopyPath::UserSpace})
    EXPECT_EQ(plat::copy_range(in, 0, -1, out, path), -1);
}
