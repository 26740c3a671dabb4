/*
 * Tests capture_attachment, the step that finds the first go_7+. or go_text. marker in a received
 * message, saves that attachment into the capture directory, lists the message in numb.dat, runs
 * the decoder and writes notices into mail.in. capture() builds a Run for one message on a fresh
 * Station and calls the step. The results are read back from the capture directory, numb.dat, the
 * trace, the FakeScript's recorded arguments and mail.in. The later tests compare snapshots of the
 * whole station tree. They check that hostile names, and names of the station's own host files,
 * change nothing outside the one allowed capture file.
 */
#include "message/attachment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "host/format.h"
#include "host/import_file.h"
#include "platform/platform.h"
#include "sevenplus/filing.h"
#include "receiving_helpers.h"
#include "test_util.h"

using receiving::FakeScript;
using testutil::file_exists;
using testutil::list_dir;
using testutil::make_dirs;
using testutil::read_file;
using testutil::write_file;
using namespace std::string_literals;

namespace {

// Appended to every saved attachment, so each expected file content is the captured lines plus
// this block.
const std::string kOriginator = "\n\nOriginator : QQ1ABC\n";
// A complete part of three: marker line, one data line, and a stop line naming FRED.P01/03.
const std::string kPart =
    " go_7+. 001 of 003 FRED.ZIP 0012345 7F3E (7PLUS v2.2) 0123456789ABCDEF\n"
    "&&kJ`0AoB8.A~3c/m@pd0[PQ]^#e@tPlHQf9;AGfwlAWw9g6nT9\n"
    " stop_7+. (FRED.P01/03)\n";

// The defaults are private mail ('p') to this station (User 0), no AUTO7P, from QQ1ABC.
struct Msg {
  char type = 'p';
  uint8_t User = 0;
  uint8_t auto7 = 0;
  std::string sender = "QQ1ABC";
};

// Runs the attachment step on `text` as message mode would.
::Run capture(testutil::Station& s, const std::string& text, const Msg& m = Msg()) {
  ::Run run = testutil::make_run(s);
  run.infile = s.message("17", text);
  run.type = m.type;
  run.User = m.User;
  run.auto7 = m.auto7;
  run.Senders_callsign = m.sender;
  run.msg_title = "Files\n";
  // Opened before the step, so its trace lines land in the station's trace file.
  run.open_trace();
  plat::File msg;
  receiving::open_as_main_leaves_it(run, run.infile, msg);
  capture_attachment(run, msg);
  run.dbg.close();
  return run;
}

std::string header(const Msg& m = Msg()) {
  // 'p' becomes "SP" and 'b' "SB"; User 0 addresses this station QQ0ZZZ, any other value QQ9OTH,
  // e.g. {'b', 1} gives "SBQQ9OTH<QQ1ABC".
  return std::string("S") + static_cast<char>(m.type - 'a' + 'A') +
         (m.User == 0 ? "QQ0ZZZ" : "QQ9OTH") + "<QQ1ABC\n";
}

// The time in a 7+ACK changes from run to run.
std::string without_time(const std::string& mail) {
  // Everything after "received at" up to the end of its line becomes TIME, so acknowledgements
  // compare equal between runs.
  return std::regex_replace(mail, std::regex("received at [^\n]*"), "received at TIME");
}

// The acknowledgement mail this station sends back to QQ1ABC for a completed file.
std::string ack(const std::string& name) {
  return "SPQQ1ABC<QQ0ZZZ\nZEB-7 7+ACK: " + name + "\n\n" + kFooter +
         "\nComplete File received at TIME\n\n/EX\n";
}

}  // namespace

TEST(Attachment, SavesTheFirstAttachmentFromItsMarkerToItsStopLine) {
  const std::string text_file = " go_text. NOTES.TXT\nfirst line\nsecond\n stop_text.\n";
  // With 85 x's, the first 80 characters are read as one piece, and the rest "xxxxx go_text.
  // L.TXT" is read as the next. The marker is found there and saving starts with those five x's.
  // With 75 x's the marker straddles column 80 and is missed.
  const std::string long_line(85, 'x');
  struct Case {
    const char* what;
    Msg m;
    std::string body;       // after the header line
    std::string saved_as;   // empty: nothing saved
    std::string content;    // without the originator line
    std::string sevenplus;  // arguments of the 7plus calls
  } cases[] = {
      {"7plus part", {}, "Files\nHere it is\n" + kPart + "73\n", "FRED.P01", kPart,
       "--\n-k\nfred\n"},
      {"name ends at ) before /", {}, "Files\n go_7+. x\ny\n stop_7+. (FRED.P02) 2/3\nz\n",
       "FRED.P02", " go_7+. x\ny\n stop_7+. (FRED.P02) 2/3\n", "--\n-k\nfred\n"},
      {"only the first marker: text before part", {}, "Files\n" + text_file + kPart,
       "NOTES.TXT", text_file, ""},
      {"only the first marker: part before text", {}, "Files\n" + kPart + text_file,
       "FRED.P01", kPart, "--\n-k\nfred\n"},
      {"a line with both markers is text", {},
       "Files\n go_7+.  go_text. BOTH.TXT\n stop_7+. (X.P01)\n", "BOTH.TXT",
       " go_7+.  go_text. BOTH.TXT\n stop_7+. (X.P01)\n", ""},
      {"text without stop line runs to the end", {}, "Files\n go_text. A.TXT\nB\nC\n", "A.TXT",
       " go_text. A.TXT\nB\nC\n", ""},
      {"a text stop line also ends a part", {},
       "Files\n go_7+. x\n stop_text.\n stop_7+. (Y.P01)\n", "Y.P01", " go_7+. x\n stop_text.\n",
       "--\n-k\ny\n"},
      {"a stop marker on the marker line ends nothing", {},
       "Files\n go_7+. x stop_text.\ncode\n stop_7+. (S.P01)\nafter\n", "S.P01",
       " go_7+. x stop_text.\ncode\n stop_7+. (S.P01)\n", "--\n-k\ns\n"},
      {"NUL at the start of the marker line", {},
       "Files\n\0 go_7+. x\n stop_7+. (N.P01)\n"s, "N.P01",
       "\0 go_7+. x\n stop_7+. (N.P01)\n"s, "--\n-k\nn\n"},
      {"a marker after a NUL inside a line is not seen", {},
       "Files\nab\0 go_7+. x\n stop_7+. (N.P01)\n"s, "", "", ""},
      {"a marker past 80 characters is found in the rest of the line", {},
       "Files\n" + long_line + " go_text. L.TXT\nnext\n stop_text.\n", "L.TXT",
       "xxxxx go_text. L.TXT\nnext\n stop_text.\n", ""},
      {"a marker cut at 80 characters is not found", {},
       "Files\n" + std::string(75, 'x') + " go_text. L.TXT\nnext\n stop_text.\n", "", "", ""},
      {"our private mail: the title is scanned", {},
       " go_text. T.TXT\nbody\n stop_text.\n", "T.TXT", " go_text. T.TXT\nbody\n stop_text.\n",
       ""},
      {"other mail: the title is not scanned", {'b', 1},
       " go_text. T.TXT\nbody\n stop_text.\n", "", "", ""},
      {"bulletin", {'b', 1}, "Files\n" + kPart, "FRED.P01", kPart, "--\n-k\nfred\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::Station s;
    FakeScript script(s, "echo 'Decoding...'\n");
    auto run = capture(s, header(c.m) + c.body, c.m);
    std::string numb = read_file(s.zeb() + "/numb.dat");
    // Without a capture, the directory stays empty and numb.dat holds nothing.
    if (c.saved_as.empty()) {
      EXPECT_TRUE(list_dir(s.capture()).empty());
      EXPECT_EQ(numb, "");
    } else {
      // Parts are kept under the lower-case name; text files as named.
      std::string on_disk = c.sevenplus.empty() ? c.saved_as : lower_name(c.saved_as);
      EXPECT_EQ(list_dir(s.capture()), std::vector<std::string>{on_disk});
      EXPECT_EQ(read_file(s.capture() + "/" + on_disk), c.content + kOriginator);
      // The work list gets the message path followed by " 7".
      EXPECT_EQ(numb, run.infile + " 7\n");
      EXPECT_NE(s.trace().find("7+ file : " + c.saved_as), std::string::npos);
    }
    // Decoder arguments one per line: "--", "-k" and the lower-cased base name of the part. A text
    // capture calls no decoder.
    EXPECT_EQ(script.args(), c.sevenplus);
    EXPECT_EQ(s.mail_in(), "");
  }
}

// In the trace, the capture directory and the file name are joined with a backslash. A text file's
// "saved as" starts on its own line, a part's on the same line.
TEST(Attachment, TraceShowsTheNameAndThePath) {
  testutil::Station s;
  FakeScript script(s, "");
  capture(s, header() + "Files\n go_text. NOTES.TXT\nx\n stop_text.\n" + kPart);
  EXPECT_NE(s.trace().find("7+ file : NOTES.TXT\n saved as " + s.capture() + "\\NOTES.TXT\n"),
            std::string::npos);
  testutil::Station t;
  FakeScript script2(t, "");
  capture(t, header() + "Files\n" + kPart);
  EXPECT_NE(t.trace().find("7+ file : FRED.P01 saved as " + t.capture() + "\\fred.p01\n"),
            std::string::npos);
}

// The first letter of the extension decides. A C file is a correction: it is handed to the decoder
// and removed, whatever User is. An E file is handled only for mail to this station (User 0); it
// names no offered file, so it is dropped. Everything else is kept as saved.
TEST(Attachment, TextFilesGoByTheFirstLetterOfTheirExtension) {
  struct Case {
    std::string name;
    uint8_t User;
    bool kept;             // the saved file is still there afterwards
    std::string sevenplus; // 7plus arguments
  } cases[] = {
      // A correction is applied whoever the message is for.
      {"FRED.COR", 0, false, "--\n-k\nfred.cor\n"},
      {"FRED.c01", 1, false, "--\n-k\nfred.c01\n"},
      // An error report is answered (here: its file is not offered, so it is
      // dropped) only when it was sent to us.
      {"FRED.ERR", 0, false, ""},
      {"FRED.e12", 1, true, ""},
      {"FRED.TXT", 0, true, ""},
      {"README", 0, true, ""},
      {"FRED.", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " User " + std::to_string(c.User));
    testutil::Station s;
    // Earlier parts in the capture directory give a correction something to apply to.
    write_file(s.capture() + "/FRED.7PL", "earlier parts\n");
    FakeScript script(s, "echo 'Correcting...'\n");
    Msg m;
    m.User = c.User;
    auto run = capture(
        s, header(m) + "Files\n go_text. " + c.name + "\nFRED.ZIP: 2 lines\n stop_text.\n", m);
    EXPECT_EQ(file_exists(s.capture() + "/" + c.name), c.kept);
    EXPECT_EQ(script.args(), c.sevenplus);
    EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), run.infile + " 7\n");
    // For a plain text file, the lines between marker and stop line are also left in run.prog.
    if (c.name == "FRED.TXT") {
      EXPECT_EQ(run.prog, "FRED.ZIP: 2 lines\n");
    }
  }
}

TEST(Attachment, SevenPlusAckOnlyForCompletedPrivateMailToUsFromAStation) {
  struct Case {
    const char* what;
    Msg m;
    bool complete;
    std::vector<std::string> bbs;
    bool acked;
    int bbs_lines;  // BBS trace lines
  } cases[] = {
      {"complete", {}, true, {}, true, 0},
      {"not complete", {}, false, {}, false, 0},
      {"bulletin", {'b', 0}, true, {}, false, 0},
      {"private to another station", {'p', 1}, true, {}, false, 0},
      {"AUTO7P in the body", {'p', 0, 1}, true, {}, false, 0},
      {"sender is a BBS", {'p', 0, 0, "qq0bbs@QQ0BBS.#QQ"}, true, {"QQ5X", "QQ0BBS"}, false, 1},
      {"two BBS calls match", {'p', 0, 0, "QQ0BBS"}, true, {"QQ0", "qq0b"}, false, 2},
      {"BBS call longer than the sender", {'p', 0, 0, "QQ0B"}, true, {"QQ0BBS"}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::StationConfig cfg;
    cfg.Bbs_call = c.bbs;
    testutil::Station s(cfg);
    FakeScript script(s, c.complete ? "echo \"Decoding successful! 'FRED.ZIP', 9 bytes.\"\n"
                                    : "echo 'Decoding...'\n");
    auto run = capture(s, header(c.m) + "Files\n" + kPart, c.m);
    std::string want;
    // Any completed decode mails a "Decoded" notice to this station, whether or not the sender is
    // acknowledged.
    if (c.complete)
      want += "SPQQ0ZZZ<ZEB-7\n7+: Decoded FRED.ZIP\n\nFile Complete : FRED.ZIP , 9 bytes.\n/EX\n";
    if (c.acked) {
      want += "SP" + c.m.sender + "<QQ0ZZZ\nZEB-7 7+ACK: FRED.ZIP\n\n" + kFooter +
              "\nComplete File received at TIME\n\n/EX\n";
    }
    EXPECT_EQ(without_time(s.mail_in()), want);
    std::string bbs_line =
        "*** 7+ACK :\n\tBBS Call " + c.m.sender + " found NO 7+ACK generated\n*** END\n";
    std::string trace = s.trace();
    // Counts every occurrence of the BBS block, one per configured call that matches the sender's
    // start regardless of case. "QQ0" and "qq0b" both match QQ0BBS, giving 2, while QQ0BBS does
    // not match the shorter QQ0B, so that sender is acknowledged.
    int found = 0;
    for (size_t at = trace.find(bbs_line); at != std::string::npos;
         at = trace.find(bbs_line, at + 1))
      ++found;
    EXPECT_EQ(found, c.bbs_lines);
  }
}

TEST(Attachment, PartWithoutStopLineIsNotSaved) {
  const std::string bad =
      "sp" "QQ0ZZZ<ZEB-7\nBad 7+ part!\n\nThe 7+ message from QQ1ABC : Files\n is corrupt.\n\n" +
      std::string(kFooter) + "\n\n/EX\n";
  struct Case {
    Msg m;
    std::string mail;
  } cases[] = {{{'p', 0}, bad}, {{'p', 1}, bad}, {{'b', 1}, ""}};
  // A part marker with only a text stop line is not saved and not decoded. Private mail, to this
  // station or not, gets a "Bad 7+ part" notice; a bulletin gets none.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.m.type) + " User " + std::to_string(c.m.User));
    testutil::Station s;
    FakeScript script(s, "");
    capture(s, header(c.m) + "Files\n go_7+. 001 of 003\nline\n stop_text.\n", c.m);
    EXPECT_EQ(s.mail_in(), c.mail);
    EXPECT_TRUE(list_dir(s.capture()).empty());
    EXPECT_FALSE(file_exists(s.zeb() + "/numb.dat"));
    EXPECT_EQ(script.args(), "");
  }
}

TEST(Attachment, CaptureFileOrWorkListThatCannotBeWritten) {
  {
    SCOPED_TRACE("no capture directory");
    testutil::Station s;
    FakeScript script(s, "echo \"Decoding successful! 'FRED.ZIP', 9 bytes.\"\n");
    // Without the capture directory the part cannot be created, so nothing is listed, decoded or
    // announced.
    plat::remove_dir(s.capture());
    capture(s, header() + "Files\n" + kPart);
    EXPECT_NE(s.trace().find("Can't create " + s.capture() + "\\fred.p01\n"), std::string::npos);
    EXPECT_FALSE(file_exists(s.zeb() + "/numb.dat"));
    EXPECT_EQ(script.args(), "");
    EXPECT_EQ(s.mail_in(), "");  // nothing reported as received
  }
  {
    SCOPED_TRACE("numb.dat cannot be opened");
    testutil::Station s;
    FakeScript script(s, "echo \"Decoding successful! 'FRED.ZIP', 9 bytes.\"\n");
    // A directory named numb.dat cannot be opened as a file. The part is saved first, so decoding
    // and the acknowledgement still happen.
    testutil::make_dirs(s.zeb() + "/numb.dat");
    capture(s, header() + "Files\n" + kPart);
    EXPECT_NE(s.trace().find("Can't write " + s.zeb() + "\\numb.dat\n"), std::string::npos);
    // The part was saved, so it is still decoded and acknowledged.
    EXPECT_TRUE(file_exists(s.capture() + "/fred.p01"));
    EXPECT_EQ(script.args(), "--\n-k\nfred\n");
    EXPECT_NE(without_time(s.mail_in()).find(ack("FRED.ZIP")), std::string::npos);
  }
}

namespace {

// Every file under `root` with its content, but for the files the server is
// meant to write: its trace, the import file, the work list and our log.
std::map<std::string, std::string> snapshot(const std::string& root) {
  // Keys are paths relative to root, and directories map to "<dir>" so that new or removed
  // directories also show up as changes.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = e.path().string().substr(root.size());
    if (rel == "/zeb/zeb-7.dbg" || rel == "/zeb/mail.in" || rel == "/zeb/numb.dat" ||
        rel.starts_with("/fake7plus") || rel.starts_with("/prog/") || rel == "/zeb/7plus")
      continue;
    files[rel] = e.is_regular_file() ? read_file(e.path()) : "<dir>";
  }
  return files;
}

}  // namespace

TEST(Attachment, HostileNamesReachNothingOutsideTheAllowedDirectories) {
  const std::string report = "Files\n go_text. FRED.ERR\nError report for: ";
  const std::string decodes = "echo \"Decoding successful! '%s', 5 bytes.\"\n";
  const std::string part = "Files\n go_7+. x\n stop_7+. ";
  struct Case {
    std::string body;     // after the header line
    std::string decoded;  // the name our decoder reports, if it is asked
    std::string saved;    // the one file allowed to stay in the capture dir
    bool refused;         // the trace tells of a refused name
  } cases[] = {
      {part + "(..\\..\\x.p01/3)\n", "", "", true},
      {part + "(../../x.p01/3)\n", "", "", true},  // the name is ".."
      {part + "(C:\\AUTOEXEC.BAT)\n", "", "", true},
      {part + "(C:AUTOEXEC.BAT)\n", "", "", true},
      {part + "(a/b)\n", "", "a", false},          // the name ends at "/"
      {part + "($(id).p01/2)\n", "", "$(id", false},  // ... or at ")": a plain name
      {part + "(ABCDEFGHIJK.P01/2)\n", "", "", true},
      {part + "()\n", "", "", true},
      {part + "(.)\n", "", "", true},
      {part + "(-sysop.p01/2)\n", "", "", true},
      {part + "FRED.P01\n", "", "", true},
      {part + "(FRED.P01\n", "", "", true},
      {part + "(FRED.P01\x01/2)\n", "", "", true},
      {"Files\n go_text. ..\\..\\x.cor\nx\n", "", "", true},
      {"Files\n go_text. C:\\AUTOEXEC.BAT\nx\n", "", "", true},
      {"Files\n go_text. a/b.cor\nx\n", "", "", true},
      {"Files\n go_text. ABCDEFGHIJ.ERR\nx\n", "", "", true},
      {"Files\n go_text. \nx\n", "", "", true},
      {"Files\n go_text. ..\nx\n", "", "", true},
      {"Files\n go_text. -y.cor\nx\n", "", "", true},
      // Saved, then dropped: there is nothing it could correct.
      {"Files\n go_text. $(id).cor\nx\n", "", "", false},
      {report + "..\\secret.zip\n", "", "", true},
      {report + "../secret.zip\n", "", "", true},
      {report + "C:\\AUTOEXEC.BAT\n", "", "", true},
      {report + "C:secret.zip\n", "", "", true},
      {report + "\n", "", "", true},
      {"Files\n" + kPart, "..\\x.txt", "fred.p01", true},
      {"Files\n" + kPart, "../secret.zip", "fred.p01", true},
      {"Files\n" + kPart, "C:\\AUTOEXEC.BAT", "fred.p01", true},
      {"Files\n" + kPart, "-k", "fred.p01", true},
      {"Files\n" + kPart, std::string(82, 'A'), "fred.p01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " / " + c.decoded);
    testutil::StationConfig cfg;
    testutil::Station s(cfg);
    // The allowed directories lie deeper, so that a way out still lands
    // where this test can see it.
    const std::string deep = s.root() + "/deep/er";
    for (const char* d : {"/capture", "/moved", "/offer"}) make_dirs(deep + d);
    make_dirs(s.root() + "/cdrive");
    write_file(s.root() + "/cdrive/AUTOEXEC.BAT", "boot");
    write_file(deep + "/secret.zip", "secret");
    write_file(deep + "/offer/FRED.ZIP", "offered");
    write_file(deep + "/x.txt", "decoded elsewhere");
    cfg.move = 1;
    cfg.dir_list = {deep + "/offer"};
    s.configure(cfg);
    ::setenv("ZEB7_DRIVE_C", (s.root() + "/cdrive").c_str(), 1);
    FakeScript script(s, c.decoded.empty() ? "echo 'Decoding...'\n"
                                           : strprintf(decodes.c_str(), c.decoded.c_str()));
    ::Run run = testutil::make_run(s);
    // Capture and moved directories lie two levels deep, so a name climbing ".." twice still ends
    // inside the snapshot.
    run.cfg.zeb_capture = deep + "/capture";
    run.cfg.MoveDir = deep + "/moved";
    run.infile = s.message("17", header() + c.body);
    run.type = 'p';
    run.User = 0;
    run.Senders_callsign = "QQ1ABC";
    // Taken before the trace is opened and the step runs, so every write by the step is compared.
    auto before = snapshot(s.root());
    run.open_trace();
    {
      plat::File msg;
      receiving::open_as_main_leaves_it(run, run.infile, msg);
      capture_attachment(run, msg);
    }
    run.dbg.close();
    ::unsetenv("ZEB7_DRIVE_C");

    auto after = snapshot(s.root());
    // The one file a case may leave is copied into the before-snapshot, so it is not reported as a
    // change.
    if (!c.saved.empty())
      before["/deep/er/capture/" + c.saved] = after["/deep/er/capture/" + c.saved];
    std::string changed;
    // New or changed files are listed by name, removed ones with a leading "-"; any entry fails
    // the case.
    for (const auto& [name, content] : after)
      if (!before.contains(name) || before[name] != content) changed += " " + name;
    for (const auto& [name, content] : before)
      if (!after.contains(name)) changed += " -" + name;
    EXPECT_EQ(changed, "");
    // Nothing reached a shell: the decoder got the name as one word.
    if (c.saved == "$(id") {
      EXPECT_EQ(script.args(), "--\n-k\n$(id\n");
    }
    // Nothing is announced as received.
    EXPECT_EQ(s.mail_in().find("7+"), std::string::npos);
    EXPECT_EQ(s.trace().find("not a plain file name") != std::string::npos, c.refused);
    // numb.dat lists the message unless a name was refused. The exceptions are error reports and
    // decoder-reported names, where the text file or part is saved before the name it carries is
    // refused.
    bool captured = !c.refused || c.body.starts_with(report) || !c.decoded.empty();
    EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), captured ? run.infile + " 7\n" : "");
  }
}

namespace {

// Captures a text file `name` holding `body` from a private message to this
// station, on a station that keeps its captures in the host directory.
void capture_in_host_dir(testutil::Station& s, const std::string& name, const std::string& body) {
  ::Run run = testutil::make_run(s);
  // The capture directory is the host directory itself, where the station's own files live.
  run.cfg.zeb_capture = s.zeb();
  run.infile = s.message("17", header() + "Files\n go_text. " + name + "\n" + body +
                                   " stop_text.\n");
  run.type = 'p';
  run.User = 0;
  run.Senders_callsign = "QQ1ABC";
  run.open_trace();
  {
    plat::File msg;
    receiving::open_as_main_leaves_it(run, run.infile, msg);
    capture_attachment(run, msg);
  }
  run.dbg.close();
}

}  // namespace

// Each spelling of the program name must leave the 7plus file byte for byte, list nothing in
// numb.dat and trace the refusal.
TEST(Attachment, NeverReplacesTheStationsSevenplusProgram) {
  // A station may keep its captures in the host directory itself; a text
  // file named after the 7plus program kept there must not become it.
  for (const char* name : {"7plus", "7PLUS.EXE", "7Plus"}) {
    SCOPED_TRACE(name);
    testutil::Station s;
    const std::string program = read_file(s.zeb() + "/7plus");
    capture_in_host_dir(s, name, "#!/bin/sh\ntouch owned\n");
    EXPECT_TRUE(read_file(s.zeb() + "/7plus") == program);
    EXPECT_FALSE(file_exists(s.zeb() + "/numb.dat"));
    EXPECT_NE(s.trace().find(std::string("Attachment not saved, it would replace the station's "
                                         "file: '") + name + "'\n"),
              std::string::npos);
  }
}

TEST(Attachment, NeverReplacesTheFilesOfTheHostDirectory) {
  // With captures kept in the host directory, a message must not become the
  // import file, a list, a counter or the log, whether they exist yet or not.
  // Nor the lock, the intent of a commit, or a name a commit stages under
  // (the next run's repair would take the intent for its own).
  for (const char* name : {"MAIL.IN", "numb.dat", "REQUEST.LST", "zeb-7.log", "Zeb-7.Day",
                           "ack.txt", "dirc.lst", "Mail.7", "zeb-7.jnl", "ZEB-7.LCK", "zeb7-1.x",
                           "zeb_7ps.1"}) {
    SCOPED_TRACE(name);
    testutil::Station s;
    // An existing counter file shows that present files are protected as well as absent ones.
    // Afterwards the directory must hold only 7plus, msgs, numb.7 and the trace.
    testutil::write_file(s.zeb() + "/numb.7", "counter");
    capture_in_host_dir(s, name, "SPQQ9XYZ<QQ0ZZZ\nforged\n/EX\n");
    EXPECT_EQ(testutil::list_dir(s.zeb()),
              (std::vector<std::string>{"7plus", "msgs", "numb.7", "zeb-7.dbg"}));
    EXPECT_NE(s.trace().find(std::string("Attachment not saved, it would replace the station's "
                                         "file: '") + name + "'\n"),
              std::string::npos);
  }
}
