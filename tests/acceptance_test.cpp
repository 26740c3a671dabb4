/*
 * Feeds message files through accept_message at a test station and checks whether each message is
 * dropped or goes on, which header fields land in the run, and the exact trace. Each case writes
 * the message and an optional ignore list, then reads what the message file gives next to see how
 * far acceptance read.
 */
#include "message/acceptance.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

// Most traces begin with this banner: a message that goes on leaves only it, a drop adds a reason
// and a closing line, and a sysop drop leaves no trace at all.
const char* kStart = "****Start of Main DEBUG Info****\n";

struct Outcome {
  Accept result;
  ::Run run;
  std::string trace;
  std::string next_line;  // what the message file gives next
};

// Runs the acceptance on a message `text` at a station with `ignore` as its
// ignore list (none when empty) and `users` as its own callsign.
Outcome accept(const std::string& text, const std::string& ignore = "",
               const std::string& users = "QQ0ZZZ") {
  testutil::Station s;
  if (!ignore.empty()) testutil::write_file(s.zeb() + "/ignore.lst", ignore);
  // Go is only a starting value; accept_message's answer replaces it.
  Outcome o{Accept::Go, testutil::make_run(s), "", ""};
  o.run.Users_callsign = users;
  o.run.infile = s.message("1234", text);
  plat::File msg(o.run.infile, "rt");
  o.result = accept_message(o.run, msg);
  // The next 80-character read shows where acceptance stopped, and is empty when it consumed the
  // whole file.
  msg.read_line(o.next_line, 80);
  o.run.dbg.close();
  o.trace = s.trace();
  // Acceptance alone, whether it drops or passes the message, leaves no mail.in in the host
  // directory.
  EXPECT_FALSE(testutil::file_exists(s.zeb() + "/mail.in"));
  return o;
}

}  // namespace

TEST(Acceptance, DroppedMessagesAndTheirTraces) {
  struct Case {
    const char* what;
    std::string text;
    std::string ignore;
    std::string trace;
  };
  const std::string ignore = "# ignored stations\n\nQQ1ABC\n";
  // An ignore entry matches a sender that begins with the entry minus its last character, case
  // ignored: QQ1ABC becomes QQ1AB, which catches qq1abd, QQ1AB and QQ1ABC@QQ0BBS, and a lone Q
  // becomes empty and catches everyone.
  const Case cases[] = {
      {"sysop as sender, any case", "SPQQ0ZZZ<sysop\nHi\n", "", ""},
      {"sysop inside the recipient", "SBALLSYSOPS<QQ1ABC\nHi\n", "", ""},
      {"ignored: entry's last character left out", "SPQQ0ZZZ<qq1abd\nHi\n", ignore,
       std::string(kStart) + "Private Message from QQ1ABD IGNORED!\n****END of Main DEBUG Info****\n"},
      {"ignored: shorter sender", "SPQQ0ZZZ<QQ1AB\nHi\n", ignore,
       std::string(kStart) + "Private Message from QQ1AB IGNORED!\n****END of Main DEBUG Info****\n"},
      {"ignored: lower-case type letter", "spQQ0ZZZ<QQ1ABC@QQ0BBS\nHi\n", ignore,
       std::string(kStart) +
           "Private Message from QQ1ABC@QQ0BBS IGNORED!\n****END of Main DEBUG Info****\n"},
      {"a one-character entry ignores everyone", "SPQQ0ZZZ<QQ7XYZ\nHi\n", "Q\n",
       std::string(kStart) + "Private Message from QQ7XYZ IGNORED!\n****END of Main DEBUG Info****\n"},
      {"undelivered mail", "SPQQ0ZZZ<QQ1XYZ\nUndelivered mail to QQ5AA\n", ignore,
       std::string(kStart) + "Undelivered mail aborting.\n****End of Main DEBUG Info****\n"},
      {"undelivered mail in a bulletin", "SBALL<QQ1XYZ\nUndelivered mail\n", ignore,
       std::string(kStart) + "Undelivered mail aborting.\n****End of Main DEBUG Info****\n"},
      {"empty file", "", "",
       std::string(kStart) + "Empty message file, nothing done.\n****END of Main DEBUG Info****\n"},
      {"header without <", "SPQQ0ZZZ QQ1ABC\nHi\n", "",
       std::string(kStart) +
           "No '<' in the message header, nothing done.\n****END of Main DEBUG Info****\n"},
  };
  for (const auto& c : cases) {
    Outcome o = accept(c.text, c.ignore);
    EXPECT_EQ(o.result, Accept::Drop) << c.what;
    EXPECT_EQ(o.trace, c.trace) << c.what;
  }
}

TEST(Acceptance, HeaderFieldsAndTheAddressedTest) {
  struct Case {
    const char* what;
    std::string text;
    std::string users;
    std::string deb, sender;
    char type;
    int User;
    std::string title, next;
  };
  // deb is the recipient between the type letter and "<", sender what follows "<", both
  // upper-cased with blanks kept; type is the second character lower-cased. User is 0 for QQ0ZZZ-1
  // at station qq0zzz and for anything when the station has no callsign, 1 for QQ0ZZ, " QQ0ZZZ"
  // and a bulletin to ALL.
  const Case cases[] = {
      {"private to this station", "SPqq0zzz<qq1abc@qq0bbs.#qq.eu\nHello there\nbody\n", "QQ0ZZZ",
       "QQ0ZZZ", "QQ1ABC@QQ0BBS.#QQ.EU", 'p', 0, "Hello there\n", "body\n"},
      {"recipient with an SSID", "SPQQ0ZZZ-1<QQ1ABC\nHi\n", "qq0zzz", "QQ0ZZZ-1", "QQ1ABC", 'p',
       0, "Hi\n", ""},
      {"recipient shorter than the station", "SPQQ0ZZ<QQ1ABC\nHi\n", "QQ0ZZZ", "QQ0ZZ", "QQ1ABC",
       'p', 1, "Hi\n", ""},
      {"blank before the recipient", "SP QQ0ZZZ<QQ1ABC\nHi\n", "QQ0ZZZ", " QQ0ZZZ", "QQ1ABC", 'p',
       1, "Hi\n", ""},
      {"no station callsign: every message is ours", "SP QQ9XX<QQ1ABC\nHi\n", "", " QQ9XX",
       "QQ1ABC", 'p', 0, "Hi\n", ""},
      {"bulletin", "SBALL<QQ1ABC\nNews\n", "QQ0ZZZ", "ALL", "QQ1ABC", 'b', 1, "News\n", ""},
      {"blank after <", "SPQQ0ZZZ< QQ1ABC \nHi\n", "QQ0ZZZ", "QQ0ZZZ", " QQ1ABC ", 'p', 0,
       "Hi\n", ""},
      {"one-line message", "SPQQ0ZZZ<QQ1ABC\n", "QQ0ZZZ", "QQ0ZZZ", "QQ1ABC", 'p', 0, "", ""},
      {"title in lower case is not a notice", "SPQQ0ZZZ<QQ1ABC\nundelivered mail\n", "QQ0ZZZ",
       "QQ0ZZZ", "QQ1ABC", 'p', 0, "undelivered mail\n", ""},
      {"title cut at 79", "SPQQ0ZZZ<QQ1ABC\n" + std::string(79, 't') + "REST\nbody\n", "QQ0ZZZ",
       "QQ0ZZZ", "QQ1ABC", 'p', 0, std::string(79, 't'), "REST\n"},
      {"header cut at 80", "SPQQ0ZZZ<" + std::string(71, 'A') + "BC\nHi\n", "QQ0ZZZ", "QQ0ZZZ",
       std::string(71, 'A'), 'p', 0, "BC\n", "Hi\n"},
  };
  for (const auto& c : cases) {
    Outcome o = accept(c.text, "", c.users);
    ASSERT_EQ(o.result, Accept::Go) << c.what;
    EXPECT_EQ(o.run.deb, c.deb) << c.what;
    EXPECT_EQ(o.run.Senders_callsign, c.sender) << c.what;
    EXPECT_EQ(o.run.type, c.type) << c.what;
    EXPECT_EQ(o.run.User, c.User) << c.what;
    EXPECT_EQ(o.run.msg_title, c.title) << c.what;
    // The title keeps 79 characters and the header 80; what follows the cut is read as the next
    // line, so a long header's remainder "BC" becomes the title.
    EXPECT_EQ(o.next_line, c.next) << c.what;
    EXPECT_EQ(o.trace, kStart) << c.what;
  }
}

TEST(Acceptance, IgnoredCallsignsSendBulletinsAndOthersGetThrough) {
  const std::string ignore = "QQ1ABC\nQR2\n";
  // Ignoring applies to private messages only: a bulletin from the ignored QQ1ABC still goes on.
  EXPECT_EQ(accept("SBALL<QQ1ABC\nNews\n", ignore).result, Accept::Go);
  // QQ1AXC does not begin with QQ1AB, and QQ3ABC begins with neither QQ1AB nor QR.
  EXPECT_EQ(accept("SPQQ0ZZZ<QQ1AXC\nHi\n", ignore).result, Accept::Go);
  EXPECT_EQ(accept("SPQQ0ZZZ<QQ3ABC\nHi\n", ignore).result, Accept::Go);
  // "QQ2" compares over "QQ": every QQ station is ignored from the entry on.
  EXPECT_EQ(accept("SPQQ0ZZZ<QQ3ABC\nHi\n", "QQ2\n").result, Accept::Drop);
}

TEST(Acceptance, IgnoreListBeyondItsTableIsNotUsed) {
  std::string ignore;
  // Entries QQ1000X to QQ1499X fill the 500-entry table; without their last character none of them
  // matches QQ1ABC.
  for (int i = 0; i < 500; ++i) ignore += "QQ" + std::to_string(1000 + i) + "X\n";
  ignore += "QQ1ABCX\nQQ1ABDX\n";  // entries 501 and 502
  // QQ1ABCX would drop this sender, but as entry 501 it is never read.
  Outcome o = accept("SPQQ0ZZZ<QQ1ABC\nHi\n", ignore);
  EXPECT_EQ(o.result, Accept::Go);
  EXPECT_EQ(o.run.Ignore.size(), 500u);
  EXPECT_EQ(o.trace,
            std::string(kStart) + "Ignore list holds more than 500 entries: 2 not used.\n");
  // The last entry that fits still counts.
  EXPECT_EQ(accept("SPQQ0ZZZ<QQ1499\nHi\n", ignore).result, Accept::Drop);
}

TEST(Acceptance, BinaryBytesInTheHeaderEndIt) {
  std::string text = "SPQQ0ZZZ<QQ1ABC";
  text += '\0';
  text += "SYSOP\nHi\n";
  Outcome o = accept(text);
  ASSERT_EQ(o.result, Accept::Go);
  // The NUL ends the header as read, so the SYSOP after it neither joins the sender nor drops the
  // message.
  EXPECT_EQ(o.run.Senders_callsign, "QQ1ABC");
}
