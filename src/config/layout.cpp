#include "config/layout.h"

#include <array>

#include "host/commit.h"
#include "host/format.h"
#include "host/text.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/workdir.h"

namespace {

// What the host and this server keep in the host directory. A file received
// under one of these names would be taken for the real one: a "mail.in" is
// imported as messages of this station, a "mail.7" with its "numb.7" is
// released under this station's callsign.
constexpr std::array<const char*, 20> kHostDirFiles = {
    "mail.in",  "numb.dat",   "Numb.las",  "numb.7",     "mail.7",     "mail.7n",   "request.lst",
    "request.new", "ZEB-7.LOG", "ZEB-7.DAY", "zeb-7.dbg", "ignore.lst", "hroute.zeb", "zeb.cfg",   "7presu",
    "7plus",    "7plus.exe",  "$test$.qxw", "MSG_PRIV.LST", "ZEB-7.cfg"};

// Of those, the ones zeb-7 itself writes: an ack_file naming one would send
// them out and, for the import file, double it on every acknowledgement.
constexpr std::array<const char*, 15> kWrittenFiles = {
    "mail.in",   "numb.dat",  "Numb.las",  "numb.7", "mail.7",     "mail.7n",   "request.lst",
    "request.new", "ZEB-7.LOG", "ZEB-7.DAY", "zeb-7.dbg", "7presu", "$test$.qxw", "zeb-7.lck",
    "zeb-7.jnl"};

// An empty directory, or one that is only a separator or a drive letter
// nobody mapped, makes "%s\%s" a path at the filesystem root.
bool is_root_or_empty(const std::string& dir) {
  return dir.empty() || plat::native(dir + "\\") == "/";
}

std::string last_part(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dir_part(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// True when `path` (relative to `dir` unless it carries its own directory)
// is the file `name` in `dir`, whatever case either is written in.
bool names_file_in(const std::string& dir, const std::string& path, const std::string& name) {
  if (!equal_nocase(last_part(path), name)) return false;
  std::string d = dir_part(path);
  return d.empty() || plat::same_file(d, dir) || plat::same_file(dir + "\\" + d, dir);
}

bool same_dir(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() && plat::same_file(a, b);
}

// True when the Dirc file offers a file `name` in `dir`: a directory line
// "&path ..." and, under it, a line whose first word is the name.
bool offered(const Config& cfg, const std::string& dir, const std::string& name) {
  plat::File dirc;
  std::string path = cfg.zeb + "\\" + cfg.dirc;
  if (cfg.dirc.empty() || plat::is_directory(path) || !dirc.open(path, "rt")) return false;
  std::string line, dirline;
  while (dirc.read_line(line, 80)) {
    if (!dirline.empty()) {
      std::string word = line.substr(0, line.find_first_of(" \n"));
      std::string d = dirline.substr(1, dirline.find_first_of(" \n", 1) - 1);
      if (equal_nocase(word, name) && same_dir(d.empty() ? "\\" : d, dir)) return true;
    }
    dirline = !line.empty() && line[0] == '&' ? line : std::string();
  }
  return false;
}

}  // namespace

std::optional<LayoutFault> layout_fault(const Config& cfg) {
  auto fault = [&cfg](int position, const char* name, const char* what) {
    LayoutFault f;
    f.position = position;
    f.label = static_cast<size_t>(position) <= cfg.labels.size() ? cfg.labels[position - 1] : "";
    if (f.label.empty()) f.label = name;
    f.what = what;
    return f;
  };
  const char* kRoot = "is empty or the filesystem root";
  if (is_root_or_empty(cfg.zeb)) return fault(5, "zeb", kRoot);
  if (is_root_or_empty(cfg.zeb_capture)) return fault(6, "zeb_capture", kRoot);
  if (cfg.move == 1 && is_root_or_empty(cfg.MoveDir)) return fault(9, "MoveDir", kRoot);
  for (const std::string& line : cfg.dir_list) {
    size_t start = line.find_first_not_of(' ');
    std::string dir = start == std::string::npos ? std::string() : line.substr(start);
    dir = dir.substr(0, dir.find_first_of(" \n"));
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    if (dir.empty()) {
      LayoutFault f;
      f.position = 20;
      f.label = line.substr(0, line.find('\n'));
      f.what = "names no directory";
      return f;
    }
  }
  for (const char* written : kWrittenFiles)
    if (names_file_in(cfg.zeb, cfg.ack_file, written))
      return fault(3, "ack_file", "names a file that ZEB-7 writes");
  return std::nullopt;
}

std::string layout_fault_message(const LayoutFault& f, const std::string& config_path) {
  return strprintf("Setting %d (%s) of %s %s.\nPlease correct your zeb-7.cfg\n", f.position,
                   f.label.c_str(), config_path.c_str(), f.what.c_str());
}

bool is_station_file(const Config& cfg, const std::string& config_path, const std::string& dir,
                     const std::string& name) {
  // zeb-7's own work directories, wherever they are: a start-of-run clean-up
  // removes whatever carries their prefix.
  if (name.size() >= kWorkDirPrefix.size() &&
      equal_nocase(name.substr(0, kWorkDirPrefix.size()), kWorkDirPrefix))
    return true;
  if (same_dir(dir, cfg.zeb)) {
    for (const char* f : kHostDirFiles)
      if (equal_nocase(name, f)) return true;
    if (names_file_in(cfg.zeb, cfg.ack_file, name) || names_file_in(cfg.zeb, cfg.dirc, name))
      return true;
    // The lock, the intent and the staged files of a run's commit.
    if (Commit::is_own_name(name)) return true;
  }
  // The 7plus program under any name it is found by, also through a link.
  std::string seven = plat::program_path(cfg.zeb + "\\7plus.exe");
  if (plat::same_file(plat::program_path(dir + "\\" + name), seven)) return true;
  // The configuration file, and the program it belongs to ("zeb-7",
  // "ZEB-7.EXE"), beside it.
  if (same_dir(dir, dir_part(config_path).empty() ? "." : dir_part(config_path))) {
    std::string cfg_name = last_part(config_path);
    std::string stem = cfg_name.substr(0, cfg_name.find_last_of('.'));
    if (equal_nocase(name, cfg_name) || equal_nocase(name, stem) ||
        equal_nocase(name, stem + ".exe"))
      return true;
  }
  return offered(cfg, dir, name);
}
