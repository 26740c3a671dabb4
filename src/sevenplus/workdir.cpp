#include "sevenplus/workdir.h"

#include <algorithm>
#include <cctype>

#include "config/layout.h"
#include "platform/platform.h"
#include "sevenplus/filing.h"
#include "sevenplus/run_7plus.h"

namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// True for the files a 7plus program reads or keeps for the file `base`
// (lower case): "base.7pl", "base.p01".."base.pff", "base.err", "base.cor"
// with its pieces "base.c01"..., and the decode state "base.7mf", "base.7ix".
bool is_7plus_file_of(const std::string& name, const std::string& base) {
  std::string n = lower_name(name);
  if (n.size() != base.size() + 4 || n.compare(0, base.size(), base) != 0 || n[base.size()] != '.')
    return false;
  std::string ext = n.substr(base.size() + 1);
  if (ext == "7pl" || ext == "7mf" || ext == "7ix" || ext == "err" || ext == "cor") return true;
  return (ext[0] == 'p' || ext[0] == 'c') && is_hex(ext[1]) && is_hex(ext[2]);
}

}  // namespace

WorkDir::WorkDir(Run& run) : run_(run) {
  path_ = run.in_capture(std::string(kWorkDirPrefix) + std::to_string(plat::process_id()));
  // A directory of this name is a leftover of a killed run with our pid.
  plat::remove_tree(path_);
  ok_ = plat::make_dir(path_);
  if (!ok_) run.trace("Can't create %s\n", path_.c_str());
}

WorkDir::~WorkDir() {
  if (ok_ && !plat::remove_tree(path_)) run_.trace("Can't remove %s\n", path_.c_str());
}

void WorkDir::bring_in_file(const std::string& capture_name, const std::string& here) {
  std::string from = run_.in_capture(capture_name);
  for (const Linked& l : linked_)
    if (l.here == here) return;  // the same name in another case: the first one serves
  if (!plat::link_file(from, in(here))) {
    run_.trace("Can't link %s into %s\n", from.c_str(), path_.c_str());
    return;
  }
  linked_.push_back({capture_name, here, plat::file_identity(from)});
}

void WorkDir::bring_in(const std::string& base) {
  if (!ok_) return;
  const std::string b = lower_name(base);
  for (const std::string& name : plat::list_files(run_.cfg.zeb_capture))
    if (is_7plus_file_of(name, b) &&
        !is_station_file(run_.cfg, run_.Config_dir, run_.cfg.zeb_capture, name))
      bring_in_file(name, lower_name(name));
}

void WorkDir::run_7plus(const std::vector<std::string>& args) {
  if (!ok_) return;
  plat::DirSaver saved;
  if (!plat::change_dir(path_)) {
    run_.trace("Can't change into %s\n", path_.c_str());
    return;
  }
  // A harness that runs our codec in-process has it run here too, in the
  // work directory, as the program would.
  if (run_7plus_in_process) {
    run_7plus_in_process(args, "7presu");
    return;
  }
  // "7plus.exe" finds a program named "7plus" too.
  std::string prog = plat::program_path(run_.in_zeb("7plus.exe"));
  plat::run_program_confined(prog, args, "7presu", plat::native(path_));
}

bool WorkDir::file_into(const std::string& dir, const std::string& name) {
  if (!usable_name(name, kMaxProgName)) {
    run_.trace("Not kept, not a plain file name: %s\n", name.c_str());
    return false;
  }
  if (is_station_file(run_.cfg, run_.Config_dir, dir, name)) {
    run_.trace("Not kept, it would replace the station's file %s\\%s\n", dir.c_str(),
               name.c_str());
    return false;
  }
  std::string to = dir + "\\" + name;
  if (!plat::rename_file(in(name), to)) {
    run_.trace("Can't move %s to %s\n", in(name).c_str(), to.c_str());
    return false;
  }
  return true;
}

void WorkDir::send_back() {
  if (!ok_) return;
  const std::string& capture = run_.cfg.zeb_capture;
  std::vector<std::string> known{"7presu"};
  for (const Linked& l : linked_) {
    known.push_back(l.here);
    auto here_id = plat::file_identity(in(l.here));
    auto there_id = plat::file_identity(run_.in_capture(l.capture_name));
    // Only what this run linked may be touched: a file that came into the
    // capture directory under that name meanwhile is another file.
    bool ours = there_id && there_id == l.id;
    if (!here_id) {
      // 7plus removed it (parts and state it no longer needs).
      if (ours) plat::remove_file(run_.in_capture(l.capture_name));
    } else if (here_id != l.id) {
      // 7plus wrote it anew: the new one replaces the old.
      if (!plat::rename_file(in(l.here), run_.in_capture(l.capture_name)))
        run_.trace("Can't move %s back\n", in(l.here).c_str());
    }
  }
  for (const std::string& name : plat::list_files(path_))
    if (std::find(known.begin(), known.end(), name) == known.end()) file_into(capture, name);
}
