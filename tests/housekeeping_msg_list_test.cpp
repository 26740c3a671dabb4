// Reading the host's section lists: line numbers and the backward steps.
#include <gtest/gtest.h>

#include "housekeeping/msg_list.h"
#include "test_util.h"

TEST(MsgList, NumberOfALine) {
  struct Case {
    std::string line;
    int32_t value;
    size_t at;
    bool has_digits;
  } cases[] = {
      {"F123                 title\n", 123, 1, true},
      {"K  4711x\n", 4711, 3, true},
      {"*\t99\n", 99, 2, true},
      {"F70000\n", 70000, 1, true},
      {"F-5\n", 0, 1, false},  // no sign: not a number
      {"F title\n", 0, 2, false},
      {"F", 0, 1, false},
      {"", 0, 1, false},
      {"F99999999999\n", 2147483647, 1, true},
  };
  for (const auto& c : cases) {
    ListNumber n = list_number(c.line);
    EXPECT_EQ(n.value, c.value) << c.line;
    EXPECT_EQ(n.at, c.at) << c.line;
    EXPECT_EQ(n.has_digits, c.has_digits) << c.line;
  }
}

// A list of 80-byte lines numbered first, first+1, ...
static std::string numbered_list(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    std::string l = "F" + std::to_string(first + i);
    l.resize(79, ' ');
    s += l + "\n";
  }
  return s;
}

TEST(MsgList, StepBackStopsAtTheFirstLineNotAboveTheLimit) {
  testutil::TempDir t;
  testutil::write_file(t / "L.LST", numbered_list(1, 50));  // 4000 bytes
  struct Case {
    int32_t limit;
    long start;
  } cases[] = {
      // From the end: 3200 (line 41), 2480 (line 32), 1760 (line 23), ...
      {45, 3200}, {41, 3200}, {40, 2480}, {31, 1760}, {30, 1760}, {23, 1760},
      {22, 1040}, {5, 320},   {4, 0},     {0, 0},     {-7, 0},
  };
  plat::File f(t / "L.LST", "rb");
  ASSERT_TRUE(f);
  for (const auto& c : cases) EXPECT_EQ(step_back(f, 4000, c.limit), c.start) << c.limit;
  // A short list has no room to step back at all.
  EXPECT_EQ(step_back(f, 799, 0), 0);
  // An empty list.
  testutil::write_file(t / "E.LST", "");
  plat::File e(t / "E.LST", "rb");
  EXPECT_EQ(step_back(e, 0, 5), 0);
}
