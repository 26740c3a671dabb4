#include "server/queue_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "test_util.h"

namespace {

// The messages as a line-by-line release takes them: read a line, count a
// message, read on to a "/EX" piece or the end.
QueueHead by_lines(const std::string& path, int count) {
  plat::File f(path, "rt");
  QueueHead h;
  std::string line;
  while (h.messages < count) {
    if (!f.read_line(line, 80)) break;
    ++h.messages;
    do {
      if (line == "/EX\n" || line == "/EX") break;
    } while (f.read_line(line, 80));
  }
  h.end = f.tell();
  return h;
}

}  // namespace

// Looking only at the "/EX"s finds the same messages as reading every line:
// "/EX" where a piece begins (a line start, 80 characters into a long line),
// with LF, CR LF or the end behind it; not inside a line, not before other
// characters. CR LFs in what is taken are reported.
TEST(QueueScan, FindsTheMessagesALineReadFinds) {
  std::vector<std::string> queues = {
      "",
      "/EX",
      "/EX\n/EX\r\n/EX",
      "no end at all\n",
      "a\n/EX\nb\n/EX\ntail",
      std::string(80, 'x') + "/EX\n" + std::string(79, 'y') + "/EX\n" + std::string(160, 'z') + "/EX\r\n",
      "a/EX\n/EXX\n/EX \n/EX\r\r\n/ex\n/EX\n",
  };
  std::mt19937 rng(3);
  const std::vector<std::string> bits = {"/EX\n", "/EX\r\n", "/EX", "line\n", "\r", "\n",
                                         std::string(79, 'p'), std::string(80, 'q'),
                                         std::string("\0/EX\n", 5), "spQQ1ABC<QQ0ZZZ\n"};
  for (int t = 0; t < 80; ++t) {
    std::string s;
    for (int k = static_cast<int>(rng() % 200); k > 0; --k) s += bits[rng() % bits.size()];
    queues.push_back(s);
  }
  testutil::TempDir dir;
  for (const std::string& q : queues) {
    testutil::write_file(dir / "mail.7", q);
    for (int count : {1, 2, 5, 1000}) {
      const QueueHead want = by_lines(dir / "mail.7", count);
      const bool crlf = q.substr(0, static_cast<size_t>(want.end)).find("\r\n") != std::string::npos;
      for (size_t block : {1, 100, 65536}) {
        SCOPED_TRACE(testing::PrintToString(q) + " count " + std::to_string(count) + " block " +
                     std::to_string(block));
        plat::File f(dir / "mail.7", "rb");
        const QueueHead got = find_messages(f, count, block);
        EXPECT_EQ(got.messages, want.messages);
        EXPECT_EQ(got.end, want.end);
        EXPECT_EQ(got.crlf, crlf);
      }
    }
  }
}
