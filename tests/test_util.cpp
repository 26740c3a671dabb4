/*
 * Provides the shared test scaffolding on POSIX calls and std::filesystem: throwaway directories,
 * whole-file reads and writes, and a Station laid out inside a TempDir. The Station gets the zeb-7
 * build and a 7plus copied in, plus a configuration written from StationConfig. Programs run in a
 * forked child whose standard output goes to stdout.txt in the run directory. tree_snapshot leaves
 * that file out, so snapshots hold only what the program wrote. make_run reads back the
 * configuration the Station wrote, so code can be called in-process against the same directories.
 */
#include "test_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testutil {

// mkdtemp replaces the trailing XXXXXX in place, so it needs a writable NUL-terminated copy. An
// unset or empty TMPDIR falls back to /tmp, and failure throws.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zeb7test.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

// A file that fails to open leaves an unopened buffer that inserts nothing, so the result is
// empty.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }

void make_dirs(const std::string& path) { fs::create_directories(path); }

// A missing directory yields an empty list instead of throwing. Sorting makes the result
// independent of directory order.
std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Keys are relative to dir, so snapshots taken under different roots compare equal. Without an
// error_code, a missing dir throws.
std::map<std::string, std::string> tree_snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    if (rel == "stdout.txt") continue;
    files[rel] = e.is_directory() ? "/" : read_file(e.path());
  }
  return files;
}

std::string config_text(const StationConfig& c, const std::string& zeb,
                        const std::string& capture, const std::string& moved) {
  std::ostringstream o;
  o << "# ZEB-7 configuration\n"
    << "Version = " << c.version << "\n"
    << "Incoming ack = " << c.InAck << "\n"
    << "Ack file = " << c.ack_file << "\n"
    << "Debug = " << c.debug << "\n"
    << "ZEB directory = " << zeb << "\n"
    << "Capture directory = " << capture << "\n"
    << "Dirc file = dirc.lst\n"
    << "Move = " << c.move << "\n"
    << "Move directory = " << moved << "\n"
    << "7plus version = " << c.p7ver << "\n"
    << "Part size = " << c.size << "\n"
    << "Parts per day = " << c.Num_per << "\n"
    << "AutoKill = " << c.AutoKill << "\n"
    << "Zeb kill = " << c.Zeb_kill << "\n"
    << "Indent = " << c.Indent << "\n"
    << "Dir size = " << c.dir_size << "\n"
    << "Max requests = " << c.Maxreq << "\n"
    << "BBS calls = " << c.Bbs_call.size() << "\n";
  for (const auto& b : c.Bbs_call) o << b << "\n";
  for (const auto& d : c.dir_list) o << d << "\n";
  return o.str();
}

// Directories are made first because copy_file fails into a missing directory, and without
// overwrite it also fails on an existing target. The real 7plus is used only when asked for and
// when SEVENPLUS_BIN was defined at build time.
Station::Station(const StationConfig& c, bool real_7plus, const std::string& program_bin)
    : config(c) {
  make_dirs(zeb());
  make_dirs(zeb() + "/msgs");
  make_dirs(capture());
  make_dirs(root() + "/prog");
  fs::copy_file(program_bin, program());
  std::string seven = FAKE7PLUS_BIN;
#ifdef SEVENPLUS_BIN
  if (real_7plus) seven = SEVENPLUS_BIN;
#else
  (void)real_7plus;
#endif
  fs::copy_file(seven, zeb() + "/7plus");
  configure(c);
}

void Station::install_7plus(const std::string& bin) const {
  fs::copy_file(bin, zeb() + "/7plus", fs::copy_options::overwrite_existing);
}

void Station::configure(const StationConfig& c) {
  config = c;
  write_file(cfg_path(), config_text(c, zeb(), capture(), moved()));
}

std::string Station::message(const std::string& name, const std::string& text) {
  std::string p = zeb() + "/msgs/" + name;
  write_file(p, text);
  return p;
}

RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir, const std::map<std::string, std::string>& env) {
  std::string out_path = dir + "/stdout.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    // The file is opened before chdir, so a relative out_path resolves against the parent's
    // working directory.
    int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
    // No controlling terminal: a keystroke would land in the test runner's.
    ::setsid();
    // Status 126 marks a failed chdir and 127 a failed execv; the parent reads either as the run's
    // exit status.
    if (::chdir(dir.c_str()) != 0) _exit(126);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    std::string prog = program;
    argv.push_back(prog.data());
    // execv takes non-const char*, so the arguments are copied into strings the child can hand
    // out.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    _exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  RunResult r;
  // A run ended by a signal reports -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_file(out_path);
  return r;
}

Station::Result Station::run(const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env) const {
  return run_binary(program(), args, root(), env);
}

// Callsign and date are fixed so direct calls need no command line.
Run make_run(const Station& s) {
  Run run;
  read_config(s.cfg_path(), run.cfg);
  run.Users_callsign = "QQ0ZZZ";
  run.d = plat::today();
  return run;
}

}  // namespace testutil
