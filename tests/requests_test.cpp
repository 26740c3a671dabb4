/*
 * Runs serve_requests on a station with two listed files and checks the request book request.lst,
 * the ZEB-7.LOG lines and the mail sent. The book holds fixed kReqSize records, one per requester,
 * built here by record() through put_req. A whole file sent counts one toward run.cfg.Maxreq for
 * the month, while parts and failures count nothing. serve() loads one message's requests into the
 * Run before each call. The last test forks and stops the child at each named stop_point step to
 * check that the book on disk stays whole.
 */
#include "message/requests.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "server/request_book.h"
#include "server/stop_point.h"
#include "test_util.h"

namespace {

std::string record(const std::string& call, const plat::DateRec& d, int16_t num) {
  req_s r;
  std::memcpy(r.req_from, call.data(), call.size());
  r.req_date = d;
  r.num = num;
  unsigned char raw[kReqSize];
  put_req(r, raw);
  return std::string(reinterpret_cast<char*>(raw), kReqSize);
}

// Steps back one month; from month 1 it wraps to 12 of the year before.
plat::DateRec last_month(plat::DateRec d) {
  if (--d.da_mon == 0) {
    d.da_mon = 12;
    --d.da_year;
  }
  return d;
}

plat::DateRec last_year(plat::DateRec d) {
  --d.da_year;
  return d;
}

struct Fixture {
  testutil::Station s;
  ::Run run = testutil::make_run(s);
  plat::DirSaver saver;
  plat::DateRec today = plat::today();

  Fixture() {
    run.Senders_callsign = "QQ1ABC";
    run.cfg.Maxreq = 3;
    plat::change_dir(s.root());
    testutil::make_dirs(s.root() + "/files");
    testutil::write_file(s.root() + "/files/A.TXT", "file a\n");
    testutil::write_file(s.root() + "/files/B.TXT", "file b\n");
    // Each file in dirc.lst sits under an & line naming its directory. GONE.TXT is listed but
    // never written, which gives the Good file Not Found result.
    testutil::write_file(s.zeb() + "/dirc.lst",
                         "&" + s.root() + "/files TEXT\nA.TXT\n&" + s.root() +
                             "/files TEXT\nB.TXT\n&" + s.root() + "/files TEXT\nGONE.TXT\n");
  }
  void book(const std::string& bytes) { testutil::write_file(s.zeb() + "/request.lst", bytes); }
  std::string book() const { return testutil::read_file(s.zeb() + "/request.lst"); }
  std::string log() const { return testutil::read_file(s.zeb() + "/ZEB-7.LOG"); }
  void serve(std::vector<std::string> reqs, bool dir = false, bool info = false) {
    run.reqs = reqs;
    run.no_reqs = static_cast<int8_t>(reqs.size());
    run.reqdir = dir;
    run.info = info;
    run.open_trace();
    serve_requests(run);
    run.dbg.close();
  }
};

}  // namespace

TEST(RequestBook, RecordLayout) {
  std::string r = record("QQ1ABC", plat::DateRec{1995, 7, 3}, 258);
  ASSERT_EQ(r.size(), 88u);
  // The call is stored from the record's first byte, followed by a zero byte.
  EXPECT_EQ(r.substr(0, 7), std::string("QQ1ABC\0", 7));
  EXPECT_EQ(r.substr(82), std::string("\xcb\x07\x07\x03\x02\x01", 6));
}

TEST(Requests, FirstMessageEverStartsTheBook) {
  Fixture f;
  // Both files are sent whole, so the new book's one record counts 2. The lower-case request is
  // logged in upper case.
  f.serve({"/REQFIL A.TXT\n", "/reqfil b.txt"});
  EXPECT_EQ(f.book(), record("QQ1ABC", f.today, 2));
  EXPECT_EQ(f.log(),
            "Request from : QQ1ABC for /REQFIL A.TXT : File Sent Ok\n"
            "Request from : QQ1ABC for /REQFIL B.TXT : File Sent Ok\n");
  EXPECT_FALSE(testutil::file_exists(f.s.zeb() + "/request.new"));

  Fixture g;
  // A part and a missing file count nothing, so the book is created but holds no record.
  g.serve({"/REQFIL A.TXT P1", "/REQFIL NONE.TXT"});
  EXPECT_TRUE(testutil::file_exists(g.s.zeb() + "/request.lst"));
  EXPECT_EQ(g.book(), "");
  EXPECT_FALSE(testutil::file_exists(g.s.zeb() + "/request.new"));
}

TEST(Requests, MonthlyQuota) {
  Fixture f;
  const std::string other = record("QQ9XYZ", f.today, 1);
  f.book(other + record("QQ1ABC", f.today, 2) + record("QQ2DEF", f.today, 7));
  // The stored count 2 is under Maxreq 3, so the whole message is served, and its two files take
  // the count to 4, past the limit.
  f.serve({"/REQFIL A.TXT", "/REQFIL B.TXT"});
  // Served in full, counted in place.
  EXPECT_EQ(f.book(), other + record("QQ1ABC", f.today, 4) + record("QQ2DEF", f.today, 7));
  std::string mail = f.s.mail_in();

  f.serve({"/REQFIL A.TXT"}, true, true);
  // Refused: the file is not served, not logged, not counted; the listing and
  // the help text still go.
  EXPECT_EQ(f.book(), other + record("QQ1ABC", f.today, 4) + record("QQ2DEF", f.today, 7));
  EXPECT_EQ(f.log(),
            "Request from : QQ1ABC for /REQFIL A.TXT : File Sent Ok\n"
            "Request from : QQ1ABC for /REQFIL B.TXT : File Sent Ok\n"
            "Request from : QQ1ABC for Dir List\n"
            "Request from : QQ1ABC for How to\n");
  std::string added = f.s.mail_in().substr(mail.size());
  EXPECT_NE(added.find("File List from QQ0ZZZ"), std::string::npos);
  EXPECT_NE(added.find("How To Get Files"), std::string::npos);
  EXPECT_EQ(added.find("file a"), std::string::npos);
  EXPECT_NE(f.s.trace().find("Request from : QQ1ABC for files REJECTED\nDue to too many "
                             "requests this month\n"),
            std::string::npos);
}

TEST(Requests, OldRecordsStartTheMonthAgain) {
  for (auto [what, date] : {std::pair{"last month", last_month(plat::today())},
                            std::pair{"same month last year", last_year(plat::today())}}) {
    SCOPED_TRACE(what);
    Fixture f;
    // Either date lies outside the current month, so the old count 9 is not carried on.
    f.book(record("qq1abc", date, 9) + record("QQ2DEF", f.today, 1));
    f.serve({"/REQFIL A.TXT"});
    // The record keeps its place and its spelling; the count starts anew.
    EXPECT_EQ(f.book(), record("qq1abc", f.today, 1) + record("QQ2DEF", f.today, 1));
  }
}

TEST(Requests, PartsAndFailuresAreNotCounted) {
  Fixture f;
  f.book(record("QQ2DEF", f.today, 1));
  // Two part requests, one missing file, a part word that is not a number and a listed but absent
  // file: none of them counts.
  f.serve({"/REQFIL A.TXT P2", "/REQFIL NONE.TXT", "/REQFIL A.TXT PLEASE", "/REQFIL GONE.TXT"});
  EXPECT_EQ(f.book(), record("QQ2DEF", f.today, 1));
  EXPECT_EQ(f.log(),
            "Request from : QQ1ABC for /REQFIL A.TXT P2 : File Part Sent Ok\n"
            "Request from : QQ1ABC for /REQFIL NONE.TXT : File Not Found\n"
            "Request from : QQ1ABC for /REQFIL A.TXT PLEASE : Bad Part Number\n"
            "Request from : QQ1ABC for /REQFIL GONE.TXT : Good file Not Found\n");

  Fixture g;
  ::remove((g.s.zeb() + "/dirc.lst").c_str());
  g.serve({"/REQFIL A.TXT"});
  EXPECT_EQ(g.log(), "Request from : QQ1ABC for /REQFIL A.TXT : DIRECTORY not Found\n");

  // A new requester goes to the end of the book.
  f.serve({"/REQFIL B.TXT"});
  EXPECT_EQ(f.book(), record("QQ2DEF", f.today, 1) + record("QQ1ABC", f.today, 1));
}

TEST(Requests, StopAtAnyStepOfTheBookUpdateLosesNoRecord) {
  for (const char* where :
       {"book: record written", "book: new book on disk", "book: replaced"}) {
    SCOPED_TRACE(where);
    Fixture f;
    std::vector<std::string> recs;
    std::string old_book;
    // Two hundred records put QQ100's record at index 100, in the middle of the book.
    for (int i = 0; i < 200; ++i) {
      recs.push_back(record("QQ" + std::to_string(i), f.today, 1));
      old_book += recs.back();
    }
    f.book(old_book);
    f.run.Senders_callsign = "QQ100";
    std::string new_book = old_book;
    new_book.replace(100 * kReqSize, kReqSize, record("QQ100", f.today, 2));
    // Flushing before fork keeps buffered output from being written by both processes.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      static const char* stop_at;
      stop_at = where;
      // stop_at is static so the lambda can stay capture-free. The child exits 0 only at the named
      // step, and 1 if serve returns without reaching it.
      stop_point = [](const char* w) {
        if (std::strcmp(w, stop_at) == 0) ::_exit(0);
      };
      f.serve({"/REQFIL A.TXT"});
      ::_exit(1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    // The book is whole: the old one, or the new one once renamed.
    std::string after = f.book();
    // A child stopped after the replace step leaves the new book, where QQ100 counts 2. Earlier
    // stops leave the old one.
    if (std::string(where) == "book: replaced")
      EXPECT_EQ(after, new_book);
    else
      EXPECT_EQ(after, old_book);
    // The next message is booked on whatever was left.
    f.serve({"/REQFIL B.TXT"});
    std::string want = after;
    const std::string& rec = after.substr(100 * kReqSize, kReqSize);
    // The follow-up count is taken from byte 86 of QQ100's record in what was left, and the next
    // message must add one to it.
    int16_t num = static_cast<int16_t>(static_cast<unsigned char>(rec[86]));
    want.replace(100 * kReqSize, kReqSize, record("QQ100", f.today, num + 1));
    EXPECT_EQ(f.book(), want);
  }
}
