/*
 * Tests release_check, which moves queued messages from mail.7 into mail.in at no more than
 * run.cfg.Num_per a day. It keeps a counter in numb.7: four date bytes, then the parts sent that
 * day and the parts still waiting. The Fixture sets Num_per to 3 and today's date, writes and
 * reads the counter and the queue, and captures what release_check prints. The tests walk a queue
 * over several days, a table of counter and queue shapes, and a counter that cannot be opened. A
 * forked child stopped at each stop_point step shows that no message is lost.
 */
#include "server/send_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "server/stop_point.h"
#include "test_util.h"

namespace {

// One queued message: a header line, a title naming part i, a blank line, a body and the /EX line
// that ends it.
std::string msg(int i) {
  return "spQQ1ABC<QQ0ZZZ\n7+ : FRED.P0" + std::to_string(i) + "/05\n\nbody " +
         std::to_string(i) + "\n/EX\n";
}

std::string msgs(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += msg(i);
  return s;
}

// The same text with DOS line ends.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The four bytes put_date writes, the form numb.7 starts with.
std::string date_bytes(const plat::DateRec& d) {
  unsigned char raw[4];
  plat::put_date(d, raw);
  return std::string(reinterpret_cast<char*>(raw), 4);
}

struct Fixture {
  testutil::Station s;
  ::Run run = testutil::make_run(s);
  Fixture() {
    run.cfg.Num_per = 3;
    run.d = plat::DateRec{2026, 12, 5};
    run.open_trace();
  }
  void counter(const plat::DateRec& d, const std::string& text) {
    testutil::write_file(s.zeb() + "/numb.7", date_bytes(d) + text);
  }
  std::string counter() const { return testutil::read_file(s.zeb() + "/numb.7"); }
  std::string queue() const { return testutil::read_file(s.zeb() + "/mail.7"); }
  bool has_queue() const { return testutil::file_exists(s.zeb() + "/mail.7"); }
  // Runs the release check and returns what it printed.
  std::string release() {
    testing::internal::CaptureStdout();
    release_check(run);
    // stdout is flushed so everything release_check wrote is in the capture.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

const plat::DateRec kDay1{2026, 12, 5};
// A date after kDay1, used for the next day's run.
const plat::DateRec kDay2{2026, 13, 5};

}  // namespace

TEST(SendQueue, ReleasesNumPerADayOverThreeDays) {
  Fixture f;
  testutil::write_file(f.s.zeb() + "/mail.7", msgs(1, 5));
  // The counter is dated before today and records 3 sent and 5 waiting. The new day restarts the
  // sent count at 0, so 3 go and the counter becomes 0003 0002.
  f.counter(plat::DateRec{2026, 11, 5}, "0003 0005");

  EXPECT_EQ(f.release(), "ZEB-7 : Sent 3 7+ Part(s) to MAIL.IN\n");
  EXPECT_EQ(f.s.mail_in(), msgs(1, 3));
  EXPECT_EQ(f.queue(), msgs(4, 5));
  EXPECT_EQ(f.counter(), date_bytes(kDay1) + "0003 0002");

  // On the same day the sent count already equals the limit of 3, so nothing moves and nothing is
  // printed.
  EXPECT_EQ(f.release(), "");
  EXPECT_EQ(f.s.mail_in(), msgs(1, 3));
  EXPECT_EQ(f.counter(), date_bytes(kDay1) + "0003 0002");

  f.run.d = kDay2;
  // The next day the last 2 go, mail.7 is removed, and the counter records 2 sent and 0 waiting.
  EXPECT_EQ(f.release(), "ZEB-7 : Sent 2 7+ Part(s) to MAIL.IN\n");
  EXPECT_EQ(f.s.mail_in(), msgs(1, 5));
  EXPECT_FALSE(f.has_queue());
  EXPECT_EQ(f.counter(), date_bytes(kDay2) + "0002 0000");

  f.run.dbg.close();
  EXPECT_EQ(f.s.trace(),
            "Read sent 3 part(s) on 11:05:2026, 5 to send, Max 3 per day\n"
            "***Start of Send It DEBUG Info\n"
            "Got 0 part(s) sent today, 5 to send, 3 Max per day\n"
            "Sent 3 7+ Part(s) to MAIL.IN\n"
            "\n***End of Send It Debug Info\n"
            "Read sent 3 part(s) on 12:05:2026, 2 to send, Max 3 per day\n"
            "Nothing to send or Maximium reached\n"
            "Read sent 3 part(s) on 12:05:2026, 2 to send, Max 3 per day\n"
            "***Start of Send It DEBUG Info\n"
            "Got 0 part(s) sent today, 2 to send, 3 Max per day\n"
            "Sent 2 7+ Part(s) to MAIL.IN\n"
            "\n***End of Send It Debug Info\n");
}

TEST(SendQueue, ReleaseCases) {
  struct Case {
    const char* what;
    bool counter;             // write a counter dated `dated` with `text`
    plat::DateRec dated;
    const char* text;
    std::string queue;
    std::string mail_in;      // released
    std::string rest;         // left in mail.7; "-" when it is gone
    const char* after;        // counter text afterwards
    bool restamped;           // the counter now carries today's date
    const char* printed;
  };
  // With no counter, the queue is dropped and a zero counter written. A waiting number that cannot
  // be read leaves everything untouched. A counter claiming 9 with only 2 queued sends 2 and keeps
  // 7 counted over an empty queue. DOS line ends become plain newlines only in what is released.
  const std::vector<Case> cases = {
      {"one sent today already", true, kDay1, "0001 0004", msgs(1, 4), msgs(1, 2), msgs(3, 4),
       "0003 0002", true, "ZEB-7 : Sent 2 7+ Part(s) to MAIL.IN\n"},
      {"no counter: the queue goes", false, {}, "", msgs(1, 2), "", "-", "0000 0000", true, ""},
      {"nothing waiting", true, plat::DateRec{2025, 1, 1}, "0002 0000", "", "", "-", "0002 0000", false,
       ""},
      {"unreadable waiting number", true, plat::DateRec{2025, 1, 1}, "0002", msgs(1, 1), "",
       msgs(1, 1), "0002", false, ""},
      {"queue shorter than the counter", true, plat::DateRec{2025, 1, 1}, "0000 0009",
       msgs(1, 2), msgs(1, 2), "", "0002 0007", true, "ZEB-7 : Sent 2 7+ Part(s) to MAIL.IN\n"},
      {"last message without its /EX", true, plat::DateRec{2025, 1, 1}, "0000 0002",
       msg(1) + "spQQ1ABC<QQ0ZZZ\ncut off\n", msg(1) + "spQQ1ABC<QQ0ZZZ\ncut off\n", "-",
       "0002 0000", true, "ZEB-7 : Sent 2 7+ Part(s) to MAIL.IN\n"},
      {"DOS line ends: released as read, the rest kept as stored", true, kDay1, "0001 0004",
       crlf(msg(1)) + msg(2) + crlf(msg(3)) + msg(4), msgs(1, 2), crlf(msg(3)) + msg(4),
       "0003 0002", true, "ZEB-7 : Sent 2 7+ Part(s) to MAIL.IN\n"},
      {"queue missing", true, plat::DateRec{2025, 1, 1}, "0000 0004", "", "", "-", "0000 0004", true,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    if (c.counter) f.counter(c.dated, c.text);
    if (!c.queue.empty()) testutil::write_file(f.s.zeb() + "/mail.7", c.queue);
    EXPECT_EQ(f.release(), c.printed);
    EXPECT_EQ(f.s.mail_in(), c.mail_in);
    if (c.rest == "-")
      EXPECT_FALSE(f.has_queue());
    else
      EXPECT_EQ(f.queue(), c.rest);
    EXPECT_EQ(f.counter(), date_bytes(c.restamped ? kDay1 : c.dated) + c.after);
    // No mail.7n is left behind in any case.
    EXPECT_FALSE(testutil::file_exists(f.s.zeb() + "/mail.7n"));
  }
}

TEST(SendQueue, CounterThatCannotBeReadKeepsTheQueue) {
  Fixture f;
  testutil::write_file(f.s.zeb() + "/mail.7", msgs(1, 5));
  // There, but it cannot be opened: a socket stands in for an unreadable
  // file, since the tests may run as root, who can read any file.
  const std::string counter = f.s.zeb() + "/numb.7";
  // Binding a Unix socket at numb.7's path makes an entry that exists but cannot be opened as a
  // file. The path must fit sun_path together with its zero byte.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(counter.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, counter.c_str(), counter.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  EXPECT_EQ(f.release(), "");
  EXPECT_EQ(f.queue(), msgs(1, 5));
  EXPECT_EQ(f.s.mail_in(), "");
  struct stat st;
  ASSERT_EQ(::stat(counter.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  f.run.dbg.close();
  // The trace shows the path with a backslash before numb.7, as release_check writes it.
  EXPECT_EQ(f.s.trace(), "Can't open " + f.s.zeb() + "\\numb.7\n");
}

TEST(SendQueue, StopAtAnyStepLosesNoMessage) {
  for (const char* where :
       {"send_it: released", "send_it: rest written", "send_it: queue replaced"}) {
    SCOPED_TRACE(where);
    Fixture f;
    testutil::write_file(f.s.zeb() + "/mail.7", msgs(1, 5));
    // An old date with 5 waiting means this release sends 3 parts, so each stop point is reached.
    f.counter(plat::DateRec{2025, 1, 1}, "0000 0005");
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      static const char* stop_at;
      stop_at = where;
      stop_point = [](const char* w) {
        if (std::strcmp(w, stop_at) == 0) ::_exit(0);
      };
      release_check(f.run);
      ::_exit(1);  // never reached the stop
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    // Every message is still in the queue or already in mail.in; a part may
    // go twice, but none is lost.
    EXPECT_EQ(f.s.mail_in(), msgs(1, 3));
    std::string q = f.queue();
    // The queue is either untouched or already cut to parts 4 and 5, never anything in between.
    EXPECT_TRUE(q == msgs(1, 5) || q == msgs(4, 5)) << q;
    // The runs of the next days send everything, a part perhaps twice.
    f.run.d = kDay2;
    f.release();
    // With 3 allowed per day, the runs on kDay2 and on this later date are enough to release
    // whatever the queue still held.
    f.run.d = plat::DateRec{2026, 14, 5};
    f.release();
    std::string sent = f.s.mail_in();
    for (int i = 1; i <= 5; ++i) EXPECT_NE(sent.find(msg(i)), std::string::npos) << i;
  }
}
