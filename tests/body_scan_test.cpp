/*
 * Tests scan_body, which reads a message body line by line and records what it finds in the Run:
 * file requests, /REQDIR, /REQINFO and acknowledgement counts, a FROM or AUTO7P/7PSERV sender that
 * replaces the header's, and the last R: line. Each check goes through scan(), which builds a
 * station message, reads its title, opens the trace and then calls scan_body on the rest. It then
 * reads back the trace and mail.in texts, the only files the scan writes. Most tests are tables
 * whose `what` label is printed with any failing expectation.
 */
#include "message/body_scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"

namespace {

using Lines = std::vector<std::string>;

// Values scan() copies into run.cfg. Cases give them in order as {Indent, InAck, Maxreq}, so {}
// means Indent off, InAck on and a limit of 5 requests.
struct Settings {
  int Indent = 0;
  int InAck = 1;
  int Maxreq = 5;
};

// One scan's outcome: the Run as scan_body left it, plus the trace and mail.in text copied out of
// the station before it is destroyed.
struct Scanned {
  ::Run run;
  std::string trace;
  std::string mail_in;
};

// Scans a message whose title and body are `text` (the header already read),
// with the sender QQ1ABC as the header gave it.
Scanned scan(const std::string& text, Settings set = Settings()) {
  // The station lives only for this call, so everything a test checks is copied into the returned
  // value.
  testutil::Station s;
  Scanned o{testutil::make_run(s), "", ""};
  // The cfg fields are narrower than int. Tables keep plain ints, including the Maxreq of -1 used
  // below.
  o.run.cfg.Indent = static_cast<uint8_t>(set.Indent);
  o.run.cfg.InAck = static_cast<uint8_t>(set.InAck);
  o.run.cfg.Maxreq = static_cast<int16_t>(set.Maxreq);
  o.run.Senders_callsign = "QQ1ABC";
  o.run.infile = s.message("1", text);
  // The title is read here, up to 79 characters, so scan_body starts on the first body line, as it
  // would after the header.
  plat::File msg(o.run.infile, "rt");
  msg.read_line(o.run.msg_title, 79);
  o.run.open_trace();
  scan_body(o.run, msg);
  // scan_body must close the file it was given. This is checked on every scan.
  EXPECT_FALSE(msg.is_open());
  // Closing the trace first makes its file complete before s.trace() reads it.
  o.run.dbg.close();
  o.trace = s.trace();
  o.mail_in = s.mail_in();
  return o;
}

// Ends every line with a newline, the last included, so {"Hi", ""} gives "Hi\n\n".
std::string join(const Lines& lines) {
  std::string t;
  for (const auto& l : lines) t += l + "\n";
  return t;
}

// The search resumes one past each match, so overlapping matches count: "aaa" holds "aa" twice.
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace

// Commands alone never write mail.in. Each case gives the lines (title first), the stored requests
// and the info, reqdir and ack counts expected.
TEST(BodyScan, Commands) {
  struct Case {
    const char* what;
    Settings set;
    Lines lines;  // title first
    Lines reqs;
    int info, reqdir, ack;
  };
  // Worked cases: "/qsl" after "/ack" raises ack to 2, while "/ack" after "/qsl" leaves 1. A bare
  // "/REQFIL" is stored with its line break and a blank. A request after 76 characters on one line
  // is not found, because the line is split by the read limit.
  const Case cases[] = {
      {"title /ack", {}, {"/ack", "hi"}, {}, 0, 0, 1},
      {"title /REQDIR", {}, {"/REQDIR", "hi"}, {}, 0, 1, 0},
      {"/REQDIRS and /REQINFO", {}, {"Hi", "/REQDIRS", "/REQINFO please"}, {}, 1, 1, 0},
      {"/ack after blanks and tabs, no Indent", {}, {"Hi", " \t /ack"}, {}, 0, 0, 1},
      {"/ACKNOWLEDGE", {}, {"Hi", "/ACKNOWLEDGE"}, {}, 0, 0, 1},
      {"/qsl after /ack", {}, {"Hi", "/ack", "/QSL"}, {}, 0, 0, 2},
      {"/ack after /qsl", {}, {"Hi", "/qsl", "/Ack"}, {}, 0, 0, 1},
      {"/ack not first on the line", {}, {"Hi", "x /ack"}, {}, 0, 0, 0},
      {"InAck off", {0, 0, 5}, {"/ack", "/qsl"}, {}, 0, 0, 0},
      {"indented request, no Indent", {}, {"Hi", "  /REQFIL FRED.ZIP", " /REQDIR"}, {}, 0, 0, 0},
      {"indented request with Indent",
       {1, 1, 5},
       {"Hi", "  /REQFIL FRED.ZIP", " /REQDIR", "   /REQINFO"},
       {"/REQFIL FRED.ZIP"},
       1, 1, 0},
      {"tab before a request, with Indent", {1, 1, 5}, {"Hi", "\t/REQFIL FRED.ZIP"}, {}, 0, 0, 0},
      {"lower-case request is upper-cased", {}, {"Hi", "/reqfil fred.zip 3"},
       {"/REQFIL FRED.ZIP 3"}, 0, 0, 0},
      {"blanks kept inside and at the end", {}, {"Hi", "/REQFIL   FRED.ZIP  3  "},
       {"/REQFIL FRED.ZIP  3  "}, 0, 0, 0},
      {"request word alone keeps its line break", {}, {"Hi", "/REQFIL"}, {"/REQFIL\n "}, 0, 0, 0},
      {"tab belongs to the word", {}, {"Hi", "/REQFIL\tFRED.ZIP"}, {"/REQFIL\tFRED.ZIP\n "}, 0, 0, 0},
      {"request word then only blanks", {}, {"Hi", "/REQFIL   "}, {"/REQFIL "}, 0, 0, 0},
      {"/REQFILX is a request", {}, {"Hi", "/REQFILX A"}, {"/REQFILX A"}, 0, 0, 0},
      {"requests in message order", {}, {"/REQFIL A", "/REQFIL B 2", "/REQFIL C"},
       {"/REQFIL A", "/REQFIL B 2", "/REQFIL C"}, 0, 0, 0},
      {"empty lines skipped", {}, {"Hi", "", "/REQFIL A", ""}, {"/REQFIL A"}, 0, 0, 0},
      {"command split by the line limit",
       {},
       {"Hi", std::string(76, 'x') + "/REQFIL A"},
       {},
       0, 0, 0},
  };
  for (const auto& c : cases) {
    Scanned o = scan(join(c.lines), c.set);
    EXPECT_EQ(o.run.reqs, c.reqs) << c.what;
    // no_reqs must always match the number of stored requests.
    EXPECT_EQ(o.run.no_reqs, static_cast<int>(c.reqs.size())) << c.what;
    EXPECT_EQ(o.run.info, c.info) << c.what;
    EXPECT_EQ(o.run.reqdir, c.reqdir) << c.what;
    EXPECT_EQ(o.run.ack, c.ack) << c.what;
    EXPECT_EQ(o.mail_in, "") << c.what;
  }
}

// The sender starts as QQ1ABC, set by scan(). A FROM: or server line replaces it, upper-cased, and
// sets send or auto7. rline keeps only the last R: line, with its newline.
TEST(BodyScan, AddressesAndRoutingLines) {
  struct Case {
    const char* what;
    Lines lines;
    std::string sender;
    int auto7, send;
    std::string rline;
    std::string trace;
  };
  const Case cases[] = {
      {"nothing found", {"Hi", "just text"}, "QQ1ABC", 0, 0, "", ""},
      {"last R: line counts",
       {"Hi", "R:951107/1405Z @:QQ0BBS.#QQ.EU", "r:951107/1400Z @:QQ9BBS", "R:951107/1300Z @QQ8BBS",
        "text"},
       "QQ1ABC", 0, 0, "R:951107/1300Z @QQ8BBS\n", ""},
      {"AUTO7P with a blank",
       {"Hi", "send to auto7p @ qq0bbs please"},
       "AUTO7P @ QQ0BBS PLEASE", 1, 0, "",
       "Found an AUTO7P/7PSERV callsign : AUTO7P @ QQ0BBS PLEASE\n"},
      {"7PSERV without blank",
       {"Hi", "7PSERV@QQ0BBS.#QQ.EU"},
       "7PSERV@QQ0BBS.#QQ.EU", 1, 0, "",
       "Found an AUTO7P/7PSERV callsign : 7PSERV@QQ0BBS.#QQ.EU\n"},
      {"AUTO7P pattern before 7PSERV on one line",
       {"Hi", "7PSERV@A AUTO7P@B"},
       "AUTO7P@B", 1, 0, "", "Found an AUTO7P/7PSERV callsign : AUTO7P@B\n"},
      {"only the first server line",
       {"Hi", "AUTO7P@A", "7PSERV@B"},
       "AUTO7P@A", 1, 0, "", "Found an AUTO7P/7PSERV callsign : AUTO7P@A\n"},
      {"from: in prose",
       {"Hi", "greetings from: qq5xyz"},
       " QQ5XYZ", 0, 1, "", "Found a FROM Line with call :  QQ5XYZ\n"},
      {"FROM: after a colon is refused, a later one taken",
       {"Hi", "X-Orig:FROM:QQ6AAA", "From:QQ7BBB", "FROM:QQ8CCC"},
       "QQ7BBB", 0, 1, "",
       "Found a FROM Line with call : QQ1ABC\nFound a FROM Line with call : QQ7BBB\n"},
      {"FROM: at the start after nothing", {"FROM:QQ2XX", "Hi"}, "QQ2XX", 0, 1, "",
       "Found a FROM Line with call : QQ2XX\n"},
      {"server line after FROM wins",
       {"Hi", "FROM:QQ2XX", "AUTO7P@QQ0BBS"},
       "AUTO7P@QQ0BBS", 1, 1, "",
       "Found a FROM Line with call : QQ2XX\nFound an AUTO7P/7PSERV callsign : AUTO7P@QQ0BBS\n"},
      {"FROM after a server line wins",
       {"Hi", "AUTO7P@QQ0BBS", "FROM:QQ2XX"},
       "QQ2XX", 1, 1, "",
       "Found an AUTO7P/7PSERV callsign : AUTO7P@QQ0BBS\nFound a FROM Line with call : QQ2XX\n"},
      {"both on one line: the server first, then FROM",
       {"Hi", "FROM:QQ2XX VIA AUTO7P@QQ0BBS"},
       "QQ2XX VIA AUTO7P@QQ0BBS", 1, 1, "",
       "Found an AUTO7P/7PSERV callsign : AUTO7P@QQ0BBS\n"
       "Found a FROM Line with call : QQ2XX VIA AUTO7P@QQ0BBS\n"},
  };
  for (const auto& c : cases) {
    Scanned o = scan(join(c.lines));
    EXPECT_EQ(o.run.Senders_callsign, c.sender) << c.what;
    EXPECT_EQ(o.run.auto7, c.auto7) << c.what;
    EXPECT_EQ(o.run.send, c.send) << c.what;
    EXPECT_EQ(o.run.rline, c.rline) << c.what;
    EXPECT_EQ(o.trace, c.trace) << c.what;
  }
}

// Once both a FROM line and a server line are set, the lower-case "/reqfil c" and "/reqdir" are no
// longer taken, while "/REQFIL D" and "/ack" still are.
TEST(BodyScan, LinesKeepTheirCaseOnceBothAddressesAreSet) {
  Scanned o = scan(join({"Hi", "/reqfil a", "FROM:QQ2XX", "/reqfil b", "7PSERV@QQ0BBS",
                         "/reqfil c", "/REQFIL D", "/reqdir", "/ack"}));
  EXPECT_EQ(o.run.reqs, Lines({"/REQFIL A", "/REQFIL B", "/REQFIL D"}));
  EXPECT_EQ(o.run.reqdir, 0);
  EXPECT_EQ(o.run.ack, 1);
}

// Past Maxreq, bad becomes 2 and one reply goes to mail.in. A duplicate, compared without regard
// to case, is traced but neither stored nor counted as bad.
TEST(BodyScan, RequestLimitAndDuplicates) {
  struct Case {
    const char* what;
    int Maxreq;
    Lines lines;
    Lines reqs;
    int bad;
    std::string trace;
  };
  const std::string too_many_3 = "Too many requests! (>3)\n";
  const Case cases[] = {
      {"five requests, limit 3",
       3,
       {"Hi", "/REQFIL A", "/REQFIL B", "/REQFIL C", "/REQFIL D", "/REQFIL E"},
       {"/REQFIL A", "/REQFIL B", "/REQFIL C"},
       2,
       too_many_3},
      {"limit tested before the duplicate",
       2,
       {"Hi", "/REQFIL A", "/REQFIL B", "/REQFIL A"},
       {"/REQFIL A", "/REQFIL B"},
       2,
       "Too many requests! (>2)\n"},
      {"duplicates without regard to case",
       5,
       {"Hi", "/REQFIL A", "FROM:QQ2XX", "7PSERV@QQ0BBS", "/REQFIL a", "/REQFIL B", "/REQFIL A"},
       {"/REQFIL A", "/REQFIL B"},
       0,
       "Found a FROM Line with call : QQ2XX\n"
       "Found an AUTO7P/7PSERV callsign : 7PSERV@QQ0BBS\n"
       "Found a double request for /REQFIL a\n"
       "Found a double request for /REQFIL A\n"},
      {"limit 0: the first request draws the reply",
       0,
       {"/REQFIL A", "/REQFIL B"},
       {},
       2,
       "Too many requests! (>0)\n"},
      {"/REQDIR still seen after the limit",
       1,
       {"Hi", "/REQFIL A", "/REQFIL B", "/REQFIL C", "/REQDIR"},
       {"/REQFIL A"},
       2,
       "Too many requests! (>1)\n"},
  };
  for (const auto& c : cases) {
    // Indent off and InAck on, with only the limit varying.
    Scanned o = scan(join(c.lines), {0, 1, c.Maxreq});
    EXPECT_EQ(o.run.reqs, c.reqs) << c.what;
    EXPECT_EQ(o.run.bad, c.bad) << c.what;
    EXPECT_EQ(o.trace, c.trace) << c.what;
    // The reply is written once per scan, however many requests pass the limit.
    EXPECT_EQ(count(o.mail_in, "Too many files requested!!"), c.bad ? 1u : 0u) << c.what;
  }
}

// The reply goes to QQ1ABC, the sender when the limit was passed, though the later FROM line
// leaves Senders_callsign as QQ2XX.
TEST(BodyScan, TooManyRequestsReplyGoesToTheSenderAsItStandsThen) {
  Scanned o = scan(join({"Hi", "/REQFIL A", "/REQFIL B", "FROM:QQ2XX"}), {0, 1, 1});
  EXPECT_EQ(o.mail_in,
            "spQQ1ABC<QQ0ZZZ\nToo many files requested!!\n"
            "\nSorry you have requested TOO MANY FILES this month\n"
            "The MAXIMUM number of files that can be requested in any ONE month is 1\n\n"
            "This message was generated by QQ0ZZZ's ZEB-7 server Ver 1.32R\n\n\n/EX\n");
  EXPECT_EQ(o.run.Senders_callsign, "QQ2XX");
}

// With Maxreq -1, the trace shows the limit as ">-1", yet requests are still stored until 50 are
// held.
TEST(BodyScan, NegativeLimitStopsAtTheTable) {
  Lines lines = {"Hi"};
  // Sixty requests F0 to F59. Only F0 to F49 are kept, so the last stored is F49.
  for (int i = 0; i < 60; ++i) lines.push_back("/REQFIL F" + std::to_string(i));
  Scanned o = scan(join(lines), {0, 1, -1});
  EXPECT_EQ(o.run.reqs.size(), 50u);
  EXPECT_EQ(o.run.no_reqs, 50);
  EXPECT_EQ(o.run.reqs.back(), "/REQFIL F49");
  EXPECT_EQ(o.run.bad, 2);
  EXPECT_EQ(o.trace, "Too many requests! (>-1)\n");
  EXPECT_EQ(count(o.mail_in, "Too many files requested!!"), 1u);
}

TEST(BodyScan, BinaryJunkAndLongLinesDoNoHarm) {
  std::string text = "Hi\n";
  // The explicit length 12 keeps the NUL in the text. The stored request ends at it, as "/REQFIL
  // A".
  text += std::string("/REQFIL A\0B\n", 12);
  text += std::string(300, '\xff') + "\n";
  text += std::string("\0\0\0\n", 4);
  text += "/REQFIL " + std::string(200, 'Z') + "\n";
  Scanned o = scan(text);
  ASSERT_EQ(o.run.reqs.size(), 2u);
  EXPECT_EQ(o.run.reqs[0], "/REQFIL A");
  // The 208-character request is stored cut to 80 characters: "/REQFIL " (8) plus 72 Z's.
  EXPECT_EQ(o.run.reqs[1], "/REQFIL " + std::string(72, 'Z'));
}
