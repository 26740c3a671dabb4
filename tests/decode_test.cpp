/*
 * Exercises do_7, which runs 7plus on a received part and acts on what it prints; FakeScript
 * supplies that output and the files it leaves. Each test builds a fresh Station and a Run from
 * part_run, calls do_7, and then checks the mail the station posted, the name left in run.prog,
 * what remains in the capture directory and MoveDir, and the trace. The cases cover the move
 * setting, an error report left beside a finished file, how the success line is parsed, and the
 * work directory 7plus runs in.
 */
#include "sevenplus/decode.h"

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
using testutil::read_file;
using testutil::write_file;

namespace {

// What our decoder prints for a finished file, and the file it leaves.
const char* const kDecodes =
    "echo '7plus (ZEB-7) - decoding'\n"
    "echo \"Decoding successful! 'FRED.TXT', 5 bytes.\"\n"
    "printf hello > FRED.TXT\n"
    "touch -d @981173106 FRED.TXT\n";

::Run part_run(const testutil::Station& s) {
  ::Run run = testutil::make_run(s);
  run.Senders_callsign = "QQ1ABC";
  run.prog = "FRED.P01";
  run.type = 'p';
  run.User = 0;
  // do_7 hands 7plus the part's base name in lower case without its extension (FRED.P01 becomes
  // the argument fred), so the part must exist in the capture directory; what decoding yields
  // comes from the script, not from this content.
  write_file(s.capture() + "/FRED.P01", " go_7+. part\n");
  return run;
}

}  // namespace

TEST(Decode, FilesTheFinishedFileAsMoveSays) {
  const std::string notice = "SPQQ0ZZZ<ZEB-7\n";
  struct Case {
    const char* what;
    int move;
    bool move_dir;         // MoveDir exists
    const char* in_moved;  // FRED.TXT already in MoveDir
    std::string mail;      // with @ for MoveDir
    bool left_in_capture;
    const char* moved_content;
  } cases[] = {
      {"move 0", 0, true, nullptr,
       notice + "7+: Decoded FRED.TXT\n\nFile Complete : FRED.TXT , 5 bytes.\n/EX\n", true,
       nullptr},
      {"move 1", 1, true, nullptr,
       notice + "File Decoded & Moved\n\nFile FRED.TXT , 5 bytes. moved to @\n\n/EX\n", false,
       "hello"},
      {"move 1, target there", 1, true, "old",
       notice + "File Exists\n\nFile FRED.TXT , 5 bytes. Exists in Dir @\nNot Moved\n/EX\n", true,
       "old"},
      {"move 2", 2, true, nullptr, "", true, nullptr},
      // The copy cannot be made: the file stays and the operator still hears of it.
      {"move 1, no MoveDir", 1, false, nullptr,
       notice + "7+: Decoded FRED.TXT\n\nFile Complete : FRED.TXT , 5 bytes.\n/EX\n", true,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::Station s;
    auto run = part_run(s);
    // Per the cases, 0 leaves the decoded file in the capture directory and mails a completion
    // notice, 1 moves it to MoveDir and mails that it moved, and 2 leaves it in place and mails
    // nothing.
    run.cfg.move = c.move;
    // Reading the configuration made MoveDir.
    if (!c.move_dir) plat::remove_dir(s.moved());
    // A file already in MoveDir under the same name is not overwritten: the case expects its old
    // content to survive, the decoded file to stay behind and a File Exists notice.
    if (c.in_moved) write_file(s.moved() + "/FRED.TXT", c.in_moved);
    FakeScript script(s, kDecodes);

    EXPECT_EQ(do_7(run, 'p', 0), 1);

    std::string mail = c.mail;
    if (size_t at = mail.find('@'); at != std::string::npos) mail.replace(at, 1, s.moved());
    EXPECT_EQ(s.mail_in(), mail);
    EXPECT_EQ(run.prog, "FRED.TXT");
    std::vector<std::string> left = {"FRED.P01"};
    if (c.left_in_capture) left.push_back("FRED.TXT");
    EXPECT_EQ(list_dir(s.capture()), left);  // 7presu is gone too
    if (c.moved_content) {
      EXPECT_EQ(read_file(s.moved() + "/FRED.TXT"), c.moved_content);
      if (!c.in_moved) {
        // A move keeps the modification time the script's touch set; this is checked only when the
        // moved file is the decoded one, not an older one left in place.
        EXPECT_EQ(plat::file_time(s.moved() + "/FRED.TXT"), 981173106);
      }
    } else if (c.move_dir) {
      EXPECT_TRUE(list_dir(s.moved()).empty());
    }
  }
}

TEST(Decode, EmptyFileIsMovedAsEmptyFile) {
  testutil::Station s;
  auto run = part_run(s);
  run.cfg.move = 1;
  // ': >' creates a zero-length file and the success line reports 0 bytes, which still counts as
  // completion and is moved like any other file.
  FakeScript script(s, "echo \"Decoding successful! 'E.BIN', 0 bytes.\"\n: > E.BIN\n");
  EXPECT_EQ(do_7(run, 'p', 0), 1);
  EXPECT_EQ(list_dir(s.moved()), std::vector<std::string>{"E.BIN"});
  EXPECT_EQ(plat::file_size(s.moved() + "/E.BIN"), 0);
  EXPECT_FALSE(file_exists(s.capture() + "/E.BIN"));
}

TEST(Decode, ErrorReportGoesToTheSenderOfOurMailAndOfBulletins) {
  const std::string report_reply =
      "SPQQ1ABC<QQ0ZZZ\n7+: FRED.ERR\n\nFRED.ZIP: 2 lines bad\nline 17\n\n\n" +
                                   std::string(kFooter) + "\n/EX\n";
  const std::string decoded =
      "SPQQ0ZZZ<ZEB-7\n7+: Decoded FRED.TXT\n\nFile Complete : FRED.TXT , 5 bytes.\n/EX\n";
  struct Case {
    char type;
    uint8_t User;
    bool sent;
  } cases[] = {{'p', 0, true}, {'b', 0, true}, {'b', 1, true}, {'p', 1, false}, {'a', 1, false}};
  // Per the cases, a report goes back for every bulletin ('b') and for a personal part ('p') only
  // when User is 0; with User 1, types 'p' and 'a' send none.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " User " + std::to_string(c.User));
    testutil::Station s;
    auto run = part_run(s);
    // A run can both leave a report and finish a file.
    FakeScript script(s, std::string(kDecodes) +
                             "printf 'FRED.ZIP: 2 lines bad\\nline 17\\n' > FRED.ERR\n");
    EXPECT_EQ(do_7(run, c.type, c.User), 1);
    EXPECT_EQ(s.mail_in(), (c.sent ? report_reply : "") + decoded);
    // When no report is sent, the .ERR file stays in the capture directory; when one is sent, it
    // is posted before the completion notice.
    EXPECT_EQ(file_exists(s.capture() + "/FRED.ERR"), !c.sent);
  }
}

TEST(Decode, WhatSevenplusPrintsDecidesCompletion) {
  struct Case {
    const char* what;
    std::string script;
    int comp;
    std::string prog;
    std::string mail;
  } cases[] = {
      {"several success lines: the first counts",
       "echo \"Decoding successful! 'ONE.TXT', 1 bytes.\"\n"
       "echo \"Decoding successful! 'TWO.TXT', 2 bytes.\"\n",
       1, "ONE.TXT",
       "SPQQ0ZZZ<ZEB-7\n7+: Decoded ONE.TXT\n\nFile Complete : ONE.TXT , 1 bytes.\n/EX\n"},
      {"parts still missing", "echo 'Part 2 of 3 missing.'\n", 0, "FRED.P01", ""},
      {"no 7presu at all", "rm -f 7presu\n", 0, "FRED.P01", ""},
      {"success line without quote", "echo 'Decoding successful! FRED.TXT, 5 bytes.'\n", 0,
       "FRED.P01", ""},
      {"success line without comma", "echo \"Decoding successful! 'FRED.TXT' 5 bytes.\"\n", 0,
       "FRED.P01", ""},
      {"empty name", "echo \"Decoding successful! '', 5 bytes.\"\n", 0, "FRED.P01", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::Station s;
    auto run = part_run(s);
    FakeScript script(s, c.script);
    // Per the cases, only the first success line counts, and its name must sit between quotes, be
    // followed by a comma and be non-empty; otherwise do_7 returns 0, run.prog keeps the part's
    // name and no mail goes out, while 7presu is removed either way.
    EXPECT_EQ(do_7(run, 'p', 1), c.comp);
    EXPECT_EQ(run.prog, c.prog);
    EXPECT_EQ(s.mail_in(), c.mail);
    EXPECT_FALSE(file_exists(s.capture() + "/7presu"));
  }
}

TEST(Decode, RunsSevenplusInAWorkDirectoryInTheCaptureDirectoryAndTraces) {
  // The capture directory given plainly, and on a drive.
  for (bool on_drive : {false, true}) {
    SCOPED_TRACE(on_drive ? "drive" : "no drive");
    testutil::Station s;
    auto run = part_run(s);
    ::setenv("ZEB7_DRIVE_Q", s.root().c_str(), 1);
    // ZEB7_DRIVE_Q maps drive Q: to the station root, so Q:\CAPTURE names the same directory as
    // s.capture() and both turns expect the same work directory.
    if (on_drive) run.cfg.zeb_capture = "Q:\\CAPTURE";
    run.open_trace();
    // 7plus may write only where it runs: it tells where that is on its output.
    FakeScript script(s, "echo \"cwd $(pwd -P)\"\n" + std::string(kDecodes));
    std::string before = plat::current_dir();

    EXPECT_EQ(do_7(run, 'p', 0), 1);
    run.dbg.close();
    ::unsetenv("ZEB7_DRIVE_Q");

    // do_7 changes into the work directory to run 7plus and must change back before it returns.
    EXPECT_EQ(plat::current_dir(), before);
    const std::string work = s.capture() + "/zeb_7wk." + std::to_string(::getpid());
    EXPECT_EQ(script.args(), "--\n-k\nfred\n");
    // The work directory is gone, the finished file was filed.
    EXPECT_EQ(list_dir(s.capture()), (std::vector<std::string>{"FRED.P01", "FRED.TXT"}));
    EXPECT_EQ(s.trace(), "***Start of 7 Plus DEBUG Info\n"
                         "do_7: called 7plus from " + run.cfg.zeb_capture + " with :\n" +
                             run.cfg.zeb + "\\7plus.exe -k fred >7presu\n"
                             "Return:\n"
                             "cwd " + work + "\n"
                             "7plus (ZEB-7) - decoding\n"
                             "Decoding successful! 'FRED.TXT', 5 bytes.\n"
                             "***End of 7 Plus DEBUG Info\n");
  }
}
