// The send queue's counter "numb.7" as zeb-7 and zeb-7-admin read it.
#include <gtest/gtest.h>

#include "server/counter.h"

namespace {

// Builds a record in the layout the cases expect: the year as two bytes, low byte first (2026 is
// 0x07EA, giving 0xEA then 0x07), then one byte for the day and one for the month, then the text
// that holds the two counts.
std::string bytes(int year, int day, int mon, const std::string& text) {
  std::string s;
  s += static_cast<char>(year & 0xff);
  s += static_cast<char>(year >> 8);
  s += static_cast<char>(day);
  s += static_cast<char>(mon);
  return s + text;
}

}  // namespace

TEST(Counter, ReadsWhatIsThereAndZeroForTheRest) {
  struct Case {
    const char* name;
    std::string in;
    int year, day, mon, sent, waiting;
  } cases[] = {
      {"normal", bytes(2026, 13, 12, "0003 0002"), 2026, 13, 12, 3, 2},
      {"wide numbers", bytes(1995, 1, 2, "12345 67890"), 1995, 1, 2, 12345, 67890},
      {"waiting cut off", bytes(2026, 1, 1, "0004 "), 2026, 1, 1, 4, 0},
      {"garbled", bytes(2026, 1, 1, "xx 12"), 2026, 1, 1, 0, 0},
      {"text ends at NUL", bytes(2026, 1, 1, std::string("0001\0 9", 7)), 2026, 1, 1, 1, 0},
      {"date only, cut short", std::string("\xea\x07", 2), 2026, 0, 0, 0, 0},
      {"empty", "", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every field is checked in every case, so input that is short, cut off or unreadable must
    // leave zero in whatever could not be read.
    Counter k = parse_counter(c.in);
    EXPECT_EQ(k.date.da_year, c.year);
    EXPECT_EQ(k.date.da_day, c.day);
    EXPECT_EQ(k.date.da_mon, c.mon);
    EXPECT_EQ(k.sent, c.sent);
    EXPECT_EQ(k.waiting, c.waiting);
  }
}
