// zeb-7-admin report --html: one self-contained page, rendered by a real
// browser (headless Chromium) to a screenshot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "admin/context.h"
#include "platform/platform.h"
#include "test_util.h"

namespace {

using testutil::read_file;
using testutil::write_file;

// Returns the first executable browser among the fixed paths, or an empty string, which makes the
// rendering test skip.
std::string chromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

// A station with some traffic, a queue and a history of requests in the
// dated log reaching back over several weeks.
struct ReportStation {
  testutil::Station s;
  ReportStation() : s(config()) {
    testutil::make_dirs(s.root() + "/files");
    write_file(s.root() + "/files/FRED.ZIP", "zip\n");
    write_file(s.zeb() + "/dirc.lst", "&" + s.root() + "/files\nFRED.ZIP  zip\n");
    write_file(s.root() + "/encoder.sh", testutil::kFakeEncoder);
    // One message requesting FRED.ZIP and the directory, encoded into four parts. With Num_per 1,
    // most parts stay queued and give the queue chart data.
    s.run({s.message("1", "SPQQ0ZZZ<QQ1ABC\nFiles\n\n/REQFIL FRED.ZIP\n/REQDIR\n"), "-", "QQ0ZZZ"},
          {{"FAKE7PLUS_SCRIPT", s.root() + "/encoder.sh"}, {"PARTS", "4"}});
    std::string history;
    const char* results[] = {"File Sent Ok", "File Not Found", "File Part Sent Ok"};
    long today = days_from_epoch(plat::today());
    // Adds history for days 1, 4, …, 49 before today, with d%4+1 requests each. For d=3 there are
    // four requests for FILE3.ZIP from QQ0AB to QQ3AB, and the results cycle Sent, Not Found, Part
    // Sent, Sent.
    for (int d = 1; d < 50; d += 3)
      for (int i = 0; i <= d % 4; ++i)
        history += iso_date(date_from_days(today - d)) + " Request from : QQ" + std::to_string(i) +
                   "AB for /REQFIL FILE" + std::to_string(d % 7) + ".ZIP : " + results[i % 3] + "\n";
    // The history is put before the existing log so that the older dated lines come first.
    write_file(s.zeb() + "/ZEB-7.DAY", history + read_file(s.zeb() + "/ZEB-7.DAY"));
  }
  static testutil::StationConfig config() {
    testutil::StationConfig c;
    c.Num_per = 1;
    return c;
  }
};

}  // namespace

// The page must carry all three SVG charts and the requester table, and refer to nothing outside
// itself. A report path inside the zeb directory must be refused with status 2 and leave no file.
TEST(AdminReport, SelfContainedPageWithItsCharts) {
  ReportStation r;
  std::string page_path = r.s.root() + "/report.html";
  testutil::RunResult res = testutil::run_binary(
      ZEB7_ADMIN_BIN, {"--config", r.s.cfg_path(), "report", "--html", page_path}, r.s.root());
  ASSERT_EQ(res.status, 0);
  std::string page = read_file(page_path);
  for (const char* part : {"<svg id=\"chart-days\"", "<svg id=\"chart-files\"", "<svg id=\"chart-queue\"",
                           "FILE3.ZIP", "<td>QQ1ABC</td>"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Nothing from outside: no scripts, no links, no images to fetch.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // Never into a station directory.
  EXPECT_EQ(testutil::run_binary(ZEB7_ADMIN_BIN,
                                 {"--config", r.s.cfg_path(), "report", "--html", r.s.zeb() + "/r.html"},
                                 r.s.root())
                .status,
            2);
  EXPECT_FALSE(testutil::file_exists(r.s.zeb() + "/r.html"));
}

TEST(AdminReport, RendersInHeadlessChromium) {
  std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "Chromium is not installed (apt-get install chromium): the report is not rendered";
  ReportStation r;
  std::string page_path = r.s.root() + "/report.html";
  ASSERT_EQ(testutil::run_binary(ZEB7_ADMIN_BIN, {"--config", r.s.cfg_path(), "report", "--html", page_path},
                                 r.s.root())
                .status,
            0);
  std::string shot = r.s.root() + "/report.png";
  // A separate profile directory under the station root keeps the browser's state inside the
  // test's tree.
  std::vector<std::string> flags = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                    "--no-first-run", "--disable-background-networking",
                                    "--disable-component-update", "--disable-sync",
                                    "--user-data-dir=" + r.s.root() + "/chromium-profile",
                                    "--window-size=1100,1800", "--hide-scrollbars"};
  std::vector<std::string> args = flags;
  args.push_back("--screenshot=" + shot);
  args.push_back("file://" + page_path);
  testutil::run_binary(browser, args, r.s.root());
  std::string png = read_file(shot);
  ASSERT_GT(png.size(), 20000u) << "no screenshot";
  // A PNG file starts with one byte and then the letters PNG, so bytes 1 to 3 are compared.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The browser's own reading of the page: every chart is an SVG element
  // with its bars in place.
  args = flags;
  // The DOM dump shows the page as the browser parsed it; at least one rect must be present among
  // the chart bars.
  args.push_back("--dump-dom");
  args.push_back("file://" + page_path);
  std::string dom = testutil::run_binary(browser, args, r.s.root()).out;
  for (const char* id : {"chart-days", "chart-files", "chart-queue"})
    EXPECT_NE(dom.find(std::string("<svg id=\"") + id), std::string::npos) << id;
  EXPECT_NE(dom.find("<rect"), std::string::npos);
  // For a look with one's own eyes.
  if (const char* keep = std::getenv("ZEB7_KEEP_REPORT")) testutil::write_file(keep, png);
}
