/*
 * Builds the HTML station report as one string. html_report gathers the status text, log summary,
 * queue state, request book and station problems, then appends the sections in a fixed order.
 * Helpers draw inline SVG charts and HTML tables. Every piece of station text passes through esc
 * before it enters the markup, and the charts share kColours and round_top so that bar heights and
 * axis labels agree.
 */
#include "admin/report.h"

#include <algorithm>

#include "admin/check.h"
#include "admin/commands.h"
#include "admin/log_summary.h"
#include "admin/queue_view.h"
#include "host/format.h"
#include "server/book_file.h"

namespace {

// Besides the four markup characters, every byte at or above 0x80 and every control byte other
// than newline and tab becomes a numeric reference such as "&#200;", so any byte sequence still
// yields well-formed markup.
std::string esc(const std::string& s) {
  std::string o;
  for (unsigned char ch : s) {
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default:
        // Station files are not UTF-8 for sure: show other bytes as numbers.
        if (ch >= 0x80 || (ch < 0x20 && ch != '\n' && ch != '\t'))
          o += strprintf("&#%d;", ch);
        else
          o += static_cast<char>(ch);
    }
  }
  return o;
}

// Colours of the result columns, in kResultNames order.
const char* const kColours[kResultCount] = {"#2e7d32", "#66bb6a", "#c62828", "#ef6c00",
                                            "#8e24aa", "#6d4c41", "#1565c0", "#00838f"};

// A bar height scale with a round top value.
int round_top(int max) {
  // Tries top, 2*top and 5*top for top = 1, 10, 100 and so on, and stops at the first that reaches
  // max. For example, 7 gives 10, 30 gives 50 and 120 gives 200; a max of 1 or less returns 1
  // without entering the loop.
  int top = 1;
  while (top < max) {
    if (top * 2 >= max) return top * 2;
    if (top * 5 >= max) return top * 5;
    top *= 10;
  }
  return top;
}

std::string legend(int x, int y) {
  std::string o;
  for (int i = 0; i < kResultCount; ++i) {
    // Four entries to a row, 150 units apart, with rows 18 units apart; each swatch sits 10 units
    // above its text baseline.
    int lx = x + (i % 4) * 150, ly = y + (i / 4) * 18;
    o += strprintf("<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"12\" fill=\"%s\"/>", lx, ly - 10,
                   kColours[i]);
    o += strprintf("<text x=\"%d\" y=\"%d\">%s</text>", lx + 16, ly, kResultNames[i]);
  }
  return o;
}

// Requests per day over the last 60 days, stacked by result.
std::string chart_days(const Context& c, const LogSummary& s) {
  // The total width is 40 + 60 * 11 + 20 = 720 units.
  const int days = 60, left = 40, top = 20, h = 200, bw = 11, w = left + days * bw + 20;
  long end = days_from_epoch(c.today);
  int max = 0;
  for (int d = 0; d < days; ++d) {
    // Covers the days from 59 days before today up to today, today last; days missing from the
    // summary do not raise max.
    auto it = s.days.find(iso_date(date_from_days(end - days + 1 + d)));
    if (it != s.days.end()) max = std::max(max, it->second.total());
  }
  // Keeping the scale at least 1 prevents a division by zero in the bar heights when the log is
  // empty.
  int ymax = round_top(std::max(max, 1));
  std::string o = strprintf(
      "<svg id=\"chart-days\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "role=\"img\" aria-label=\"Requests per day\">",
      w, top + h + 70);
  // round_top gives 1, 2 or a multiple of 5: grid lines at whole numbers.
  const int steps = ymax <= 2 ? ymax : 5;
  // For ymax 50, the five steps are labelled 0, 10, ..., 50; for ymax 2, two steps are labelled 0,
  // 1 and 2.
  for (int g = 0; g <= steps; ++g) {
    int y = top + h - h * g / steps;
    o += strprintf("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#ddd\"/>", left, y,
                   left + days * bw, y);
    o += strprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%d</text>", left - 4, y + 4,
                   ymax * g / steps);
  }
  for (int d = 0; d < days; ++d) {
    plat::DateRec day = date_from_days(end - days + 1 + d);
    int x = left + d * bw;
    auto it = s.days.find(iso_date(day));
    if (it != s.days.end()) {
      int y = top + h;
      for (int r = 0; r < kResultCount; ++r) {
        int n = it->second.by_result[r];
        if (!n) continue;
        // Segments stack upward from the baseline in result order. Integer division can round a
        // small count to zero height, but the rectangle and its title with the count are still
        // emitted.
        int bh = h * n / ymax;
        y -= bh;
        o += strprintf("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"><title>%s "
                       "%s: %d</title></rect>",
                       x + 1, y, bw - 2, bh, kColours[r], iso_date(day).c_str(), kResultNames[r], n);
      }
    }
    // Date labels appear only on the first day of a month and on the leftmost day, with the first
    // five characters of the date dropped.
    if (day.da_day == 1 || d == 0)
      o += strprintf("<text x=\"%d\" y=\"%d\">%s</text>", x, top + h + 14,
                     iso_date(day).substr(5).c_str());
  }
  o += strprintf("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#333\"/>", left, top + h,
                 left + days * bw, top + h);
  o += legend(left, top + h + 36);
  return o + "</svg>";
}

// Horizontal bars for up to ten (name, count) pairs.
std::string chart_bars(const char* id, const char* label,
                       const std::vector<std::pair<std::string, int>>& v, const char* colour) {
  // Only the first ten pairs are drawn, in the order given.
  size_t n = std::min<size_t>(v.size(), 10);
  const int left = 130, bar = 22, width = 420;
  // Starting at 1 prevents a division by zero when the list is empty or all counts are zero.
  int max = 1;
  for (size_t i = 0; i < n; ++i) max = std::max(max, v[i].second);
  std::string o = strprintf(
      "<svg id=\"%s\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" role=\"img\" "
      "aria-label=\"%s\">",
      id, left + width + 60, static_cast<int>(n) * bar + 10, label);
  for (size_t i = 0; i < n; ++i) {
    int y = 5 + static_cast<int>(i) * bar;
    // A minimum width of 2 keeps a bar visible even for a count of zero.
    int bw = std::max(2, width * v[i].second / max);
    o += strprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>", left - 6, y + 15,
                   esc(v[i].first).c_str());
    o += strprintf("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>", left, y, bw,
                   bar - 6, colour);
    o += strprintf("<text x=\"%d\" y=\"%d\">%d</text>", left + bw + 6, y + 15, v[i].second);
  }
  // With no pairs, the chart is only 10 units tall and carries just this note.
  if (n == 0) o += "<text x=\"10\" y=\"20\">no requests yet</text>";
  return o + "</svg>";
}

// The queue's length over the coming days as the daily release drains it.
std::string chart_queue(const Context& c, const QueueState& q) {
  std::vector<std::pair<std::string, int>> days;
  int left = static_cast<int>(q.messages.size());
  int per = c.cfg.Num_per;
  long today = days_from_epoch(c.today);
  days.push_back({"now", left});
  // Today removes q.today and each later day up to Num_per. The forecast stops after 14 days, when
  // the queue is empty, or when Num_per is not positive, which leaves only the "now" bar. Example:
  // 25 waiting with q.today 6 and Num_per 10 gives now 25, then 19, 9 and 0.
  for (int d = 0; d < 14 && left > 0 && per > 0; ++d) {
    left -= d == 0 ? q.today : std::min(per, left);
    // Clamps at zero in case q.today exceeds what is left.
    left = std::max(left, 0);
    days.push_back({iso_date(date_from_days(today + d)).substr(5), left});
  }
  const int lx = 40, top = 20, h = 160, bw = 40;
  // The starting length is the tallest bar because the forecast never rises, so it sets the scale.
  int ymax = round_top(std::max(1, static_cast<int>(q.messages.size())));
  std::string o = strprintf(
      "<svg id=\"chart-queue\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
      "role=\"img\" aria-label=\"Queue length\">",
      lx + static_cast<int>(days.size()) * bw + 20, top + h + 30);
  for (size_t i = 0; i < days.size(); ++i) {
    int x = lx + static_cast<int>(i) * bw;
    int bh = h * days[i].second / ymax;
    o += strprintf("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#1565c0\"/>", x + 4,
                   top + h - bh, bw - 8, bh);
    o += strprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%d</text>", x + bw / 2,
                   top + h - bh - 4, days[i].second);
    o += strprintf("<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>", x + bw / 2,
                   top + h + 16, days[i].first.c_str());
  }
  o += strprintf("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#333\"/>", lx, top + h,
                 lx + static_cast<int>(days.size()) * bw, top + h);
  return o + "</svg>";
}

// Every header and cell is escaped; rows need not match the header's length.
std::string table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
  std::string o = "<table><tr>";
  for (const std::string& h : head) o += "<th>" + esc(h) + "</th>";
  o += "</tr>";
  for (const auto& r : rows) {
    o += "<tr>";
    for (const std::string& cell : r) o += "<td>" + esc(cell) + "</td>";
    o += "</tr>";
  }
  return o + "</table>";
}

}  // namespace

std::string html_report(const Context& c) {
  // A copy with json off makes cmd_status produce its text form for the preformatted status block.
  Context text = c;
  text.json = false;
  std::string status;
  cmd_status(text, status);
  LogSummary s = summarize_log(c, std::nullopt);
  QueueState q = load_queue_state(c);
  BookFile book = load_book(c.in_zeb("request.lst"));
  std::vector<Problem> problems = check_station(c);

  std::string o =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>ZEB-7 station report</title><style>"
      "body{font-family:DejaVu Sans,Arial,sans-serif;margin:24px;color:#222;background:#fff}"
      "h1{font-size:22px}h2{font-size:17px;margin-top:28px;border-bottom:1px solid #ccc}"
      "pre{background:#f6f6f6;padding:10px;font-size:12px;overflow-x:auto}"
      "table{border-collapse:collapse;font-size:13px}td,th{border:1px solid #ccc;padding:3px 8px;"
      "text-align:left}th{background:#eee}svg{font-size:11px;font-family:inherit}"
      ".err{color:#c62828}.warn{color:#ef6c00}"
      "</style></head><body>\n";
  o += "<h1>ZEB-7 station report, " + iso_date(c.today) + "</h1>\n";
  o += "<h2>Status</h2><pre>" + esc(status) + "</pre>\n";
  o += "<h2>Problems</h2>";
  if (problems.empty()) o += "<p>zeb-7-admin check finds nothing wrong.</p>";
  // Problems of severity Error get the "err" class; every other severity gets "warn".
  for (const Problem& p : problems)
    o += std::string("<p class=\"") + (p.severity == Severity::Error ? "err" : "warn") + "\">" +
         esc(problem_line(p)) + "</p>";
  o += "\n<h2>Requests per day, last 60 days</h2>";
  // The chart is still drawn without dated entries, and then has no bars.
  if (!s.dated) o += "<p>The request log holds no dates yet (ZEB-7.DAY is written from now on).</p>";
  o += chart_days(c, s);
  o += "\n<h2>Ten most requested files</h2>" + chart_bars("chart-files", "Most requested files", s.files, "#2e7d32");
  o += "\n<h2>Queue length</h2>";
  // With Num_per 0, chart_queue draws only the "now" bar, because its loop needs a positive daily
  // count.
  o += c.cfg.Num_per == 0 ? "<p>No delayed send: parts go out at once.</p>"
                          : strprintf("<p>%zu part(s) waiting; at most %d a day.</p>",
                                      q.messages.size(), c.cfg.Num_per);
  o += chart_queue(c, q);
  std::vector<std::vector<std::string>> rows;
  for (const QueuedMessage& m : q.messages) rows.push_back({m.address, m.subject, std::to_string(m.bytes)});
  o += table({"to", "subject", "bytes"}, rows);
  o += "\n<h2>Request book</h2>";
  std::vector<req_s> recs = book.records;
  // Most files first; stable_sort keeps book order among records with equal counts.
  std::stable_sort(recs.begin(), recs.end(), [](const req_s& a, const req_s& b) { return a.num > b.num; });
  // The rows vector is reused for the book table, so the queue rows must be cleared first.
  rows.clear();
  for (const req_s& r : recs) rows.push_back({req_callsign(r), iso_month(r.req_date), std::to_string(r.num)});
  o += table({"callsign", "month", "files"}, rows);
  o += "\n<p>Made by zeb-7-admin from " + esc(c.cfg_path) + ".</p></body></html>\n";
  return o;
}
