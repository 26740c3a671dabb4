// Receiving files end to end: the built zeb-7 on a temporary station with our
// own 7plus in its host directory, fed messages as the host would store them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "host/import_file.h"
#include "platform/platform.h"
#include "test_util.h"

#ifdef SEVENPLUS_BIN

using testutil::file_exists;
using testutil::list_dir;
using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;
using testutil::TempDir;
using testutil::write_file;

namespace {

constexpr std::time_t kFileTime = 981173106;  // an even second, as DOS keeps them

// Runs our 7plus in `dir`; returns what it printed.
std::string sevenplus(const std::string& dir, const std::vector<std::string>& args) {
  plat::DirSaver saver;
  EXPECT_TRUE(plat::change_dir(dir));
  plat::run_program(SEVENPLUS_BIN, args, ".7plus.out");
  std::string out = read_file(dir + "/.7plus.out");
  plat::remove_file(dir + "/.7plus.out");
  return out;
}

std::string test_bytes(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    s += static_cast<char>(x >> 24);
  }
  return s;
}

// The remote station: it keeps fred.bin and sends it in three parts.
struct Remote {
  TempDir dir;
  std::string original = test_bytes(20000);
  Remote() {
    write_file(dir / "fred.bin", original);
    plat::set_file_time(dir / "fred.bin", kFileTime);
    std::string out = sevenplus(dir.path(), {"-sb", "8000", "fred.bin"});
    EXPECT_NE(out.find("Encoding successful!"), std::string::npos) << out;
  }
  std::string part(int n) const { return read_file(dir / ("fred.p0" + std::to_string(n))); }
};

// A part with one code line taken out, as a bad radio link leaves it.
std::string damaged(const std::string& part) {
  size_t line3 = 0;
  for (int i = 0; i < 3; ++i) line3 = part.find('\n', line3) + 1;
  return part.substr(0, line3) + part.substr(part.find('\n', line3) + 1);
}

std::string message(const std::string& title, const std::string& body,
                    const std::string& from = "QQ1ABC") {
  return "SPQQ0ZZZ<" + from + "\n" + title + "\n" + body;
}

// Stores `text` as the host would and runs zeb-7 on it.
void deliver(Station& s, const std::string& name, const std::string& text) {
  auto r = s.run({s.message(name, text), "x", "QQ0ZZZ"});
  EXPECT_EQ(r.status, 0) << r.out;
}

std::string without_time(const std::string& mail) {
  return std::regex_replace(mail, std::regex("received at [^\n]*"), "received at TIME");
}

std::string seven_ack(const std::string& to, const std::string& name) {
  return "SP" + to + "<QQ0ZZZ\nZEB-7 7+ACK: " + name + "\n\n" + kFooter +
         "\nComplete File received at TIME\n73 de QQ0ZZZ\n\n/EX\n";
}

std::string numb_lines(const Station& s, int n) {
  std::string want;
  for (int i = 1; i <= n; ++i) want += s.zeb() + "/msgs/" + std::to_string(i) + " 7\n";
  return want;
}

// The 7plus programs a station may keep: ours, and a stand-in that finds only
// lower-case part names of exactly the base it is given, as other 7PLUS
// programs on Linux do.
struct Decoder {
  const char* name;
  const char* bin;
};
const Decoder kDecoders[] = {{"our 7plus", SEVENPLUS_BIN}, {"stand-in", STANDIN7PLUS_BIN}};

// Makes `d` the station's 7plus and gives it its ack text and MoveDir.
void prepare(const Station& s, const Decoder& d) {
  s.install_7plus(d.bin);
  write_file(s.zeb() + "/ack.txt", "73 de QQ0ZZZ\n");
  testutil::make_dirs(s.moved());
}

// Splits an import file into its messages: address, subject and body each.
struct Sent {
  std::string to, subject, body;
};
std::vector<Sent> messages_in(const std::string& mail) {
  std::vector<Sent> out;
  size_t at = 0;
  while (at < mail.size()) {
    size_t end = mail.find("/EX\n", at);
    if (end == std::string::npos) break;
    std::string m = mail.substr(at, end - at);
    size_t l1 = m.find('\n'), l2 = m.find('\n', l1 + 1);
    out.push_back({m.substr(0, l1), m.substr(l1 + 1, l2 - l1 - 1), m.substr(l2 + 1)});
    at = end + 4;
  }
  return out;
}

}  // namespace

TEST(ReceivingE2E, FileInThreePartsIsDecodedAfterTheThird) {
  const std::string notice = "SPQQ0ZZZ<ZEB-7\n";
  struct Case {
    const char* what;
    int move;
    bool already_moved;
    std::string mail;  // @ for MoveDir
  } cases[] = {
      {"move 0", 0, false,
       notice + "7+: Decoded fred.bin\n\nFile Complete : fred.bin , 20000 bytes.\n/EX\n"},
      {"move 1", 1, false,
       notice + "File Decoded & Moved\n\nFile fred.bin , 20000 bytes. moved to @\n\n/EX\n"},
      {"move 1, already there", 1, true,
       notice + "File Exists\n\nFile fred.bin , 20000 bytes. Exists in Dir @\nNot Moved\n/EX\n"},
  };
  for (const Decoder& d : kDecoders)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + d.name);
    Remote remote;
    StationConfig cfg;
    cfg.move = c.move;
    Station s(cfg, true);
    prepare(s, d);
    if (c.already_moved) write_file(s.moved() + "/fred.bin", "older");

    for (int n = 1; n <= 3; ++n) {
      deliver(s, std::to_string(n), message("fred.bin " + std::to_string(n) + "/3",
                                            "Here is part " + std::to_string(n) + "\n" +
                                                remote.part(n) + "73 de QQ1ABC\n"));
      // While parts are missing nothing goes back.
      if (n < 3) {
        EXPECT_EQ(s.mail_in(), "") << n;
      }
    }

    std::string mail = c.mail;
    if (size_t at = mail.find('@'); at != std::string::npos) mail.replace(at, 1, s.moved());
    EXPECT_EQ(without_time(s.mail_in()), mail + seven_ack("QQ1ABC", "fred.bin"));
    EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), numb_lines(s, 3));
    std::string filed = c.move == 1 && !c.already_moved ? s.moved() : s.capture();
    EXPECT_EQ(read_file(filed + "/fred.bin"), remote.original);
    EXPECT_EQ(plat::file_time(filed + "/fred.bin"), kFileTime);
    if (c.move == 1 && !c.already_moved) {
      EXPECT_FALSE(file_exists(s.capture() + "/fred.bin"));
    }
    if (c.already_moved) {
      EXPECT_EQ(read_file(s.moved() + "/fred.bin"), "older");
    }
  }
}

TEST(ReceivingE2E, NoSevenPlusAckToAMailboxOrAFileServer) {
  const std::string decoded =
      "SPQQ0ZZZ<ZEB-7\n7+: Decoded fred.bin\n\nFile Complete : fred.bin , 20000 bytes.\n/EX\n";
  struct Case {
    const char* what;
    std::string from;
    std::string body_line;
    std::vector<std::string> bbs;
  } cases[] = {
      {"sender is a configured BBS", "QQ0BBS", "", {"qq0bb"}},
      {"body names an AUTO7P address", "QQ1ABC", "Replies to AUTO7P@QQ0SRV\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Remote remote;
    StationConfig cfg;
    cfg.Bbs_call = c.bbs;
    Station s(cfg, true);
    for (int n = 1; n <= 3; ++n)
      deliver(s, std::to_string(n),
              message("fred.bin", c.body_line + remote.part(n), c.from));
    EXPECT_EQ(s.mail_in(), decoded);
  }
}

TEST(ReceivingE2E, DamagedFileIsCompletedByTheSendersCorrection) {
  for (const Decoder& d : kDecoders) {
  SCOPED_TRACE(d.name);
  Remote remote;
  Station s(StationConfig(), true);
  s.install_7plus(d.bin);
  deliver(s, "1", message("fred.bin 1/3", remote.part(1)));
  deliver(s, "2", message("fred.bin 2/3", damaged(remote.part(2))));
  EXPECT_EQ(s.mail_in(), "");
  deliver(s, "3", message("fred.bin 3/3", remote.part(3)));

  // All parts are in but a line is missing: the error report goes back.
  std::string mail = s.mail_in();
  const std::string head =
      "SPQQ1ABC<QQ0ZZZ\n7+: FRED.ERR\n\n go_text. FRED.ERR\n7PLUS error report: FRED.BIN ";
  ASSERT_EQ(mail.substr(0, head.size()), head) << mail;
  const std::string tail = " stop_text.\n\n\n" + std::string(kFooter) + "\n/EX\n";
  ASSERT_EQ(mail.substr(mail.size() - tail.size()), tail);
  EXPECT_FALSE(file_exists(s.capture() + "/fred.bin"));
  EXPECT_FALSE(file_exists(s.capture() + "/FRED.ERR"));

  // The sender's 7plus makes the correction from the report in its mail.
  write_file(remote.dir / "mail.txt", mail);
  EXPECT_NE(sevenplus(remote.dir.path(), {"-x", "mail.txt"}).find("fred.err "), std::string::npos);
  std::string made = sevenplus(remote.dir.path(), {"fred.err"});
  ASSERT_TRUE(file_exists(remote.dir / "fred.cor")) << made;
  write_file(s.zeb() + "/mail.in", "");

  deliver(s, "4", message("Correction for fred.bin", read_file(remote.dir / "fred.cor")));
  EXPECT_EQ(s.mail_in(),
            "SPQQ0ZZZ<ZEB-7\n7+: Decoded fred.bin\n\nfred.bin , 20000 bytes.\n\n/EX\n");
  EXPECT_EQ(read_file(s.capture() + "/fred.bin"), remote.original);
  EXPECT_EQ(read_file(s.zeb() + "/numb.dat"), numb_lines(s, 4));
  EXPECT_FALSE(file_exists(s.capture() + "/FRED.COR"));
  EXPECT_FALSE(file_exists(s.capture() + "/FRED.ERR"));
  // Nothing but the finished file is left: no parts, no decode state, no
  // work directory.
  EXPECT_EQ(list_dir(s.capture()), std::vector<std::string>{"fred.bin"});
  }
}

TEST(ReceivingE2E, ErrorReportAboutAnOfferedFileIsAnsweredWithACorrection) {
  // The report names FRED.BIN and carries no long name: a 7plus left to
  // itself would look for "fred.bin" beside it, so zeb-7 names the file.
  for (const Decoder& d : kDecoders)
  for (const char* offered : {"fred.bin", "FRED.BIN"}) {
  SCOPED_TRACE(std::string(offered) + ", " + d.name);
  Remote remote;
  StationConfig cfg;
  Station s(cfg, true);
  s.install_7plus(d.bin);
  // This station offers fred.bin; a station that got it damaged reports.
  testutil::make_dirs(s.root() + "/files");
  write_file(s.root() + "/files/" + offered, remote.original);
  plat::set_file_time(s.root() + "/files/" + offered, kFileTime);
  cfg.dir_list = {s.root() + "/files\\ Files on offer"};
  s.configure(cfg);

  TempDir receiver;
  write_file(receiver / "fred.p01", remote.part(1));
  write_file(receiver / "fred.p02", damaged(remote.part(2)));
  write_file(receiver / "fred.p03", remote.part(3));
  sevenplus(receiver.path(), {"fred"});
  ASSERT_TRUE(file_exists(receiver / "fred.err"));

  deliver(s, "1", message("Error report", read_file(receiver / "fred.err"), "QQ2XYZ"));

  std::string mail = s.mail_in();
  const std::string head = "SPQQ2XYZ<QQ0ZZZ\n7+: FRED.COR\n\n\n go_text. ";
  ASSERT_EQ(mail.substr(0, head.size()), head) << mail;
  EXPECT_EQ(list_dir(s.root() + "/files"), std::vector<std::string>{offered});
  EXPECT_TRUE(list_dir(s.capture()).empty());

  // The correction completes the file at the station that reported.
  write_file(receiver / "mail.txt", mail);
  sevenplus(receiver.path(), {"-x", "mail.txt"});
  std::string applied = sevenplus(receiver.path(), {"fred.cor"});
  EXPECT_NE(applied.find("Correction successful! 'fred.bin', 20000 bytes."), std::string::npos)
      << applied;
  EXPECT_EQ(read_file(receiver / "fred.bin"), remote.original);
  }
}

TEST(ReceivingE2E, FileReceivedTwiceIsDecodedAndAnnouncedBothTimes) {
  const std::string notice = "SPQQ0ZZZ<ZEB-7\n";
  const std::string decoded =
      notice + "7+: Decoded fred.bin\n\nFile Complete : fred.bin , 20000 bytes.\n/EX\n";
  struct Case {
    int move;
    std::string first, second;  // @ for MoveDir
  } cases[] = {
      {0, decoded, decoded},
      {1, notice + "File Decoded & Moved\n\nFile fred.bin , 20000 bytes. moved to @\n\n/EX\n",
       notice + "File Exists\n\nFile fred.bin , 20000 bytes. Exists in Dir @\nNot Moved\n/EX\n"},
  };
  for (const Decoder& d : kDecoders)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(d.name) + ", move " + std::to_string(c.move));
    Remote remote;
    StationConfig cfg;
    cfg.move = c.move;
    Station s(cfg, true);
    prepare(s, d);
    std::string want;
    for (const std::string& announced : {c.first, c.second}) {
      for (int n = 1; n <= 3; ++n)
        deliver(s, std::to_string(want.size()) + "-" + std::to_string(n),
                message("fred.bin", remote.part(n)));
      std::string a = announced;
      if (size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, s.moved());
      want += a + seven_ack("QQ1ABC", "fred.bin");
      EXPECT_EQ(without_time(s.mail_in()), want);
    }
    // With move 0 the second copy replaced the first where it lay; with move
    // 1 it stays there, beside the first one in MoveDir.
    EXPECT_EQ(read_file(s.capture() + "/fred.bin"), remote.original);
    EXPECT_EQ(list_dir(s.capture()), std::vector<std::string>{"fred.bin"});
  }
}

TEST(ReceivingE2E, RequestedFileIsDecodedByAStationWithAnother7plus) {
  // QQ1ABC serves fred.bin with our 7plus; this station keeps the stand-in.
  StationConfig server_cfg;
  Station server(server_cfg, true);
  Remote remote;
  testutil::make_dirs(server.root() + "/files");
  write_file(server.root() + "/files/fred.bin", remote.original);
  write_file(server.zeb() + "/dirc.lst", "&" + server.root() + "/files\nfred.bin  a file\n");
  auto served = server.run({server.message("1", "SPQQ0ZZZ<QQ2XYZ\nFiles\n/REQFIL fred.bin\n"),
                            "-", "QQ0ZZZ"});
  ASSERT_EQ(served.status, 0);

  Station s(StationConfig(), true);
  prepare(s, kDecoders[1]);
  int n = 0;
  for (const Sent& m : messages_in(server.mail_in()))
    if (m.subject.starts_with("7+ : "))
      deliver(s, std::to_string(++n), message(m.subject, m.body, "QQ0ZZZ"));
  EXPECT_GE(n, 2);
  EXPECT_EQ(read_file(s.capture() + "/fred.bin"), remote.original);
  EXPECT_EQ(without_time(s.mail_in()),
            "SPQQ0ZZZ<ZEB-7\n7+: Decoded fred.bin\n\nFile Complete : fred.bin , 20000 bytes.\n"
            "/EX\n" + seven_ack("QQ0ZZZ", "fred.bin"));
}

TEST(ReceivingE2E, DemoStationReceivesTheLogInThreeParts) {
  StationConfig cfg;
  cfg.move = 1;
  Station s(cfg, true);
  const std::string dir = std::string(EXAMPLES_DIR) + "/station/messages/";
  for (const char* m : {"11-logbook-part1-of-3", "12-logbook-part2-of-3", "13-logbook-part3-of-3"})
    s.run({dir + m, "-", "QQ0ZZZ"});
  EXPECT_EQ(without_time(s.mail_in()),
            "SPQQ0ZZZ<ZEB-7\nFile Decoded & Moved\n\nFile logbook.txt , 2284 bytes. moved to " +
                s.moved() + "\n\n/EX\n" + "SPQQ1ABC<QQ0ZZZ\nZEB-7 7+ACK: logbook.txt\n\n" +
                kFooter + "\nComplete File received at TIME\n\n/EX\n");
  std::string log = read_file(s.moved() + "/logbook.txt");
  EXPECT_EQ(log.substr(0, 7), "QQ1ABC ");
  EXPECT_EQ(log.size(), 2284u);
}

#endif  // SEVENPLUS_BIN

// The sender sends the damaged part again instead of a correction: the
// decode state kept from the first try is finished with it, and the file is
// announced as any decoded file.
TEST(ReceivingE2E, DamagedFileIsCompletedByThePartSentAgain) {
  Remote remote;
  Station s(StationConfig(), true);
  s.install_7plus(kDecoders[0].bin);
  deliver(s, "1", message("fred.bin 1/3", remote.part(1)));
  deliver(s, "2", message("fred.bin 2/3", damaged(remote.part(2))));
  deliver(s, "3", message("fred.bin 3/3", remote.part(3)));
  ASSERT_NE(s.mail_in().find("7+: FRED.ERR"), std::string::npos) << s.mail_in();
  write_file(s.zeb() + "/mail.in", "");

  deliver(s, "4", message("fred.bin 2/3", remote.part(2)));
  EXPECT_NE(s.mail_in().find("Decoded"), std::string::npos) << s.mail_in();
  EXPECT_EQ(read_file(s.capture() + "/fred.bin"), remote.original);
}
