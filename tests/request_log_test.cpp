// The request log's lines: what zeb-7 writes, zeb-7-admin reads back.
#include <gtest/gtest.h>

#include "message/request_log.h"
#include "server/send_file.h"

// Each result code is turned into its text by result_text and put behind the prefix the server
// writes. The line must parse back to a File entry with the same sender, request and code. With no
// leading date, the date stays empty.
TEST(RequestLog, EveryLineTheServerWritesParsesBack) {
  for (int code : {kSentWhole, kNotListed, kNoDirc, kBadPart, kFileMissing, kSentPart}) {
    std::string line = std::string("Request from : QQ1ABC@QQ0BBS.#QQ.EU for /REQFIL FRED.ZIP P3 : ") +
                       result_text(code);
    std::optional<LogEntry> e = parse_log_line(line);
    ASSERT_TRUE(e) << line;
    EXPECT_EQ(e->kind, LogEntry::File);
    EXPECT_EQ(e->from, "QQ1ABC@QQ0BBS.#QQ.EU");
    EXPECT_EQ(e->request, "/REQFIL FRED.ZIP P3");
    EXPECT_EQ(e->result, code) << line;
    EXPECT_FALSE(e->date);
  }
}

// A leading date is split into year, month and day, and a CR before the newline is accepted. Lines
// with an unknown result text, or without the request form, are rejected.
TEST(RequestLog, ListingHelpDatesAndStrangers) {
  std::optional<LogEntry> dir = parse_log_line("2026-12-13 Request from : QQ1ABC for Dir List\n");
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->kind, LogEntry::DirList);
  EXPECT_EQ(dir->from, "QQ1ABC");
  ASSERT_TRUE(dir->date);
  EXPECT_EQ(dir->date->da_year, 2026);
  EXPECT_EQ(dir->date->da_mon, 12);
  EXPECT_EQ(dir->date->da_day, 13);

  std::optional<LogEntry> how = parse_log_line("Request from : QQ2XY for How to\r\n");
  ASSERT_TRUE(how);
  EXPECT_EQ(how->kind, LogEntry::HowTo);

  for (const char* junk : {"", "\n", "Request from : QQ1ABC for /REQFIL X : Something else\n",
                           "2026-12-13 hello\n", "Request from QQ1ABC\n"})
    EXPECT_FALSE(parse_log_line(junk)) << junk;
}
