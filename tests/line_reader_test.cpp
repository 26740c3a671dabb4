#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "test_util.h"

namespace {

// Texts made of the bytes that matter to line reading, in every mix: line
// ends, CRs alone and in pairs, NULs, pieces at and around the limit.
std::vector<std::string> awkward_texts() {
  std::vector<std::string> texts = {
      "",
      "\n",
      "\r",
      "\r\n",
      "one\ntwo",
      "one\r\ntwo\r\n",
      "lone\rcr\r\r\nend\r",
      std::string("nul\0inside\n", 11),
      std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n" + std::string(81, 'c'),
      std::string(80, 'd') + "\r",
      std::string(79, 'e') + "\r",
      std::string(80, 'f') + "\n",
      std::string(160, 'g'),
      // Longer than a line is gathered in, and a pair across the end of a
      // page, where a small file's buffer ends.
      std::string(600, 'h') + "\n" + std::string(300, 'i'),
      std::string(4095, 'j') + "\r\n" + std::string(5, 'k'),
  };
  std::mt19937 rng(7);
  const char alphabet[] = {'a', '\r', '\n', '\0', 'b'};
  for (int t = 0; t < 40; ++t) {
    std::string s(rng() % 400, ' ');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    texts.push_back(s);
  }
  return texts;
}

}  // namespace

// The reader must hand out what the C library's text-mode line read does:
// the same pieces, the end met after the same read, the offset as stored,
// whatever the block size and the limit.
TEST(LineReader, ReadsAsTextModeFileDoes) {
  testutil::TempDir dir;
  for (const std::string& text : awkward_texts()) {
    testutil::write_file(dir / "f", text);
    for (size_t limit : {1, 2, 80, 1000}) {
      for (size_t block : {1, 3, 81, 65536}) {
        SCOPED_TRACE(testing::PrintToString(text) + " limit " + std::to_string(limit) +
                     " block " + std::to_string(block));
        plat::File want(dir / "f", "rt");
        plat::File raw(dir / "f", "rb");
        plat::LineReader got(raw.fd(), 0, block);
        long long folded = 0;
        while (true) {
          std::string a;
          std::string_view b;
          bool ra = want.read_line(a, limit);
          ASSERT_EQ(ra, got.next(b, limit));
          ASSERT_EQ(a, std::string(b));
          ASSERT_EQ(std::feof(want.raw()) != 0, got.eof());
          ASSERT_EQ(want.tell(), got.tell());
          if (!ra) break;
        }
        for (size_t i = 0; i + 1 < text.size(); ++i) folded += text[i] == '\r' && text[i + 1] == '\n';
        EXPECT_EQ(got.folded(), folded);
      }
    }
  }
}

// Reading a block at a time folds CR LF exactly as a character at a time
// does, also where a pair is split between two blocks.
TEST(LineReader, TextModeBlockReadFoldsLikeLineReads) {
  testutil::TempDir dir;
  for (const std::string& text : awkward_texts()) {
    testutil::write_file(dir / "f", text);
    std::string by_lines, line;
    {
      plat::File f(dir / "f", "rt");
      while (f.read_line(line, 80)) by_lines += line;
    }
    for (size_t block : {1, 2, 5, 8000}) {
      SCOPED_TRACE(testing::PrintToString(text) + " block " + std::to_string(block));
      plat::File f(dir / "f", "rt");
      std::string by_blocks;
      std::vector<char> buf(block);
      while (size_t n = f.read(buf.data(), buf.size())) by_blocks.append(buf.data(), n);
      EXPECT_EQ(by_blocks, by_lines);
    }
  }
}
