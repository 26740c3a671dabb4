/*
 * Exercises do_err and do_cor. do_err answers an error report by finding the reported file in the
 * configured offer directories and having 7plus make a correction that is mailed back. do_cor
 * applies a received correction and files the corrected file. Each test sets up a Station, a Run
 * from report_run or correction_run, and a FakeScript that plays 7plus. It then calls one of the
 * two and checks the mail, the arguments 7plus got, what remains in the capture and offer
 * directories, and the trace.
 */
#include "sevenplus/errcor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/import_file.h"
#include "platform/platform.h"
#include "receiving_helpers.h"
#include "test_util.h"

using receiving::FakeScript;
using testutil::file_exists;
using testutil::list_dir;
using testutil::make_dirs;
using testutil::read_file;
using testutil::write_file;

namespace {

// What 7plus does when asked for a correction: it writes it where it runs.
const char* const kMakesCorrection =
    "echo 'Creating correction file...'\n"
    "printf 'cor data\\n' > fred.cor\n";

::Run report_run(testutil::Station& s, const std::vector<std::string>& dirs) {
  testutil::StationConfig cfg;
  cfg.dir_list = dirs;
  s.configure(cfg);
  ::Run run = testutil::make_run(s);
  run.Senders_callsign = "QQ1ABC";
  // do_err searches the directories for the word after the colon in this first line, here
  // FRED.ZIP.
  run.prog = "Error report for: FRED.ZIP 2 lines\n";
  write_file(s.capture() + "/FRED.ERR", "the report\n");
  return run;
}

// The body is the correction file's content as written, followed by two line breaks and the
// footer: cor data with its own newline gives three newlines before the footer, while a body
// without a final newline, like new in a later test, gives two.
const std::string kCorReply = "SPQQ1ABC<QQ0ZZZ\n7+: FRED.COR\n\n\ncor data\n\n\n" +
                              std::string(kFooter) + "\n/EX\n";

}  // namespace

TEST(DoErr, AnswersFromTheFirstDirectoryThatOffersTheFile) {
  testutil::Station s;
  make_dirs(s.root() + "/offer1");
  make_dirs(s.root() + "/offer2");
  write_file(s.root() + "/offer1/fred.zip", "one");
  write_file(s.root() + "/offer2/FRED.ZIP", "two");
  // The first entry shows the parsing: leading spaces are skipped, text after the path is dropped
  // and a trailing backslash removed; the search stops at offer2, so offer1's fred.zip, listed
  // third, is never looked at.
  auto run = report_run(s, {"  " + s.root() + "/none\\ the first", s.root() + "/offer2\\",
                            s.root() + "/offer1 second"});
  run.open_trace();
  FakeScript script(s, kMakesCorrection);
  std::string before = plat::current_dir();

  do_err(run, "FRED.ERR");
  run.dbg.close();

  EXPECT_EQ(s.mail_in(), kCorReply);
  EXPECT_EQ(run.prog, "FRED.ZIP");
  // The report under its lower-case name, the offered file by its path.
  EXPECT_EQ(script.args(), "--\nfred.err\n" + s.root() + "/offer2/FRED.ZIP\n");
  EXPECT_EQ(plat::current_dir(), before);
  // Finding the file leaves the offer directory as it was, and the capture directory ends empty:
  // the report, the correction and 7presu are all gone.
  EXPECT_EQ(list_dir(s.root() + "/offer2"), std::vector<std::string>{"FRED.ZIP"});
  EXPECT_TRUE(list_dir(s.capture()).empty());
  const std::string none = s.root() + "/none", two = s.root() + "/offer2";
  // do_err runs 7plus in a work directory inside the capture directory, named for the process id,
  // and the trace shows that directory in DOS form.
  const std::string work = run.cfg.zeb_capture + "\\zeb_7wk." + std::to_string(::getpid());
  EXPECT_EQ(s.trace(),
            "***Start of Err DEBUG Info\n"
            "Found dir as : " + none + " \nLooking for " + none + "\\FRED.ZIP\n\t\tNot Found\n"
            "Found dir as : " + two + " \nLooking for " + two + "\\FRED.ZIP\n**** Found it ****\n"
            "Changed into " + work + "\n"
            "Do_err: called 7plus from " + work + " with :\n" + run.cfg.zeb + "\\7plus.exe " +
                run.cfg.zeb_capture + "\\fred.err >7presu\n"
            "7PLUS returned :\nCreating correction file...\n"
            "Changed into " + before + "\n"
            "***End of Err DEBUG Info\n");
}

TEST(DoErr, ReportsThatGetNoAnswer) {
  struct Case {
    const char* what;
    std::string prog;
    bool offered;      // the offer directory holds FRED.ZIP
    bool listed;       // the offer directory is configured
    const char* script;
    bool sevenplus_called;
    const char* trace;  // a line the trace shows
  } cases[] = {
      {"file not offered", "Error report for: FRED.ZIP\n", false, true, kMakesCorrection, false,
       "File Not Found\n"},
      {"no directories configured", "Error report for: FRED.ZIP\n", true, false, kMakesCorrection,
       false, "File Not Found\n"},
      {"7plus makes no correction", "Error report for: FRED.ZIP\n", true, true,
       "echo 'not the original'\n", true, "7PLUS returned :\nnot the original\n"},
      {"7plus prints nothing at all", "Error report for: FRED.ZIP\n", true, true, "rm 7presu\n",
       true, "**Error NO return from 7PLUS\n"},
      {"report line without a colon", "Error report for FRED.ZIP\n", true, true, kMakesCorrection,
       false, "File Not Found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::Station s;
    make_dirs(s.root() + "/offer");
    if (c.offered) write_file(s.root() + "/offer/FRED.ZIP", "z");
    auto run = report_run(s, c.listed ? std::vector<std::string>{s.root() + "/offer"}
                                      : std::vector<std::string>{});
    run.prog = c.prog;
    run.open_trace();
    FakeScript script(s, c.script);
    do_err(run, "FRED.ERR");
    run.dbg.close();
    // In every case no mail goes out and the report is dropped; 7plus is called only when a
    // directory is configured, it offers the file and the report line has a colon.
    EXPECT_EQ(s.mail_in(), "");
    EXPECT_TRUE(list_dir(s.capture()).empty());  // the report is dropped
    EXPECT_EQ(list_dir(s.root() + "/offer"),
              c.offered ? std::vector<std::string>{"FRED.ZIP"} : std::vector<std::string>{});
    // The fake writes its arguments before running any script, so a non-empty args log means 7plus
    // was called.
    EXPECT_EQ(!script.args().empty(), c.sevenplus_called);
    EXPECT_NE(s.trace().find(c.trace), std::string::npos) << s.trace();
  }
}

TEST(DoErr, DriveRootEntryAndReportWithOtherExtension) {
  testutil::Station s;
  make_dirs(s.root() + "/drive");
  write_file(s.root() + "/drive/FRED.ZIP", "z");
  ::setenv("ZEB7_DRIVE_Q", (s.root() + "/drive").c_str(), 1);
  auto run = report_run(s, {"Q:\\"});
  plat::remove_file(s.capture() + "/FRED.ERR");
  write_file(s.capture() + "/FRED.E01", "the report\n");
  run.open_trace();
  FakeScript script(s, kMakesCorrection);
  do_err(run, "FRED.E01");
  run.dbg.close();
  ::unsetenv("ZEB7_DRIVE_Q");
  // The entry shows as Q: with its backslash dropped, the same as a trailing backslash on any
  // other entry.
  EXPECT_NE(s.trace().find("Found dir as : Q: \nLooking for Q:\\FRED.ZIP\n**** Found it ****\n"),
            std::string::npos);
  // The report is handed over under the base name with ".err", as it is; the
  // root entry gets its "\" back.
  EXPECT_EQ(script.args(), "--\nfred.err\n" + s.root() + "/drive/FRED.ZIP\n");
  EXPECT_EQ(s.mail_in(), kCorReply);
}

TEST(DoErr, OperatorsOwnFilesBesideTheOfferedFileStay) {
  testutil::Station s;
  make_dirs(s.root() + "/offer");
  write_file(s.root() + "/offer/FRED.ZIP", "z");
  write_file(s.root() + "/offer/FRED.ERR", "operator's");
  write_file(s.root() + "/offer/FRED.COR", "operator's");
  auto run = report_run(s, {s.root() + "/offer"});
  // 7plus runs in a work directory of ours: what it writes never lands
  // beside the offered file, and what it made there is what goes back.
  FakeScript script(s, "printf 'new' > FRED.COR\nprintf 'x' > ../../offer/FRED.COR\n");
  run.open_trace();
  do_err(run, "FRED.ERR");
  run.dbg.close();
  EXPECT_EQ(list_dir(s.root() + "/offer"),
            (std::vector<std::string>{"FRED.COR", "FRED.ERR", "FRED.ZIP"}));
  EXPECT_EQ(read_file(s.root() + "/offer/FRED.COR"), "operator's");
  EXPECT_EQ(read_file(s.root() + "/offer/FRED.ERR"), "operator's");
  // What is mailed is the FRED.COR made in the work directory, not the operator's file of the same
  // name in the offer directory.
  EXPECT_EQ(s.mail_in(), "SPQQ1ABC<QQ0ZZZ\n7+: FRED.COR\n\n\nnew\n\n" + std::string(kFooter) +
                             "\n/EX\n");
  EXPECT_TRUE(list_dir(s.capture()).empty());
}

namespace {

// A successful correction: the success line names the corrected file and its size, and the script
// leaves that file with a set modification time.
const char* const kCorrects =
    "echo 'Correcting...'\n"
    "echo \"Correction successful! 'FRED.ZIP', 9 bytes.\"\n"
    "printf 'fixed zip' > FRED.ZIP\n"
    "touch -d @981173106 FRED.ZIP\n";

::Run correction_run(testutil::Station& s) {
  ::Run run = testutil::make_run(s);
  run.Senders_callsign = "QQ1ABC";
  // Both the correction and the report we sent earlier sit in the capture directory, and do_cor
  // removes both.
  write_file(s.capture() + "/FRED.COR", "correction\n");
  write_file(s.capture() + "/FRED.ERR", "our report\n");
  return run;
}

}  // namespace

TEST(DoCor, AppliesAndFilesTheCorrectedFile) {
  const std::string notice = "SPQQ0ZZZ<ZEB-7\n";
  struct Case {
    int move;
    const char* in_moved;
    std::string mail;  // @ for MoveDir
    bool left_in_capture;
  } cases[] = {
      {0, nullptr, notice + "7+: Decoded FRED.ZIP\n\nFRED.ZIP , 9 bytes.\n\n/EX\n", true},
      {1, nullptr, notice + "7+: Corrected & Moved FRED.ZIP\n\nFRED.ZIP , 9 bytes.\n\n/EX\n",
       false},
      {1, "old", notice + "File Exists\n\nFile FRED.ZIP Exists in Dir @\nNot Moved\n/EX\n", true},
      {2, nullptr, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    testutil::Station s;
    auto run = correction_run(s);
    run.cfg.move = c.move;
    write_file(s.capture() + "/FRED.7PL", "parts");
    if (c.in_moved) write_file(s.moved() + "/FRED.ZIP", c.in_moved);
    FakeScript script(s, kCorrects);
    // Per the cases, move 0 keeps FRED.ZIP in the capture directory with a Decoded notice, 1 moves
    // it with a Corrected & Moved notice unless MoveDir already holds one, and 2 keeps it without
    // mail.
    do_cor(run, "FRED.COR");
    std::string mail = c.mail;
    if (size_t at = mail.find('@'); at != std::string::npos) mail.replace(at, 1, s.moved());
    EXPECT_EQ(s.mail_in(), mail);
    EXPECT_EQ(script.args(), "--\n-k\nfred.cor\n");
    std::vector<std::string> left = {"FRED.7PL"};
    if (c.left_in_capture) left.push_back("FRED.ZIP");
    // The parts file FRED.7PL that the correction applies to is kept in every case.
    EXPECT_EQ(list_dir(s.capture()), left);  // correction, report and 7presu gone
    if (c.move == 1 && !c.in_moved) {
      EXPECT_EQ(read_file(s.moved() + "/FRED.ZIP"), "fixed zip");
      EXPECT_EQ(plat::file_time(s.moved() + "/FRED.ZIP"), 981173106);
    }
  }
}

TEST(DoCor, NeedsTheFileItCorrects) {
  struct Case {
    const char* what;
    const char* have;  // beside the correction in the capture directory
    const char* script;
    bool called;
    std::string mail;
  } cases[] = {
      {"7mf there", "fred.7mf", kCorrects, true,
       "SPQQ0ZZZ<ZEB-7\n7+: Decoded FRED.ZIP\n\nFRED.ZIP , 9 bytes.\n\n/EX\n"},
      {"neither 7mf nor 7pl", "FRED.P01", kCorrects, false, ""},
      {"7presu missing", "FRED.7PL", "rm 7presu\n", true, ""},
      {"no success line", "FRED.7PL", "echo 'Correction not successful.'\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::Station s;
    auto run = correction_run(s);
    // The file to correct must be beside the correction as a .7MF or .7PL, and lower-case fred.7mf
    // is accepted; with only a part FRED.P01 there, do_cor skips 7plus and traces that none was
    // found.
    write_file(s.capture() + "/" + c.have, "x");
    run.open_trace();
    FakeScript script(s, c.script);
    do_cor(run, "FRED.COR");
    run.dbg.close();
    EXPECT_EQ(!script.args().empty(), c.called);
    EXPECT_EQ(s.mail_in(), c.mail);
    // Whatever the outcome, the correction, our report and 7presu are removed, while the file
    // beside them is kept.
    EXPECT_FALSE(file_exists(s.capture() + "/FRED.COR"));
    EXPECT_FALSE(file_exists(s.capture() + "/FRED.ERR"));
    EXPECT_FALSE(file_exists(s.capture() + "/7presu"));
    EXPECT_TRUE(file_exists(s.capture() + "/" + c.have));
    if (!c.called) {
      EXPECT_EQ(s.trace(), "*** Start of cor DEBUG Info\n7MF/7PL file not found\n"
                           "***End of Cor DEBUG Info\n");
    }
  }
}

TEST(DoCor, Trace) {
  testutil::Station s;
  auto run = correction_run(s);
  write_file(s.capture() + "/FRED.7PL", "parts");
  run.open_trace();
  FakeScript script(s, kCorrects);
  do_cor(run, "FRED.COR");
  run.dbg.close();
  // do_cor's trace names the configured capture directory as where 7plus was called from, not a
  // work directory as do_err's does.
  EXPECT_EQ(s.trace(), "*** Start of cor DEBUG Info\n"
                       "do_cor: called 7plus from " + run.cfg.zeb_capture + " with :\n" +
                           run.cfg.zeb + "\\7plus.exe -k fred.cor >7presu\n"
                           "7PLUS returned :\nCorrecting...\n"
                           "Correction successful! 'FRED.ZIP', 9 bytes.\n"
                           "***End of Cor DEBUG Info\n");
}

TEST(DoCor, CorrectedNameThatIsNoPlainNameIsNeitherReportedNorMoved) {
  // Each is refused: parent-directory steps with either separator, a drive path, a name that reads
  // as an option, and a name 82 characters long.
  const std::vector<std::string> names = {"../secret.zip", "..\\secret.zip", "C:\\secret.zip",
                                          "-k", std::string(82, 'A')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    testutil::Station s;
    auto run = correction_run(s);
    run.cfg.move = 1;
    write_file(s.capture() + "/FRED.7PL", "parts");
    // A real file that these names could resolve to once ZEB7_DRIVE_C maps C: to the root; its
    // content must stay as written.
    write_file(s.root() + "/secret.zip", "secret");
    ::setenv("ZEB7_DRIVE_C", s.root().c_str(), 1);
    run.open_trace();
    FakeScript script(s, "echo \"Correction successful! '" + name + "', 6 bytes.\"\n");
    do_cor(run, "FRED.COR");
    run.dbg.close();
    ::unsetenv("ZEB7_DRIVE_C");
    EXPECT_EQ(s.mail_in(), "");
    EXPECT_TRUE(list_dir(s.moved()).empty());
    EXPECT_EQ(read_file(s.root() + "/secret.zip"), "secret");
    EXPECT_EQ(list_dir(s.capture()), std::vector<std::string>{"FRED.7PL"});
    EXPECT_NE(s.trace().find("Corrected file name refused"), std::string::npos);
  }
}
