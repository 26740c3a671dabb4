// The built zeb-7-admin on stations that the built zeb-7 itself has worked
// on, as an operator would run it: every command, as text and as JSON.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "admin/context.h"
#include "platform/platform.h"
#include "test_util.h"

namespace {

using testutil::read_file;
using testutil::write_file;

// Wraps request commands as an operator's mail would carry them: a private header line from QQ1ABC
// to QQ0ZZZ, a title, an R: routing line, a blank line, then the commands and a closing sign-off
// line.
std::string request(const std::string& body) {
  return "SPQQ0ZZZ<QQ1ABC\nFiles please\nR:951107/1405Z @:QQ0BBS.#QQ.EU [Town] $:1234\n\n" + body +
         "73 de QQ1ABC\n";
}

// A station with two offered files, worked on by the built zeb-7.
struct AdminStation {
  testutil::Station s;
  std::map<std::string, std::string> env;
  // `real` is passed straight to testutil::Station; the IncompleteCapture case sets it and is
  // skipped when no real 7plus was built.
  explicit AdminStation(const testutil::StationConfig& c, bool real = false) : s(c, real) {
    testutil::make_dirs(s.root() + "/files");
    testutil::make_dirs(s.moved());
    write_file(s.root() + "/files/FRED.ZIP", "zip bytes\n");
    write_file(s.root() + "/files/README.TXT", "What this station offers.\n");
    write_file(s.zeb() + "/ack.txt", "73\n");
    // Each "&" line opens a directory section for the file lines under it, and a trailing TEXT
    // marks that section's files as text. This is why offer reports FRED.ZIP as "7plus" and
    // README.TXT as "text".
    write_file(s.zeb() + "/dirc.lst", "Files at QQ0ZZZ\n&" + s.root() + "/files\nFRED.ZIP  a zip file\n&" +
                                          s.root() + "/files TEXT\nREADME.TXT  about us\n");
    write_file(s.root() + "/encoder.sh", testutil::kFakeEncoder);
    // zeb-7 encodes through the fake encoder script, and PARTS sets how many parts it makes. The
    // Queued cases raise it to 5 and expect FRED.P01/05 to FRED.P05/05.
    env["FAKE7PLUS_SCRIPT"] = s.root() + "/encoder.sh";
    env["PARTS"] = "3";
  }
  // Writes the request as message 1001 and hands its path to zeb-7 with "-" and this station's
  // call, as a mail run for QQ0ZZZ.
  void send(const std::string& body) { s.run({s.message("1001", request(body)), "-", "QQ0ZZZ"}, env); }
  void send_file(const std::string& path) { s.run({path, "-", "QQ0ZZZ"}, env); }
  // args is taken by value so that prepending --config leaves the caller's vector alone; every
  // admin run reads this station's configuration rather than one found beside the binary.
  testutil::RunResult admin(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--config", s.cfg_path()});
    return testutil::run_binary(ZEB7_ADMIN_BIN, args, s.root());
  }
  // {ROOT}, {TODAY} and {MONTH} in `text` filled in for this station.
  std::string fill(std::string text) const {
    // The date is read once, so {TODAY} and {MONTH} in one text always come from the same day.
    const plat::DateRec d = plat::today();
    for (auto [k, v] : {std::pair<std::string, std::string>{"{ROOT}", s.root()},
                        {"{TODAY}", iso_date(d)},
                        {"{MONTH}", iso_month(d)}})
      for (size_t p; (p = text.find(k)) != std::string::npos;) text.replace(p, k.size(), v);
    return text;
  }
};

// A strict check that `s` is one JSON value and nothing else.
class JsonSyntax {
 public:
  explicit JsonSyntax(const std::string& s) : s_(s) {}
  // Passes only when the text is exactly one value with optional surrounding whitespace; a second
  // value or trailing text leaves i_ short of the end.
  bool ok() {
    ws();
    if (!value()) return false;
    ws();
    return i_ == s_.size();
  }

 private:
  void ws() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // Matches the whole word at i_, so "tru" or "nul" fails instead of being taken as a prefix.
  bool lit(const char* w) {
    std::string t = w;
    if (s_.compare(i_, t.size(), t) != 0) return false;
    i_ += t.size();
    return true;
  }
  bool str() {
    if (s_[i_] != '"') return false;
    for (++i_; i_ < s_.size(); ++i_) {
      unsigned char ch = static_cast<unsigned char>(s_[i_]);
      if (ch == '"') {
        ++i_;
        return true;
      }
      if (ch < 0x20 || ch >= 0x7f) return false;
      if (ch == '\\') {
        ++i_;
        if (i_ >= s_.size()) return false;
        if (s_[i_] == 'u') {
          for (int k = 0; k < 4; ++k)
            if (++i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_]))) return false;
        } else if (std::string("\"\\/bfnrt").find(s_[i_]) == std::string::npos) {
          return false;
        }
      }
    }
    // Reached when the text ends before the closing quote.
    return false;
  }
  // Accepts only integers with an optional minus sign, with no fraction or exponent. The last
  // character read must be a digit: "-" alone fails, and "1.5" stops after "1", leaving '.' for
  // seq to reject.
  bool num() {
    size_t a = i_;
    if (s_[i_] == '-') ++i_;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    return i_ > a && std::isdigit(static_cast<unsigned char>(s_[i_ - 1]));
  }
  // Shared by objects (keys true) and arrays; i_ sits on the opening bracket, so the first ++i_
  // skips it. An immediate closing bracket is the empty container.
  bool seq(char close, bool keys) {
    ++i_;
    ws();
    if (i_ < s_.size() && s_[i_] == close) return ++i_, true;
    while (true) {
      ws();
      if (keys) {
        if (!str()) return false;
        ws();
        if (i_ >= s_.size() || s_[i_++] != ':') return false;
        ws();
      }
      // After a comma a value is required, so "[1,]" fails here: value() sees ']' and num() reads
      // no digit.
      if (!value()) return false;
      ws();
      if (i_ >= s_.size()) return false;
      char ch = s_[i_++];
      if (ch == close) return true;
      if (ch != ',') return false;
    }
  }
  // Chooses the parser by the first character; anything that is not a container, string or literal
  // is tried as a number.
  bool value() {
    if (i_ >= s_.size()) return false;
    char ch = s_[i_];
    if (ch == '{') return seq('}', true);
    if (ch == '[') return seq(']', false);
    if (ch == '"') return str();
    if (ch == 't') return lit("true");
    if (ch == 'f') return lit("false");
    if (ch == 'n') return lit("null");
    return num();
  }
  // Holds a reference rather than a copy, so the checked string must outlive the checker.
  const std::string& s_;
  size_t i_ = 0;
};

struct Expect {
  std::vector<std::string> args;  // the command and its arguments
  // Exit status expected from both the text and the --json run of the command.
  int status;
  // Each piece is filled by AdminStation::fill and must occur somewhere in the output as a
  // substring, not as a whole line.
  std::vector<std::string> text;  // lines or pieces the text output holds
  std::vector<std::string> json;  // pieces the JSON document holds
};

struct StationCase {
  const char* name;
  std::function<testutil::StationConfig()> config;
  // Builds the station with the real 7plus and skips the case when SEVENPLUS_BIN is not defined.
  bool real_7plus;
  std::function<void(AdminStation&)> work;  // what zeb-7 did on the station
  std::vector<Expect> expect;
};

// Starts from the default configuration with an empty dir_list, then lets the case change only
// what it needs.
testutil::StationConfig with(std::function<void(testutil::StationConfig&)> f) {
  testutil::StationConfig c;
  c.dir_list = {};
  f(c);
  return c;
}

// Example message files of the demo station; the trailing slash lets file names be appended
// directly.
const std::string kLogbook = std::string(EXAMPLES_DIR) + "/station/messages/";

// Each case sets up one station, lets zeb-7 work on it, then runs admin commands and lists pieces
// expected in their text and JSON output. {ROOT}, {TODAY} and {MONTH} in arguments and pieces are
// filled per station.
std::vector<StationCase> station_cases() {
  return {
      {"Fresh", [] { return with([](auto&) {}); }, false, [](AdminStation&) {},
       {{{"status"}, 0,
         {"import file     0 message(s) waiting for the host in mail.in (0 bytes)\n",
          "send queue      no delayed send (0 parts a day): parts go out at once\n",
          "request book    {MONTH}: 0 requester(s), 0 file(s); at the quota of 5: none\n",
          "captures        0 incomplete file(s) in {ROOT}/capture\n",
          "housekeeping    0 message(s) in numb.dat for the next UPDATE\n",
          "request log     none yet\n"},
         {"\"import_file\":{\"messages\":0,\"bytes\":0}", "\"incomplete_files\":[]",
          "\"log_last_lines\":[]"}},
        {{"book"}, 0, {"(nobody this month)\n"}, {"\"month\":\"{MONTH}\"", "\"requesters\":[]"}},
        {{"queue"}, 0, {"no delayed send"}, {"\"messages\":[]", "\"counter\":null"}},
        {{"log"}, 0, {"no request log yet\n"}, {"\"days\":[]", "\"files\":[]"}},
        {{"offer"}, 0,
         {"FRED.ZIP       7plus          10      1  {ROOT}/files\n",
          "README.TXT     text           26      1  {ROOT}/files\n"},
         {"{\"line\":2,\"name\":\"FRED.ZIP\",\"directory\":\"{ROOT}/files\",\"as\":\"7plus\","
          "\"bytes\":10,\"parts\":1,\"problem\":\"\"}"}}}},

      {"Served", [] { return with([](auto&) {}); }, false,
       [](AdminStation& a) { a.send("/REQDIR\n/REQFIL FRED.ZIP\n/REQFIL NOPE.ZIP\n"); },
       {{{"status"}, 0,
         {"import file     6 message(s) waiting for the host in mail.in",
          "request book    {MONTH}: 1 requester(s), 1 file(s); at the quota of 5: none\n",
          "  Request from : QQ1ABC@QQ0BBS.#QQ.EU for /REQFIL NOPE.ZIP : File Not Found\n"},
         {"\"messages\":6", "\"requesters\":1,\"files\":1"}},
        {{"book"}, 0, {"QQ1ABC@QQ0BBS.#QQ.EU           {MONTH}     1\n"},
         {"{\"callsign\":\"QQ1ABC@QQ0BBS.#QQ.EU\",\"month\":\"{MONTH}\",\"files\":1}"}},
        {{"log"}, 0,
         {"{TODAY}      3            1            0            1            0            0"
          "            0            1            0\n",
          "  FRED.ZIP                 1\n", "  NOPE.ZIP                 1\n",
          "  QQ1ABC                   3\n"},
         {"{\"date\":\"{TODAY}\",\"total\":3,\"results\":{\"sent\":1,\"part sent\":0,\"not found\":1,",
          "{\"callsign\":\"QQ1ABC\",\"requests\":3}"}},
        {{"log", "--since", "2999-01-01"}, 0, {"month       total"}, {"\"days\":[]", "\"since\":\"2999-01-01\""}}}},

      {"Queued", [] { return with([](auto& c) { c.Num_per = 2; }); }, false,
       [](AdminStation& a) {
         // Five parts with Num_per 2: nothing has been released yet, so all five wait in mail.7,
         // and the counter shows 0 released and 5 waiting.
         a.env["PARTS"] = "5";
         a.send("/REQFIL FRED.ZIP\n");
       },
       {{{"queue"}, 0,
         {"  1 spQQ1ABC@QQ0BBS.#QQ.EU<QQ0ZZZ            7+ : FRED.P01/05             150 bytes\n",
          "  5 spQQ1ABC@QQ0BBS.#QQ.EU<QQ0ZZZ            7+ : FRED.P05/05             150 bytes\n",
          "5 part(s) waiting in mail.7, at most 2 a day\n",
          "counter dated {TODAY}: 0 released that day, 5 waiting\n",
          "an UPDATE today releases 2, the first UPDATE of a later day 2\n"},
         {"\"subject\":\"7+ : FRED.P05/05\"", "\"waiting\":5",
          "\"counter\":{\"date\":\"{TODAY}\",\"released\":0,\"waiting\":5}",
          "\"update_today_releases\":2"}},
        {{"status"}, 0, {"import file     1 message(s)", "send queue      5 part(s) waiting"}, {}}}},

      {"QueuedAndReleased", [] { return with([](auto& c) { c.Num_per = 2; }); }, false,
       [](AdminStation& a) {
         a.env["PARTS"] = "5";
         a.send("/REQFIL FRED.ZIP\n");
         // The UPDATE releases 2 of the 5 parts, leaving P03/05 first in the queue and a counter
         // of 2 released and 3 waiting. A second UPDATE on the same day would therefore release 0.
         a.s.run({"UPDATE"}, a.env);
       },
       {{{"queue"}, 0,
         {"  1 spQQ1ABC@QQ0BBS.#QQ.EU<QQ0ZZZ            7+ : FRED.P03/05             150 bytes\n",
          "counter dated {TODAY}: 2 released that day, 3 waiting\n",
          "an UPDATE today releases 0, the first UPDATE of a later day 2\n"},
         {"\"released\":2,\"waiting\":3", "\"update_today_releases\":0"}}}},

      {"AtQuota", [] { return with([](auto& c) { c.Maxreq = 1; }); }, false,
       [](AdminStation& a) {
         // With Maxreq 1 the first file already brings QQ1ABC to the quota, so the second request
         // is not counted. The book still shows 1 file, and status lists QQ1ABC as at quota.
         a.send("/REQFIL FRED.ZIP\n");
         a.send("/REQFIL README.TXT\n");
       },
       {{{"status"}, 0, {"at the quota of 1: \n                  QQ1ABC@QQ0BBS.#QQ.EU\n"},
         {"\"at_quota\":[\"QQ1ABC@QQ0BBS.#QQ.EU\"]"}},
        {{"book", "{MONTH}"}, 0, {"QQ1ABC@QQ0BBS.#QQ.EU           {MONTH}     1\n"}, {}},
        {{"book", "2001-01"}, 0, {"(nobody this month)\n"}, {"\"month\":\"2001-01\",\"quota\":1,\"requesters\":[]"}}}},

      {"IncompleteCapture", [] { return with([](auto& c) { c.move = 1; }); }, true,
       [](AdminStation& a) {
         // Parts 1 and 3 of a three-part file, decoded by the real 7plus with move set. The
         // capture therefore holds an incomplete LOGBOOK.TXT missing part 2, and both messages
         // stay listed in numb.dat.
         a.send_file(kLogbook + "11-logbook-part1-of-3");
         a.send_file(kLogbook + "13-logbook-part3-of-3");
       },
       {{{"status"}, 0,
         {"captures        1 incomplete file(s) in {ROOT}/capture\n",
          "                  LOGBOOK.TXT    parts 1,3 of 3 there, missing 2, last part 0 day(s) ago\n",
          "housekeeping    2 message(s) in numb.dat for the next UPDATE\n"},
         {"{\"name\":\"LOGBOOK.TXT\",\"parts\":3,\"present\":[1,3],\"missing\":[2],\"age_days\":0}"}}}},
  };
}

// Shown by name, not as bytes, in test listings.
void PrintTo(const StationCase& c, std::ostream* os) { *os << c.name; }

class AdminStations : public testing::TestWithParam<StationCase> {};

TEST_P(AdminStations, EveryCommandAsTextAndJson) {
  const StationCase& sc = GetParam();
  // The station is built and configured before the skip check, so a skipped case still constructs
  // it.
  AdminStation a(sc.config(), sc.real_7plus);
#ifndef SEVENPLUS_BIN
  if (sc.real_7plus) GTEST_SKIP() << "our 7plus is not built";
#endif
  sc.work(a);
  // Taken after zeb-7's work and before any admin command, so the later comparison covers only
  // what the admin runs do.
  const auto before = testutil::tree_snapshot(a.s.root());
  for (const Expect& e : sc.expect) {
    std::vector<std::string> args;
    // Arguments are filled too, so a case can pass {MONTH} to book.
    for (const std::string& w : e.args) args.push_back(a.fill(w));
    SCOPED_TRACE(args[0]);
    testutil::RunResult text = a.admin(args);
    EXPECT_EQ(text.status, e.status) << text.out;
    for (const std::string& piece : e.text) EXPECT_NE(text.out.find(a.fill(piece)), std::string::npos)
        << "missing: " << a.fill(piece) << "\nin:\n" << text.out;
    // The JSON run uses the same arguments with --json in front; admin() then prepends --config
    // before both.
    args.insert(args.begin(), "--json");
    testutil::RunResult json = a.admin(args);
    EXPECT_EQ(json.status, e.status);
    EXPECT_TRUE(JsonSyntax(json.out).ok()) << json.out;
    for (const std::string& piece : e.json) EXPECT_NE(json.out.find(a.fill(piece)), std::string::npos)
        << "missing: " << a.fill(piece) << "\nin:\n" << json.out;
  }
  // Reading changed nothing anywhere on the station, byte for byte.
  a.admin({"check"});
  EXPECT_TRUE(testutil::tree_snapshot(a.s.root()) == before);
}

// The name generator turns each case's name into the test name, so the names must stay valid
// test-name identifiers.
INSTANTIATE_TEST_SUITE_P(, AdminStations, testing::ValuesIn(station_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

#ifdef SEVENPLUS_BIN
// The demo station, set up and worked on as scripts/demo.sh does, with
// zeb-7-admin installed beside zeb-7 and finding its configuration there.
TEST(AdminE2E, DemoStationChecksSilentAndEveryCommandWorks) {
  namespace fs = std::filesystem;
  testutil::TempDir t;
  const std::string st = t.path();
  // The example station is copied into a temporary directory, with both binaries and the real
  // 7plus placed where an installed station keeps them.
  fs::copy(std::string(EXAMPLES_DIR) + "/station", st, fs::copy_options::recursive);
  testutil::make_dirs(st + "/bin");
  fs::copy_file(ZEB7_BIN, st + "/bin/zeb-7");
  fs::copy_file(ZEB7_ADMIN_BIN, st + "/bin/zeb-7-admin");
  fs::copy_file(SEVENPLUS_BIN, st + "/zeb/7plus");
  // Replaces every "@ROOT@" with the temporary station path; 6 is the length of that marker.
  auto fill_root = [&](const std::string& from, const std::string& to) {
    std::string text = read_file(from);
    for (size_t p; (p = text.find("@ROOT@")) != std::string::npos;) text.replace(p, 6, st);
    write_file(to, text);
  };
  // The configuration is written beside the binaries, and no --config is passed below, so
  // zeb-7-admin must find it there.
  fill_root(st + "/zeb-7.cfg.in", st + "/bin/zeb-7.cfg");
  fill_root(st + "/zeb/dirc.lst", st + "/zeb/dirc.lst");
  // Every example message is processed in list_dir order, then one UPDATE, as the demo script
  // works the station.
  for (const std::string& m : testutil::list_dir(st + "/messages"))
    testutil::run_binary(st + "/bin/zeb-7", {st + "/messages/" + m, "-", "QQ0ZZZ"}, st);
  testutil::run_binary(st + "/bin/zeb-7", {"UPDATE"}, st);

  // A station worked only by zeb-7 must pass check with status 0 and, with --quiet, print nothing.
  testutil::RunResult check = testutil::run_binary(st + "/bin/zeb-7-admin", {"check", "--quiet"}, st);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  for (const char* cmd : {"status", "book", "queue", "log", "offer"}) {
    testutil::RunResult r = testutil::run_binary(st + "/bin/zeb-7-admin", {cmd}, st);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
  }
  // After the example messages, the status line for this month counts one requester and two files.
  EXPECT_NE(testutil::run_binary(st + "/bin/zeb-7-admin", {"status"}, st)
                .out.find("request book    " + iso_month(plat::today()) + ": 1 requester(s), 2 file(s)"),
            std::string::npos);
}
#endif

// The help must name each command, including report --html. Every bad usage must exit with status
// 2: no command, an unknown command, month 13, a non-date --since, report without --html, and an
// unknown option.
TEST(AdminE2E, HelpListsEveryCommandAndBadUsageIsRefused) {
  testutil::TempDir d;
  testutil::RunResult help = testutil::run_binary(ZEB7_ADMIN_BIN, {"--help"}, d.path());
  EXPECT_EQ(help.status, 0);
  for (const char* cmd : {"check", "status", "book", "queue", "log", "offer", "report --html"})
    EXPECT_NE(help.out.find(cmd), std::string::npos) << cmd;
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"book", "2026-13"}, {"log", "--since", "yesterday"}, {"report"},
           {"status", "--colour"}})
    EXPECT_EQ(testutil::run_binary(ZEB7_ADMIN_BIN, bad, d.path()).status, 2);
}

// A missing file, and one whose only line is a Version the admin refuses, both make every command
// exit with 2. Each run also prints something.
TEST(AdminE2E, UnreadableOrOldConfigurationIsAnError) {
  testutil::TempDir d;
  write_file(d / "old.cfg", "Version = 9998\n");
  for (const char* cfg : {"missing.cfg", "old.cfg"}) {
    SCOPED_TRACE(cfg);
    for (const char* cmd : {"status", "book", "queue", "log", "offer", "check"}) {
      testutil::RunResult r = testutil::run_binary(ZEB7_ADMIN_BIN, {"--config", d / cfg, cmd}, d.path());
      EXPECT_EQ(r.status, 2) << cmd;
      EXPECT_FALSE(r.out.empty()) << cmd;
    }
  }
}

}  // namespace
