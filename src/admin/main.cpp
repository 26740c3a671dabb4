// zeb-7-admin: the station operator's read-only views of a ZEB-7 station.
// It reads every station file with the readers zeb-7 itself uses and never
// changes one; the only file it writes is the report the operator names.
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "admin/commands.h"
#include "admin/context.h"
#include "admin/report.h"
#include "config/startup.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace {

const char kUsage[] =
    "Usage: zeb-7-admin [--config FILE] [--json] COMMAND [ARGS]\n"
    "\n"
    "Commands (all of them only read the station):\n"
    "  check [--quiet]        every setting as zeb-7 reads it, then each problem\n"
    "  status                 one screen: import file, queue, book, captures, log\n"
    "  book [YYYY-MM]         the request book: callsign, month, files (this month\n"
    "                         without a month)\n"
    "  queue                  the send queue's messages and its counter\n"
    "  log [--since DATE]     the request log summed up by day, month, file, caller\n"
    "  offer                  what the Dirc file offers, and broken entries\n"
    "  report --html FILE     one self-contained HTML page with charts (FILE - for\n"
    "                         standard output)\n"
    "\n"
    "Options:\n"
    "  --config FILE          the configuration (default: the zeb-7.cfg that zeb-7\n"
    "                         beside this program reads)\n"
    "  --json                 one JSON document instead of text\n"
    "  --help                 this text\n"
    "\n"
    "Exit status: 0 fine, 1 warnings only, 2 errors, or a file could not be read.\n";

// Every usage error goes to stderr with the full usage and status 2, the same status as errors.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "zeb-7-admin: %s\n\n%s", why.c_str(), kUsage);
  return 2;
}

// Like parse_iso_date: exactly 7 characters, two fields and no trailing text, with month 1..12.
bool valid_month(const std::string& m) {
  int y, mo;
  char tail;
  return m.size() == 7 && std::sscanf(m.c_str(), "%4d-%2d%c", &y, &mo, &tail) == 2 && mo >= 1 &&
         mo <= 12;
}

// True when `path` lies in one of the station's own directories, where a
// report must not land.
bool in_station_dir(const Context& c, const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  // Both separators count. "report.html" gives ".", and "/report.html" gives "/".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  for (const std::string& d : {c.cfg.zeb, c.cfg.zeb_capture})
    if (!d.empty() && plat::same_file(dir, d)) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cfg_path;
  bool json = false, quiet = false;
  std::string html;
  std::optional<plat::DateRec> since;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // arg takes the next argument whatever it looks like and moves i past it, so "--config --json"
    // uses "--json" as the file name.
    auto arg = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)what;
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--config") {
      std::optional<std::string> v = arg("FILE");
      if (!v) return usage_error("--config needs a file");
      cfg_path = *v;
    } else if (a == "--html") {
      std::optional<std::string> v = arg("FILE");
      if (!v) return usage_error("--html needs a file");
      html = *v;
    } else if (a == "--since") {
      std::optional<std::string> v = arg("DATE");
      plat::DateRec d;
      if (!v || !parse_iso_date(*v, d)) return usage_error("--since needs a date YYYY-MM-DD");
      since = d;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usage_error("unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) return usage_error("no command");
  // Without --config, the configuration is the one found beside this program's own path.
  if (cfg_path.empty()) cfg_path = default_config_path(own_program_path(argv[0]));
  // The configuration is read before the command's arguments are checked; only a missing command
  // stops earlier.
  Context c = load_context(cfg_path, std::time(nullptr));
  c.json = json;
  const std::string& cmd = words[0];
  // Each command takes a fixed count of extra words. Any other count falls through to the
  // unknown-command error.
  const size_t extra = words.size() - 1;
  std::string out;
  int st;
  if (cmd == "check" && extra == 0) {
    st = cmd_check(c, quiet, out);
  } else if (cmd == "status" && extra == 0) {
    st = cmd_status(c, out);
  } else if (cmd == "book" && extra <= 1) {
    // Without a month, book uses today's month. Both a given month and this default pass
    // valid_month.
    std::string month = extra ? words[1] : iso_month(c.today);
    if (!valid_month(month)) return usage_error("book takes a month YYYY-MM");
    st = cmd_book(c, month, out);
  } else if (cmd == "queue" && extra == 0) {
    st = cmd_queue(c, out);
  } else if (cmd == "log" && extra == 0) {
    // --since and --quiet are taken with any command; only log uses since, and only check uses
    // quiet.
    st = cmd_log(c, since, out);
  } else if (cmd == "offer" && extra == 0) {
    st = cmd_offer(c, out);
  } else if (cmd == "report" && extra == 0) {
    if (html.empty()) return usage_error("report needs --html FILE");
    // When the configuration cannot be used, its message is already in out and is printed at the
    // end with that status.
    if ((st = config_unusable(c, out)) == 0) {
      // "-" means standard output, so it needs no directory check.
      if (html != "-" && in_station_dir(c, html)) {
        std::fprintf(stderr, "zeb-7-admin: %s lies in a station directory; write it elsewhere\n",
                     html.c_str());
        return 2;
      }
      std::string page = html_report(c);
      if (html == "-") {
        out = page;
      } else {
        plat::File f;
        bool ok = f.open(html, "wb") && f.write(page);
        // close is called even after a failed open or write, and a failing close also counts as a
        // failed write.
        ok = f.close() && ok;
        if (!ok) {
          std::fprintf(stderr, "zeb-7-admin: cannot write %s\n", html.c_str());
          return 2;
        }
      }
    }
  } else {
    return usage_error("unknown command or wrong arguments: " + cmd);
  }
  // Output is written only here. A report written to a file leaves out empty, so nothing is
  // printed and the status is 0.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return st;
}
