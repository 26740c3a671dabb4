// zeb-7-admin check on broken configurations: each case breaks one thing on
// an otherwise sound station and expects its problem line and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using testutil::read_file;
using testutil::write_file;

// A sound station: every directory, the ack text, the Dirc file with a file
// on offer, an executable 7plus in the host directory.
struct Sound {
  // The fixture's station passes the check silently, as the last test shows, so each case's output
  // comes from its one break alone.
  testutil::Station s;
  std::vector<std::string> lines;  // the configuration, one line each
  // Builds the station, then splits the configuration it wrote into lines so that a case can
  // replace, insert or cut lines before check() writes them back.
  Sound() {
    testutil::StationConfig c;
    c.Bbs_call = {"QQ0BBS"};
    // A directory line is a path followed by its description.
    c.dir_list = {s.root() + "/files Files on offer"};
    s.configure(c);
    // MoveDir exists, so only the case that points it elsewhere warns about it.
    testutil::make_dirs(s.moved());
    testutil::make_dirs(s.root() + "/files");
    write_file(s.root() + "/files/FRED.ZIP", "zip\n");
    write_file(s.zeb() + "/ack.txt", "73\n");
    // The Dirc file offers FRED.ZIP from the files directory, which exists, so the file check
    // finds nothing missing.
    write_file(s.zeb() + "/dirc.lst", "Offer\n&" + s.root() + "/files\nFRED.ZIP a file\n");
    std::string text = read_file(s.cfg_path());
    // Each newline ends one line, so a text ending in one gives no empty last line.
    for (size_t a = 0, b; a < text.size(); a = b + 1) {
      b = text.find('\n', a);
      lines.push_back(text.substr(a, b - a));
    }
  }
  // Line `n` (counted from 1) of the configuration.
  std::string& line(size_t n) { return lines[n - 1]; }
  // Writes the lines back, one newline each, and runs the admin check in the station root; --quiet
  // prints only problems, as the sound station's empty output shows.
  testutil::RunResult check(const std::map<std::string, std::string>& env = {}) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    write_file(s.cfg_path(), text);
    return testutil::run_binary(ZEB7_ADMIN_BIN, {"--config", s.cfg_path(), "check", "--quiet"},
                                s.root(), env);
  }
};

// One break applied to a Sound, with the output line and exit status the check must give for it.
struct BrokenCase {
  const char* name;
  std::function<void(Sound&)> breakit;
  std::string problem;  // one line of the output, {ROOT} for the station
  // 2 when the check reports an error, 1 when the worst is a warning.
  int status;
};

// Lines of the sound configuration: 1 comment, 2 version, 3 InAck, 4 ack_file,
// 5 debug, 6 zeb, 7 zeb_capture, 8 dirc, 9 move, 10 MoveDir, 11 p7ver,
// 12 size, 13 Num_per, 14 AutoKill, 15 Zeb_kill, 16 Indent, 17 dir_size,
// 18 Maxreq, 19 No_bbs, 20 a callsign, 21 a directory line.
std::vector<BrokenCase> broken_cases() {
  return {
      {"WrongVersion", [](Sound& s) { s.line(2) = "Version = 9998"; },
       "error: setting 1 version (line 2): version is 9998, not 9999: zeb-7 reads nothing more "
       "and stops at start; write this file for this zeb-7",
       2},
      {"OverLongComment", [](Sound& s) { s.line(1) = "#" + std::string(90, '-'); },
       "error: line 1: line 1 is 91 characters long: zeb-7 reads 80 at a time, so it counts as two "
       "lines and every later setting shifts; shorten it",
       2},
      {"BlankBeforeHash",
       [](Sound& s) { s.lines.insert(s.lines.begin() + 4, "  # the trace"); },
       "error: line 5: line 5 begins with blanks and \"#\": it is read as a setting, not a "
       "comment, and every later setting shifts; remove the blanks",
       2},
      {"LabelsShowTheShift",
       [](Sound& s) { s.lines.insert(s.lines.begin() + 4, "  # the trace"); },
       "error: setting 5 zeb (line 6): label \"Debug\" belongs to setting 4 debug, not to setting "
       "5 zeb: the settings have shifted; look for a missing, extra or split line above",
       2},
      {"NumberWhereDirectoryBelongs", [](Sound& s) { s.line(7) = "Capture directory = 225"; },
       "error: setting 6 zeb_capture (line 7): holds a number where a directory belongs: the "
       "settings have shifted",
       2},
      {"PathWhereNumberBelongs", [](Sound& s) { s.line(12) = "Part size = /srv/zeb"; },
       "error: setting 11 size (line 12): holds a path where a number belongs: the settings have "
       "shifted",
       2},
      {"FileEndsEarly", [](Sound& s) { s.lines.resize(16); },
       "error: setting 17 Maxreq: missing: the file ends before it, so zeb-7 reads it as 0; add "
       "the line",
       2},
      {"EmptyHostDirectory", [](Sound& s) { s.line(6) = "ZEB directory = "; },
       "error: setting 5 zeb (line 6): is empty: paths would start at the filesystem root; give "
       "the directory",
       2},
      {"MissingCaptureDirectory", [](Sound& s) { s.line(7) = "Capture directory = " + s.s.root() + "/nowhere"; },
       "error: setting 6 zeb_capture (line 7): {ROOT}/nowhere does not exist: create it", 2},
      {"MissingMoveDirectory",
       [](Sound& s) {
         // Finished files go to MoveDir only with move at 1, so that is set along with a directory
         // that does not exist; the check only warns.
         s.line(9) = "Move = 1";
         s.line(10) = "Move directory = " + s.s.root() + "/later";
       },
       "warning: setting 9 MoveDir (line 10): {ROOT}/later does not exist: create it", 1},
      {"UnmappedDrive", [](Sound& s) { s.line(7) = "Capture directory = Q:\\capture"; },
       "error: setting 6 zeb_capture (line 7): drive Q: has no mapping: set ZEB7_DRIVE_Q to the "
       "directory it stands for",
       2},
      {"AckFileIsTheImportFile", [](Sound& s) { s.line(4) = "Text added to every ack = mail.in"; },
       "error: setting 3 ack_file (line 4): zeb-7 refuses to start: names a file that ZEB-7 writes",
       2},
      {"MissingAckText", [](Sound& s) { std::remove((s.s.zeb() + "/ack.txt").c_str()); },
       "warning: setting 3 ack_file (line 4): {ROOT}/zeb/ack.txt is missing: acknowledgements go "
       "without it; create it",
       1},
      {"MissingDirc", [](Sound& s) { std::remove((s.s.zeb() + "/dirc.lst").c_str()); },
       "error: setting 7 dirc (line 8): {ROOT}/zeb/dirc.lst is missing: every /REQDIR and "
       "/REQFIL gets error 2; create it",
       2},
      {"DircFileMissing", [](Sound& s) { std::remove((s.s.root() + "/files/FRED.ZIP").c_str()); },
       "warning: setting 7 dirc (line 8): Dirc line 2, FRED.ZIP: the file is missing: requesters "
       "get error 4",
       1},
      {"DircNameNotPlain",
       [](Sound& s) { write_file(s.s.zeb() + "/dirc.lst", "&" + s.s.root() + "/files\n../FRED.ZIP x\n"); },
       "error: setting 7 dirc (line 8): Dirc line 1, ../FRED.ZIP: \"../FRED.ZIP\" is no plain "
       "file name of at most 13 characters: give the file a short name without paths",
       2},
      {"No7plus", [](Sound& s) { std::remove((s.s.zeb() + "/7plus").c_str()); },
       "error: setting 5 zeb (line 6): no 7plus program in {ROOT}/zeb: copy 7plus there, or "
       "nothing is decoded or sent",
       2},
      {"SevenplusNotExecutable", [](Sound& s) { ::chmod((s.s.zeb() + "/7plus").c_str(), 0644); },
       "error: setting 5 zeb (line 6): {ROOT}/zeb/7plus is not executable: chmod +x it", 2},
      {"PartSizeOutOfRange", [](Sound& s) { s.line(12) = "Part size = 999"; },
       "warning: setting 11 size (line 12): 999 is outside 1000 to 10000: zeb-7 uses 3000", 1},
      {"ListingSizeTooSmall", [](Sound& s) { s.line(17) = "Dir size = 500"; },
       "warning: setting 16 dir_size (line 17): 500 is below 1000: zeb-7 uses 3000", 1},
      {"TooManyRequests", [](Sound& s) { s.line(18) = "Max requests = 60"; },
       "warning: setting 17 Maxreq (line 18): 60 is above 50: zeb-7 uses 50", 1},
      {"NoRequestsAtAll", [](Sound& s) { s.line(18) = "Max requests = 0"; },
       "warning: setting 17 Maxreq (line 18): 0: no file request is ever served; write 1 to 50", 1},
      {"NegativeDailyRelease", [](Sound& s) { s.line(13) = "Parts per day = -1"; },
       "error: setting 12 Num_per (line 13): -1 is negative: queued parts are never released; "
       "write 0 or more",
       2},
      {"OddSevenplusVersion", [](Sound& s) { s.line(11) = "7plus version = 2"; },
       "warning: setting 10 p7ver (line 11): 2 does not look like a 7plus version: write 225 for "
       "the station's own 7plus",
       1},
      {"SwitchKeepsEightBits", [](Sound& s) { s.line(5) = "Debug = 256"; },
       "warning: setting 4 debug (line 5): 256 keeps only its low 8 bits: zeb-7 reads 0; write 0 "
       "or 1",
       1},
      {"MoveNeitherWay", [](Sound& s) { s.line(9) = "Move = 2"; },
       "warning: setting 8 move (line 9): 2: decoded files are neither moved nor reported; write 0 "
       "or 1",
       1},
      {"NotEnoughCallsigns", [](Sound& s) { s.line(19) = "BBS calls = 3"; },
       "error: setting 18 No_bbs (line 19): 3 mailbox callsigns announced but only 2 lines follow: "
       "fix the count",
       2},
      {"MissingErrorReportDirectory", [](Sound& s) { s.line(21) = s.s.root() + "/gone offer"; },
       "warning: setting 20 dir_list (line 21): {ROOT}/gone does not exist: error reports about "
       "its files are not answered",
       1},
      {"UnfinishedChanges",
       [](Sound& s) {
         // A journal left behind by a run that stopped midway is reported, as a warning.
         write_file(s.s.zeb() + "/zeb-7.jnl", "ZEB-7 intent 1\nremove numb.7\nend 0\n");
       },
       "warning: zeb-7.jnl holds changes of a run that stopped before it had carried them all "
       "out; the next zeb-7 run (a message or UPDATE) finishes them first",
       1},
  };
}

// Shown by name, not as bytes, in test listings.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class AdminCheck : public testing::TestWithParam<BrokenCase> {};

TEST_P(AdminCheck, FindsTheProblem) {
  const BrokenCase& bc = GetParam();
  Sound s;
  // Breaks may edit lines in memory or files on disk; either way the first check makes the
  // configuration file match the lines.
  bc.breakit(s);
  s.check();  // writes the configuration
  // The snapshot is taken after the first check wrote the edited configuration, so the second
  // check is held to changing nothing on disk.
  const auto before = testutil::tree_snapshot(s.s.root());
  testutil::RunResult r = s.check();
  EXPECT_TRUE(testutil::tree_snapshot(s.s.root()) == before);  // nothing made, nothing changed
  std::string want = bc.problem;
  // Replaces every {ROOT}, six characters long, with the station root, searching again until none
  // is left.
  for (size_t p; (p = want.find("{ROOT}")) != std::string::npos;) want.replace(p, 6, s.s.root());
  // The newline makes the expected text end where an output line ends, so a longer line that
  // merely starts with it does not pass.
  EXPECT_NE(r.out.find(want + "\n"), std::string::npos) << "want: " << want << "\ngot:\n" << r.out;
  EXPECT_EQ(r.status, bc.status) << r.out;
}

// The empty prefix leaves each test named only after its case, as the name generator returns.
INSTANTIATE_TEST_SUITE_P(, AdminCheck, testing::ValuesIn(broken_cases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AdminCheckSound, SilentOnASoundStationAndListsEverySetting) {
  Sound s;
  // On a sound station --quiet prints nothing and the check exits 0.
  testutil::RunResult quiet = s.check();
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  // Without --quiet every setting is listed as a row: number, name, line, label and value.
  testutil::RunResult full =
      testutil::run_binary(ZEB7_ADMIN_BIN, {"--config", s.s.cfg_path(), "check"}, s.s.root());
  EXPECT_EQ(full.status, 0);
  EXPECT_NE(full.out.find(" 5 zeb         line 6   ZEB directory                = " + s.s.zeb() + "\n"),
            std::string::npos)
      << full.out;
  // Callsign lines carry no label, so their label column is left blank.
  EXPECT_NE(full.out.find("19 Bbs_call    line 20                               = QQ0BBS\n"),
            std::string::npos)
      << full.out;
}

}  // namespace
