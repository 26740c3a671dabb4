// The built zeb-7 on a temporary station: run modes and every way a run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "config/startup.h"
#include "test_util.h"

using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;

namespace {
// Banners that open and close each UPDATE-mode run's section of zeb-7.dbg; UpdateModeTraceBanners
// checks that the trace starts with the first and ends with the second.
const std::string kStart = "****Start of Main DEBUG Info****\n";
const std::string kUpdateEnd = "****END of Main DEBUG Info****\n";
}  // namespace

// Each argument beginning with F, whether a bare letter, a DOS path or a word, makes zeb-7 print
// one "Heap free - " line and exit 0, and the Version = 1 configuration does not bring up the
// version message.
TEST(Main, HeapReportReadsAndWritesNothing) {
  Station s;
  testutil::write_file(s.cfg_path(), "Version = 1\n");  // would show the version message
  for (const char* arg : {"F", "F:\\MAIL\\1234", "Fred"}) {
    auto r = s.run({arg});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.rfind("Heap free - ", 0) == 0) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  }
  // A heap report leaves no trace file behind.
  EXPECT_FALSE(testutil::file_exists(s.zeb() + "/zeb-7.dbg"));
}

TEST(Main, UsageBannerAfterConfigurationWasRead) {
  Station s;
  std::vector<std::vector<std::string>> cases = {
      {}, {"update"}, {s.zeb() + "/missing", "x", "QQ0ZZZ"}, {s.zeb() + "/msgs", "x", "QQ0ZZZ"}};
  for (const auto& args : cases) {
    auto r = s.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage_banner());
  }
  std::string banner = usage_banner();
  // The first line is compared whole, the version line is looked for anywhere, and the newline
  // count fixes the banner at five lines.
  EXPECT_EQ(banner.substr(0, banner.find('\n') + 1),
            "ZEB-7 Server for ZEB to handle /ack,/qsl,/req & 7+ files\n");
  EXPECT_NE(banner.find("\nThis is version 1.32R (R=Public/\xE1=Beta Release)\n"), std::string::npos);
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 5);
  // The configuration was read: MoveDir exists, and no trace was written.
  EXPECT_TRUE(testutil::file_exists(s.moved()));
  EXPECT_EQ(s.trace(), "");
}

// A configured version of 9998 does not match, so both UPDATE and a message argument print only
// kWrongVersion.
TEST(Main, WrongVersionOrMissingConfiguration) {
  Station s;
  StationConfig c;
  c.version = 9998;
  s.configure(c);
  // numb.dat is seeded so the runs can be shown to leave it byte for byte unchanged.
  testutil::write_file(s.zeb() + "/numb.dat", "x 7\n");
  for (const char* arg : {"UPDATE", "msg"}) {
    auto r = s.run({arg});
    EXPECT_EQ(r.out, kWrongVersion);
  }
  EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), "x 7\n");
  // Unlike the usage-banner runs, MoveDir is not created, so nothing past the version check ran.
  EXPECT_FALSE(testutil::file_exists(s.moved()));
  ::unlink(s.cfg_path().c_str());
  EXPECT_EQ(s.run({"UPDATE"}).out, kWrongVersion);
}

TEST(Main, UpdateModeTraceBanners) {
  Station s;
  auto r = s.run({"UPDATE"});
  EXPECT_EQ(r.status, 0);
  // The housekeeping writes its own lines between the banners.
  std::string first = s.trace();
  EXPECT_EQ(first.rfind(kStart, 0), 0u) << first;
  // ASSERT_GE stops the test before substr, whose start would wrap to a huge value if the trace
  // were shorter than the banner.
  ASSERT_GE(first.size(), kUpdateEnd.size());
  EXPECT_EQ(first.substr(first.size() - kUpdateEnd.size()), kUpdateEnd);
  s.run({"UPDATE"});
  EXPECT_EQ(s.trace(), first + first);  // only grows

  StationConfig quiet;
  quiet.debug = 0;
  Station q(quiet);
  q.run({"UPDATE"});
  EXPECT_FALSE(testutil::file_exists(q.zeb() + "/zeb-7.dbg"));
}

// Runs the station's zeb-7 under a pseudo-terminal and returns what the
// terminal received as input after the program ended, or nullopt when the
// kernel does not let a program push input into its terminal.
static std::optional<std::string> keystrokes_after(const Station& s,
                                                   const std::vector<std::string>& args) {
  int master = -1;
  // forkpty gives the child a new pseudo-terminal as its controlling terminal and standard
  // streams; master is the parent's end of it.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Raw mode stops line buffering and CR-to-LF translation, so a pushed carriage return reads
    // back as "\r" without waiting for a newline.
    struct termios tio;
    ::tcgetattr(0, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(0, TCSANOW, &tio);
    int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    // The program runs in the station root; if that change fails the child quits with 126 before
    // running anything.
    if (::chdir(s.root().c_str()) != 0) _exit(126);
    // A second fork keeps this process on the same terminal so it can read that terminal's input
    // once the program has exited.
    pid_t child = ::fork();
    if (child == 0) {
      std::vector<std::string> a = args;
      std::vector<char*> argv;
      std::string prog = s.program();
      argv.push_back(prog.data());
      for (auto& x : a) argv.push_back(x.data());
      argv.push_back(nullptr);
      ::execv(prog.c_str(), argv.data());
      _exit(127);
    }
    int st;
    ::waitpid(child, &st, 0);
    // Read back whatever is waiting in our terminal's input, without blocking.
    ::fcntl(0, F_SETFL, O_NONBLOCK);
    char buf[16];
    // At most 16 bytes are taken; with nothing queued the non-blocking read fails and got stays
    // empty.
    ssize_t n = ::read(0, buf, sizeof buf);
    std::string got = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    std::string result = s.root() + "/keys";
    // The result goes through a file because this forked process shares no memory with the test.
    testutil::write_file(result, got);
    _exit(0);
  }
  int st;
  char drain[256];
  // The parent keeps reading the master until the child is reaped, so what the program writes to
  // the terminal is consumed while it runs.
  while (::waitpid(pid, &st, WNOHANG) == 0) {
    ::read(master, drain, sizeof drain);
  }
  ::close(master);
  // Probe whether pushing input is allowed at all.
  int fd = ::open("/proc/sys/dev/tty/legacy_tiocsti", O_RDONLY);
  if (fd >= 0) {
    char c = '1';
    ::read(fd, &c, 1);
    ::close(fd);
    // A '0' here means pushing input is refused to processes without root; an absent or unreadable
    // setting counts as allowed because c starts at '1'.
    if (c == '0' && ::geteuid() != 0) return std::nullopt;
  }
  return read_file(s.root() + "/keys");
}

// UPDATE pushes exactly one carriage return; a message run with a matching version and a
// usage-banner run push nothing; after the version is set to 1 a message run pushes one again.
// value_or("?") makes a refused probe fail the comparison instead of passing it.
TEST(Main, KeystrokeOnlyAfterUpdateAndVersionMismatch) {
  Station s;
  std::string msg = s.message("1", "SPQQ0ZZZ<QQ1ABC\nhello\nbody\n");
  auto upd = keystrokes_after(s, {"UPDATE"});
  if (!upd) GTEST_SKIP() << "this kernel does not let a program push input into its terminal";
  if (upd->empty()) GTEST_SKIP() << "pushing a keystroke was refused here (TIOCSTI disabled)";
  EXPECT_EQ(*upd, "\r");
  EXPECT_EQ(keystrokes_after(s, {msg, "x", "QQ0ZZZ"}).value_or("?"), "");
  EXPECT_EQ(keystrokes_after(s, {"missing"}).value_or("?"), "");
  StationConfig c;
  c.version = 1;
  s.configure(c);
  EXPECT_EQ(keystrokes_after(s, {msg, "x", "QQ0ZZZ"}).value_or("?"), "\r");
}

TEST(Main, DirectorySettingsThatWouldReachTheRootAreReportedAndNothingIsDone) {
  // Each case changes one line of a good configuration. An empty directory
  // would make "%s\%s" a path at the filesystem root.
  struct Case {
    const char* what;
    std::string from, to;  // line text replaced; an empty `to` cuts the file there
    // The move setting written to the configuration; it decides whether an empty MoveDir is
    // reported.
    int move;
    std::string said;      // what the console shows; empty: the run goes on
  } cases[] = {
      {"empty host directory", "ZEB directory = @/zeb", "ZEB directory =", 0,
       "Setting 5 (ZEB directory) of @ is empty or the filesystem root.\n"},
      {"host directory a lone backslash", "ZEB directory = @/zeb", "ZEB directory = \\", 0,
       "Setting 5 (ZEB directory) of @ is empty or the filesystem root.\n"},
      {"host directory an unmapped drive", "ZEB directory = @/zeb", "ZEB directory = Y:\\", 0,
       "Setting 5 (ZEB directory) of @ is empty or the filesystem root.\n"},
      {"empty capture directory", "Capture directory = @/capture", "Capture directory = ", 0,
       "Setting 6 (Capture directory) of @ is empty or the filesystem root.\n"},
      {"file cut short after the host directory", "Capture directory = @/capture\n", "", 0,
       "Setting 6 (zeb_capture) of @ is empty or the filesystem root.\n"},
      {"empty MoveDir with move 1", "Move directory = @/moved", "Move directory =", 1,
       "Setting 9 (Move directory) of @ is empty or the filesystem root.\n"},
      {"empty MoveDir with move 0 is never used", "Move directory = @/moved", "Move directory =",
       0, ""},
      {"offer line without a path", "BBS calls = 0\n", "BBS calls = 0\n\\ Files on offer\n", 0,
       "Setting 20 (\\ Files on offer) of @ names no directory.\n"},
      {"ack file is the import file", "Ack file = ack.txt", "Ack file = MAIL.IN", 0,
       "Setting 3 (Ack file) of @ names a file that ZEB-7 writes.\n"},
      {"ack file is the request log", "Ack file = ack.txt", "Ack file = ZEB-7.LOG", 0,
       "Setting 3 (Ack file) of @ names a file that ZEB-7 writes.\n"},
  };
  // Files zeb-7 would create at the filesystem root if a directory setting came out empty; they
  // must be absent beforehand so the check after each case means something.
  const char* at_root[] = {"/mail.in", "/zeb-7.dbg", "/ZEB-7.LOG", "/numb.dat", "/request.lst"};
  for (const char* f : at_root) ASSERT_FALSE(testutil::file_exists(f)) << f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Station s;
    auto fill = [&s](std::string t) {
      for (size_t p; (p = t.find('@')) != std::string::npos;) t.replace(p, 1, s.root());
      return t;
    };
    StationConfig sc;
    sc.move = c.move;
    std::string cfg = testutil::config_text(sc, s.zeb(), s.capture(), s.moved());
    size_t at = cfg.find(fill(c.from));
    ASSERT_NE(at, std::string::npos);
    // An empty to keeps only the text before the matched line, cutting off that line and every
    // later one; this is how the cut-short case loses the capture directory.
    cfg = c.to.empty() ? cfg.substr(0, at) : cfg.replace(at, fill(c.from).size(), c.to);
    testutil::write_file(s.cfg_path(), cfg);
    const std::string msg = s.message("1", "SPQQ0ZZZ<QQ1ABC\nHi\n/ack\n go_text. A.TXT\nx\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"UPDATE"}, std::vector<std::string>{msg, "-", "QQ0ZZZ"}}) {
      auto r = s.run(args);
      EXPECT_EQ(r.status, 0);
      if (c.said.empty()) {
        EXPECT_EQ(r.out.find("Setting"), std::string::npos) << r.out;
        continue;
      }
      std::string said = c.said;
      said.replace(said.find('@'), 1, s.cfg_path());
      EXPECT_EQ(r.out, said + "Please correct your zeb-7.cfg\n");
      // Nothing else was done: the station is as it was.
      EXPECT_EQ(testutil::list_dir(s.zeb()), (std::vector<std::string>{"7plus", "msgs"}));
      EXPECT_TRUE(testutil::list_dir(s.capture()).empty());
    }
    for (const char* f : at_root) EXPECT_FALSE(testutil::file_exists(f)) << f;
  }
}
