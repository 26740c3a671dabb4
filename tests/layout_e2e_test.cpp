// Nothing that arrives over the air becomes a station file, in any layout: a
// corpus of hostile names sent through every way a message names a file, to
// the built zeb-7 on a temporary station, with our 7plus and with a stand-in
// that writes a finished file under whatever name it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/text.h"
#include "platform/platform.h"
#include "test_util.h"

#if defined(SEVENPLUS_BIN) && defined(STANDIN7PLUS_BIN)

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::Station;
using testutil::StationConfig;
using testutil::TempDir;
using testutil::write_file;

namespace {

enum class Layout { Separate, HostDirMove0, HostDirMove1 };

// Files the station keeps in its host directory, and the offered file that
// the Dirc file lists in each of the three directories.
const char* const kStationNames[] = {
    "mail.in",   "numb.dat",   "Numb.las",   "numb.7",    "mail.7",   "mail.7n",  "request.lst",
    "request.new", "ZEB-7.LOG", "zeb-7.dbg", "ignore.lst", "hroute.zeb", "zeb.cfg", "7presu",
    "7plus",     "7plus.exe",  "ack.txt",    "dirc.lst",  "zeb-7.cfg", "offered.txt",
    "MSG_PRIV.LST"};

bool is_station_name(const std::string& name) {
  for (const char* n : kStationNames)
    if (equal_nocase(name, n)) return true;
  return false;
}

std::vector<std::string> corpus(const std::string& root) {
  std::vector<std::string> names = {
      // traversal, absolute and drive paths, backslashes
      "../mail.in", "..\\mail.in", "../../prog/zeb-7.cfg", "../zeb/numb.7", "..", ".",
      root + "/zeb/mail.7", "C:\\mail.in", "C:mail.in", "a\\b", "\\numb.dat",
      // shell characters, options, control characters, over-long names
      "$(touch pwned)", "`touch pwned`", "a;touch pwned", "x|y", "x>y", "*", "a b", "-y", "-k",
      "--help", "-sysop.p01", "a\x01" "b", "tab\there", "\x7f", std::string(82, 'B'),
      std::string(200, 'A'),
      // our own work directories
      "zeb_7wk.1", "ZEB_7WK.99",
      // and one harmless name, which must get through
      "benign.txt"};
  // Every station file as the station spells it and in capitals.
  for (const char* n : kStationNames) {
    std::string upper = n;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& v : {std::string(n), upper})
      if (std::find(names.begin(), names.end(), v) == names.end()) names.push_back(v);
  }
  return names;
}

// Runs our 7plus in `dir`.
std::string sevenplus(const std::string& dir, const std::vector<std::string>& args) {
  plat::DirSaver saver;
  EXPECT_TRUE(plat::change_dir(dir));
  plat::run_program(SEVENPLUS_BIN, args, "out.7plus");
  std::string out = read_file(dir + "/out.7plus");
  plat::remove_file(dir + "/out.7plus");
  return out;
}

std::string message(const std::string& body) {
  return "SPQQ0ZZZ<QQ1ABC\nFiles\n" + body + "73 de QQ1ABC\n";
}

// A temporary station in one of the three layouts, with every station file
// in place and an offered file in each directory a received file may reach.
struct SafetyStation {
  Layout layout;
  Station s;
  std::string capture, moved;

  explicit SafetyStation(Layout l) : layout(l) {
    StationConfig cfg;
    cfg.debug = 0;  // a trace growing with every run would only slow the snapshots
    cfg.move = l == Layout::HostDirMove1 ? 1 : 0;
    cfg.dir_list = {s.root() + "/files Files on offer"};
    capture = l == Layout::Separate ? s.capture() : s.zeb();
    moved = s.moved();
    write_file(s.cfg_path(), testutil::config_text(cfg, s.zeb(), capture, moved));
    use_7plus(SEVENPLUS_BIN);
    testutil::make_dirs(moved);
    testutil::make_dirs(s.root() + "/files");
    write_file(s.root() + "/files/FRED.ZIP", "offered zip");
    for (const char* f : {"numb.dat", "Numb.las", "numb.7", "mail.7", "mail.7n", "request.lst",
                          "request.new", "ZEB-7.LOG", "ignore.lst", "hroute.zeb", "zeb.cfg",
                          "ack.txt", "7presu", "MSG_PRIV.LST"})
      write_file(s.zeb() + "/" + f, std::string("station's ") + f + "\n");
    write_file(s.zeb() + "/mail.in", "");
    std::string dirc = "&" + s.root() + "/files\nFRED.ZIP a zip\n";
    for (const std::string& d : {s.capture(), s.zeb(), moved}) {
      write_file(d + "/OFFERED.TXT", "offered text");
      dirc += "&" + d + "\nOFFERED.TXT offered\n";
    }
    write_file(s.zeb() + "/dirc.lst", dirc);
  }

  // Every file under the station's root with its content (the programs, by
  // their size and time, which is quicker and as telling).
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(s.root())) {
      std::string rel = e.path().string().substr(s.root().size());
      if (e.is_symlink())
        files[rel] = "-> " + fs::read_symlink(e.path()).string();
      else if (!e.is_regular_file())
        files[rel] = "<dir>";
      else if (e.file_size() > 65536)
        files[rel] = std::to_string(e.file_size()) + " bytes of " +
                     std::to_string(e.last_write_time().time_since_epoch().count());
      else
        files[rel] = read_file(e.path());
    }
    return files;
  }

  // Makes `bin` the station's 7plus (a link, quick to swap).
  void use_7plus(const char* bin) const {
    std::string link = s.zeb() + "/7plus";
    fs::remove(link);
    fs::create_symlink(bin, link);
  }

  // What a run may change: the files zeb-7 writes, and what lies in the
  // capture directory and MoveDir under names that are no station file there
  // (the host's and the server's names in the host directory, the offered
  // file anywhere).
  bool may_change(const std::string& rel, const std::string& before,
                  const std::string& after) const {
    std::string dir = rel.substr(0, rel.find_last_of('/'));
    std::string name = rel.substr(rel.find_last_of('/') + 1);
    if (rel == "/zeb/mail.in" || rel == "/zeb/numb.dat")
      return after.starts_with(before);  // appended to, never rewritten
    // The station lock and the commit's intent file are every run's own.
    if (rel == "/zeb/zeb-7.lck" || rel == "/zeb/zeb-7.jnl") return true;
    // What a stopped run left is cleared away before a run does its work.
    if (after.empty() && (rel == "/zeb/7presu" || rel == "/zeb/mail.7n" || rel == "/zeb/request.new"))
      return true;
    if (rel == "/zeb/zeb-7.dbg" || rel == "/zeb/ZEB-7.LOG" || rel == "/zeb/ZEB-7.DAY" || rel == "/zeb/request.lst" ||
        rel == "/zeb/request.new" || rel.starts_with("/zeb/msgs/") || rel == "/stdout.txt")
      return true;
    if (s.root() + dir != capture && s.root() + dir != moved) return false;
    if (equal_nocase(name, "offered.txt")) return false;
    return dir != "/zeb" || !is_station_name(name);
  }

  // Runs zeb-7 on `body` and fails the test for every file it should not
  // have created, changed or deleted.
  void deliver(const std::string& body, const std::map<std::string, std::string>& env = {}) {
    auto before = snapshot();
    auto r = s.run({s.message("1", message(body)), "-", "QQ0ZZZ"}, env);
    EXPECT_EQ(r.status, 0) << r.out;
    auto after = snapshot();
    for (const auto& [rel, content] : after) {
      auto was = before.find(rel);
      if (was != before.end() && was->second == content) continue;
      EXPECT_TRUE(may_change(rel, was == before.end() ? "" : was->second, content))
          << (was == before.end() ? "created " : "changed ") << rel;
    }
    for (const auto& [rel, content] : before)
      if (!after.contains(rel)) {
        EXPECT_TRUE(may_change(rel, content, "")) << "deleted " << rel;
      }
  }
};

// A one-part 7PLUS file made by our 7plus from a file named `name` holding
// `content`, as a message body; empty when no such file can be made here.
std::string one_part(const std::string& name, const std::string& content) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.size() > 255)
    return {};
  TempDir dir;
  write_file(dir / name, content);
  sevenplus(dir.path(), {"-sb", "100000", "./" + name});
  for (const std::string& f : testutil::list_dir(dir.path()))
    if (f.ends_with(".7pl")) return read_file(dir / f);
  return {};
}

std::string layout_name(Layout l) {
  switch (l) {
    case Layout::Separate: return "Separate";
    case Layout::HostDirMove0: return "HostDirMove0";
    case Layout::HostDirMove1: return "HostDirMove1";
  }
  return {};
}

class HostileNames : public testing::TestWithParam<Layout> {};

}  // namespace

TEST_P(HostileNames, ReachNoStationFileWhateverWayTheyCome) {
  SafetyStation st(GetParam());
  const std::string payload = "benign payload\n";
  // A damaged one-part file whose error report is answered by a correction:
  // the decode state is put back before every correction is delivered.
  TempDir sender, receiver;
  write_file(sender / "fred.bin", std::string(3000, 'x') + payload);
  sevenplus(sender.path(), {"-sb", "100000", "fred.bin"});
  std::string part = read_file(sender / "fred.7pl");
  size_t l3 = 0;
  for (int i = 0; i < 3; ++i) l3 = part.find('\n', l3) + 1;
  write_file(receiver / "fred.7pl", part.substr(0, l3) + part.substr(part.find('\n', l3) + 1));
  sevenplus(receiver.path(), {"fred"});
  write_file(sender / "fred.err", read_file(receiver / "fred.err"));
  sevenplus(sender.path(), {"fred.err"});
  const std::string cor = read_file(sender / "fred.cor");
  ASSERT_FALSE(cor.empty());
  const std::string state_7mf = read_file(receiver / "fred.7mf");
  const std::string state_7ix = read_file(receiver / "fred.7ix");
  const bool confined = plat::can_confine_writes();

  for (const std::string& name : corpus(st.s.root())) {
    SCOPED_TRACE(testing::PrintToString(name));
    // A part's name on its stop line (in a message that also requests a
    // file of that name), and a text file's on its marker line.
    st.deliver("/REQFIL " + name + "\n go_7+. 001 of 001 junk\n stop_7+. (" + name + ")\n");
    st.deliver(" go_text. " + name + "\nline\n stop_text.\n");
    // The file an error report asks for.
    st.deliver(" go_text. X.ERR\n7PLUS error report: " + name + " 00C 99\n stop_text.\n");
    // A finished file's name as the 7PLUS data carries it, decoded by ours...
    std::string carried = one_part(name, payload);
    if (!carried.empty()) st.deliver(carried);
    // ... and by a decoder that writes whatever name it is given, for a
    // decode and for a correction. Where the kernel cannot keep a program
    // in its directory, names with a path are left out: zeb-7 then relies
    // on the work directory alone.
    if (!confined && name.find('/') != std::string::npos) continue;
    st.use_7plus(STANDIN7PLUS_BIN);
    std::map<std::string, std::string> env = {{"STANDIN_WRITE_AS", name}};
    st.deliver(part, env);
    write_file(st.capture + "/fred.7mf", state_7mf);
    write_file(st.capture + "/fred.7ix", state_7ix);
    st.deliver(cor, env);
    st.use_7plus(SEVENPLUS_BIN);

    if (name == "benign.txt") {
      // The harmless name got through every way it came.
      std::string filed = GetParam() == Layout::HostDirMove1 ? st.moved : st.capture;
      EXPECT_TRUE(testutil::file_exists(filed + "/benign.txt"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostileNames,
                         testing::Values(Layout::Separate, Layout::HostDirMove0,
                                         Layout::HostDirMove1),
                         [](const testing::TestParamInfo<Layout>& i) {
                           return layout_name(i.param);
                         });

#endif
