// Helpers shared by the tests: temporary directories, whole-file reads and
// writes, and a temporary station that runs the built zeb-7 as a host would.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/run.h"

namespace testutil {

// A fresh directory under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);  // empty when missing
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);
// Every file and directory under `dir` with its content (directories map to
// "/"), except the standard output that run_binary leaves there.
std::map<std::string, std::string> tree_snapshot(const std::string& dir);

// A script for the fake 7plus that encodes as the station's 7plus would:
// $PARTS parts named FRED.Pnn in the output directory (its last argument).
inline constexpr char kFakeEncoder[] =
    "for a; do last=$a; done\n"
    "echo \"Encoding successful!\"\n"
    "i=1\n"
    "while [ $i -le $PARTS ]; do\n"
    "  printf ' go_7+. %03d of %03d FRED.ZIP\\nbody %d\\n' $i $PARTS $i > \"$last/$(printf "
    "'FRED.P%02X' $i)\"\n"
    "  i=$((i+1))\n"
    "done\n";

// What a run of a built program gave.
struct RunResult {
  int status = -1;
  std::string out;  // standard output
};
// Runs `program` with `args` in the directory `dir`, with `env` added to its
// environment and no controlling terminal; standard output is captured in
// "DIR/stdout.txt".
RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::map<std::string, std::string>& env = {});

// Settings of a station's configuration file; defaults suit most tests.
struct StationConfig {
  int version = 9999;
  int InAck = 1;
  std::string ack_file = "ack.txt";
  int debug = 1;
  int move = 0;
  int p7ver = 225;
  int size = 3000;
  int Num_per = 0;
  int AutoKill = 0;
  int Zeb_kill = 0;
  int Indent = 0;
  int dir_size = 3000;
  int Maxreq = 5;
  std::vector<std::string> Bbs_call;
  std::vector<std::string> dir_list;  // full lines without line break
};

// A station in a temporary directory: host dir "zeb", capture dir
// "capture", move dir "moved", the program copied in as "prog/zeb-7" with
// its "zeb-7.cfg" beside it, and a 7plus program in the host dir.
class Station {
 public:
  // `program` is the zeb-7 build to install (the test build that fails on
  // request, for the fault loops).
  explicit Station(const StationConfig& c = StationConfig(), bool real_7plus = false,
                   const std::string& program = ZEB7_BIN);
  std::string root() const { return dir_.path(); }
  std::string zeb() const { return dir_ / "zeb"; }
  std::string capture() const { return dir_ / "capture"; }
  std::string moved() const { return dir_ / "moved"; }
  std::string program() const { return dir_ / "prog/zeb-7"; }
  std::string cfg_path() const { return dir_ / "prog/zeb-7.cfg"; }
  // Puts the program `bin` into the host directory as the station's 7plus.
  void install_7plus(const std::string& bin) const;
  // Rewrites the configuration file from `c`.
  void configure(const StationConfig& c);
  // Writes a message file under zeb/msgs and returns its path.
  std::string message(const std::string& name, const std::string& text);

  using Result = RunResult;
  // Runs the station's zeb-7 with `args`, with `env` added to its environment.
  Result run(const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env = {}) const;

  std::string mail_in() const { return read_file(zeb() + "/mail.in"); }
  std::string trace() const { return read_file(zeb() + "/zeb-7.dbg"); }

  StationConfig config;

 private:
  TempDir dir_;
};

// The configuration file text for `c` with the given directories.
std::string config_text(const StationConfig& c, const std::string& zeb,
                        const std::string& capture, const std::string& moved);

// A Run set up for calling one function directly, on a station's dirs.
Run make_run(const Station& s);

}  // namespace testutil
