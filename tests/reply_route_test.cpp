/*
 * Drives the route step, resolve_route, on a fresh station for each case. It checks how the step
 * completes the sender's address, what it writes to the trace, and when it queues an
 * acknowledgement in mail.in. route() fills a Run with the sender, the R: line from the scan, the
 * ack kind and the title, writes the message and an optional hroute.zeb, then reads the line the
 * step leaves next. The tables show the order of sources: a sender already holding an @ is kept,
 * else the first @ of the R: line is used, else hroute.zeb.
 */
#include "message/reply_route.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

struct Routed {
  ::Run run;
  std::string trace;
  std::string mail_in;
  std::string next_line;  // what the message file gives after the route step
};

// Runs the route step for `sender` with `rline` from the scan; `hroute` is
// the station's route file (none when null).
Routed route(const std::string& sender, const std::string& rline, const char* hroute,
             int ack = 0, const std::string& title = "Hello\n") {
  testutil::Station s;
  if (hroute) testutil::write_file(s.zeb() + "/hroute.zeb", hroute);
  Routed o{testutil::make_run(s), "", "", ""};
  o.run.Senders_callsign = sender;
  o.run.rline = rline;
  o.run.ack = static_cast<uint8_t>(ack);
  o.run.msg_title = title;
  // The message begins with its one-line header and then the title. The route step must leave the
  // file just past the header, so the next read gives the title back.
  o.run.infile = s.message("7", "SPQQ0ZZZ<QQ1ABC\n" + title + "body\n");
  o.run.open_trace();
  plat::File msg;
  resolve_route(o.run, msg);
  msg.read_line(o.next_line, 80);
  o.run.dbg.close();
  o.trace = s.trace();
  o.mail_in = s.mail_in();
  return o;
}

// The second line is lower case and ends in CR LF. The hroute cases expect a case-blind match over
// the sender's length, reported in the file's own case without the CR. Because QQ1ABD comes later,
// a five-letter QQ1AB matches the earlier qq1abc, and an empty sender matches the first line.
const char* kHroute = "QQ9ZZZ@QQ9BBS.#QQ.EU\nqq1abc@qq0bbs.#qq.eu\r\nQQ1ABD@QQ2BBS\n";

}  // namespace

TEST(ReplyRoute, FinalAddress) {
  const std::string rlines = "No route info trying Rlines\n";
  const std::string hroute = rlines + "No Rline info found trying Hroute\n";
  struct Case {
    const char* what;
    std::string sender, rline;
    const char* hroute_file;
    std::string final_sender, trace;
  };
  // When the route word ends the line, the trace keeps its newline and so gains a blank line,
  // while the stored address has no newline.
  const Case cases[] = {
      {"sender with @ stays", "QQ1ABC@QQ5BBS", "R:951107/1405Z @:QQ0BBS\n", kHroute,
       "QQ1ABC@QQ5BBS", "Found callsign as : QQ1ABC@QQ5BBS\n"},
      {"R: line with @:", "QQ1ABC", "R:951107/1405Z @:QQ0BBS.#QQ.EU [Town] $:1234\n", kHroute,
       "QQ1ABC@QQ0BBS.#QQ.EU", rlines + "Found Route as : QQ1ABC@QQ0BBS.#QQ.EU\n"},
      {"R: line with @ and a blank", "QQ1ABC", "R:951107/1405Z @ QQ0BBS.#QQ.EU [Town]\n", kHroute,
       "QQ1ABC@QQ0BBS.#QQ.EU", rlines + "Found Route as : QQ1ABC@QQ0BBS.#QQ.EU\n"},
      {"route word at the end of the line", "QQ1ABC", "R:951107/1405Z 1234@QQ0BBS\n", nullptr,
       "QQ1ABC@QQ0BBS", rlines + "Found Route as : QQ1ABC@QQ0BBS\n\n"},
      {"a tab does not end the route word", "QQ1ABC", "R:951107/1405Z @:QQ0BBS\tx y\n", nullptr,
       "QQ1ABC@QQ0BBS\tx", rlines + "Found Route as : QQ1ABC@QQ0BBS\tx\n"},
      {"only the first @ of the line", "QQ1ABC", "R:1 @:QQ0BBS @:QQ7BBS\n", nullptr,
       "QQ1ABC@QQ0BBS", rlines + "Found Route as : QQ1ABC@QQ0BBS\n"},
      {"route word kept in the file's case", "QQ1ABC", "R:1 @:qq0bbs.#qq\n", nullptr,
       "QQ1ABC@qq0bbs.#qq", rlines + "Found Route as : QQ1ABC@qq0bbs.#qq\n\n"},
      {"FROM sender keeps its blank", " QQ5XYZ", "R:1 @:QQ0BBS x\n", nullptr, " QQ5XYZ@QQ0BBS",
       rlines + "Found Route as :  QQ5XYZ@QQ0BBS\n"},
      {"R: line without @ goes to hroute", "QQ1ABC", "R:951107/1405Z QQ0BBS\n", kHroute,
       "qq1abc@qq0bbs.#qq.eu", hroute + "Found Route as : qq1abc@qq0bbs.#qq.eu\n"},
      {"hroute: only the sender's length counts", "QQ1AB", "", kHroute, "qq1abc@qq0bbs.#qq.eu",
       hroute + "Found Route as : qq1abc@qq0bbs.#qq.eu\n"},
      {"hroute: empty sender takes the first line", "", "", kHroute, "QQ9ZZZ@QQ9BBS.#QQ.EU",
       hroute + "Found Route as : QQ9ZZZ@QQ9BBS.#QQ.EU\n"},
      {"not in hroute", "QQ4AAA", "", kHroute, "QQ4AAA", hroute + "Not in Hroute\n"},
      {"no hroute file", "QQ1ABC", "", nullptr, "QQ1ABC", hroute + "Not in Hroute\n"},
  };
  for (const auto& c : cases) {
    Routed o = route(c.sender, c.rline, c.hroute_file);
    EXPECT_EQ(o.run.Senders_callsign, c.final_sender) << c.what;
    EXPECT_EQ(o.trace, c.trace) << c.what;
    EXPECT_EQ(o.mail_in, "") << c.what;
    EXPECT_EQ(o.next_line, "Hello\n") << c.what;
  }
}

TEST(ReplyRoute, AcknowledgementDispatch) {
  struct Case {
    int ack;
    std::string title;
    const char* subject;  // nullptr: no acknowledgement
  };
  // Titles already starting with an upper-case ZEB-7 reply word get no acknowledgement. A 7+ACK
  // title, a lower-case one and a bare ZEB-7 with no newline still get one, and the last gains a
  // newline in the subject.
  const Case cases[] = {
      {0, "Hello\n", nullptr},
      {1, "Hello\n", "ZEB-7 ACK:Hello\n"},
      {2, "Hello\n", "ZEB-7 QSL:Hello\n"},
      {1, "ZEB-7 ACK:Hello\n", nullptr},
      {2, "ZEB-7 QSL:Hello\n", nullptr},
      {1, "ZEB-7 QSO report\n", nullptr},
      {2, "ZEB-7 ACCESS\n", nullptr},
      {1, "ZEB-7 7+ACK: FRED.ZIP\n", "ZEB-7 ACK:ZEB-7 7+ACK: FRED.ZIP\n"},
      {1, "zeb-7 ack:Hello\n", "ZEB-7 ACK:zeb-7 ack:Hello\n"},
      {2, "ZEB-7", "ZEB-7 QSL:ZEB-7\n"},
  };
  for (const auto& c : cases) {
    Routed o = route("QQ1ABC@QQ0BBS", "", nullptr, c.ack, c.title);
    if (!c.subject) {
      EXPECT_EQ(o.mail_in, "") << c.title;
      continue;
    }
    // rfind at position 0 is a prefix test. The reply is addressed to the sender from QQ0ZZZ, with
    // a subject made of the ack kind's prefix and the original title.
    EXPECT_EQ(o.mail_in.rfind("SPQQ1ABC@QQ0BBS<QQ0ZZZ\n" + std::string(c.subject), 0), 0u)
        << o.mail_in;
    // The first /EX being the last four bytes means one message was queued and nothing follows its
    // terminator.
    EXPECT_EQ(o.mail_in.find("/EX\n"), o.mail_in.size() - 4) << c.title;
  }
}

TEST(ReplyRoute, AcknowledgementGoesToTheCompletedAddress) {
  // The sender has no @, so the R: line completes it, and the acknowledgement is addressed to that
  // completed form.
  Routed o = route("QQ1ABC", "R:951107/1405Z @ QQ0BBS.#QQ.EU\n", nullptr, 1);
  EXPECT_EQ(o.mail_in.rfind("SPQQ1ABC@QQ0BBS.#QQ.EU<QQ0ZZZ\nZEB-7 ACK:Hello\n", 0), 0u);
}
