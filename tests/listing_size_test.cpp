#include "server/listing_size.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "test_util.h"

// The size found from the "&"s and CRs alone is the size of the kept pieces
// as a text-mode line read gives them, whatever the file holds and wherever
// the blocks end; a kept piece that ends with a CR, or with a CR before its
// LF, is always flagged.
TEST(ListingSize, IsTheSizeOfTheKeptPieces) {
  std::vector<std::string> texts = {
      "",
      "&",
      "&dir\n",
      "&dir\r\nA.ZIP\r\n",
      std::string(80, 'a') + "&not a directory\n" + std::string(160, 'b') + "&\r\n&",
      std::string(79, 'a') + "\r&dir\n\nB\n",
      std::string(78, 'a') + "\r\r\nB",
      std::string(79, '&') + "\r\n" + std::string(81, '&'),
  };
  std::mt19937 rng(11);
  const std::vector<std::string> bits = {"a", "&", "\r", "\n", "\r\n", std::string(37, 'x'),
                                         "&dir\n", std::string(79, 'y'), "\n&"};
  for (int t = 0; t < 60; ++t) {
    std::string s;
    for (int k = static_cast<int>(rng() % 300); k > 0; --k) s += bits[rng() % bits.size()];
    texts.push_back(s);
  }
  testutil::TempDir dir;
  for (const std::string& text : texts) {
    testutil::write_file(dir / "dirc", text);
    long long want = 0;
    bool seam = false;
    {
      plat::File f(dir / "dirc", "rt");
      std::string piece;
      while (f.read_line(piece, 80)) {
        if (piece[0] == '&') continue;
        want += static_cast<long long>(piece.size());
        const size_t n = piece.size();
        seam = seam || piece[n - 1] == '\r' || (n > 1 && piece[n - 2] == '\r');
      }
    }
    for (size_t block : {1, 500, 65536}) {
      SCOPED_TRACE(testing::PrintToString(text) + " block " + std::to_string(block));
      plat::File f(dir / "dirc", "rb");
      ListingSize got = listing_size(f, block);
      EXPECT_EQ(got.bytes, want);
      if (seam) {
        EXPECT_TRUE(got.lone_cr);
      }
    }
  }
}
