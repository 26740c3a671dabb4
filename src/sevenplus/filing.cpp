#include "sevenplus/filing.h"

#include <cctype>
#include <vector>

#include "config/layout.h"
#include "host/import_file.h"
#include "host/format.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/workdir.h"

std::string base_name(const std::string& name) { return name.substr(0, name.find('.')); }

std::string lower_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool usable_name(const std::string& name, size_t max_len) {
  return plat::is_plain_name(name, max_len) && name[0] != '-';
}

std::optional<SuccessLine> parse_success(const std::string& line, bool keep_line_end) {
  size_t quote = line.find('\'');
  if (quote == std::string::npos) return std::nullopt;
  size_t comma = line.find(',', quote + 1);
  // The character before the comma is the closing quote; the name ends before it.
  if (comma == std::string::npos || comma < quote + 3) return std::nullopt;
  SuccessLine s;
  s.name = line.substr(quote + 1, comma - 1 - (quote + 1));
  s.detail = line.substr(quote + 1);
  s.detail[comma - 1 - (quote + 1)] = ' ';
  if (!keep_line_end && !s.detail.empty()) s.detail.pop_back();
  return s;
}

namespace {

bool copy_binary(const Run& run, const std::string& from, const std::string& to) {
  plat::File in;
  if (!in.open(from, "rb")) return false;
  plat::File out;
  if (!out.open(to, "wb")) return false;
  std::vector<char> buf(run.BufSize > 0 ? static_cast<size_t>(run.BufSize) : 1);
  bool ok = true;
  while (size_t got = in.read(buf.data(), buf.size()))
    if (!out.write(std::string_view(buf.data(), got))) {
      ok = false;
      break;
    }
  ok = ok && !in.error();
  ok = out.sync() && ok;
  ok = out.close() && ok;
  return ok;
}

}  // namespace

Filed file_finished(Run& run, WorkDir& work, const std::string& name) {
  const Config& cfg = run.cfg;
  if (usable_name(name, kMaxProgName) && !plat::exists(work.in(name))) {
    // 7plus said so but made no such file: there is nothing to file, and
    // its word is taken as it always was.
    run.trace("%s not found in %s\n", name.c_str(), work.path().c_str());
    return cfg.move == 1 ? Filed::Failed : Filed::Kept;
  }
  if (!usable_name(name, kMaxProgName)) {
    run.trace("Finished file %s not kept\n", name.c_str());
    return Filed::Refused;
  }
  bool in_capture = work.file_into(cfg.zeb_capture, name);
  if (!in_capture && cfg.move != 1) {
    run.trace("Finished file %s not kept\n", name.c_str());
    return Filed::Refused;
  }
  if (cfg.move != 1) return Filed::Kept;
  if (!in_capture) {
    // The name is one of the station's own in the capture directory (the
    // file there is the station's, never to be moved): MoveDir is the only
    // place left.
    if (is_station_file(cfg, run.Config_dir, cfg.MoveDir, name) ||
        plat::exists(cfg.MoveDir + "\\" + name) || !work.file_into(cfg.MoveDir, name)) {
      run.trace("Finished file %s not kept\n", name.c_str());
      return Filed::Refused;
    }
    return Filed::Moved;
  }
  // With `move` 1 the file goes on from the capture directory, where it
  // stays when MoveDir cannot take it.
  std::string source = run.in_capture(name);
  if (is_station_file(cfg, run.Config_dir, cfg.MoveDir, name)) {
    run.trace("Not moved, it would replace the station's file %s\\%s\n", cfg.MoveDir.c_str(),
              name.c_str());
    return Filed::Failed;
  }
  std::string target = cfg.MoveDir + "\\" + name;
  {
    plat::File t;
    if (t.open(target, "rb") || plat::exists(target)) return Filed::Exists;
  }
  auto when = plat::file_time(source);
  bool ok = when.has_value() && copy_binary(run, source, target) &&
            plat::set_file_time(target, *when);
  if (!ok) {
    run.trace("Can't move %s to %s\n", source.c_str(), target.c_str());
    plat::remove_file(target);
    return Filed::Failed;
  }
  if (!plat::remove_file(source)) run.trace("Can't delete %s\n", source.c_str());
  return Filed::Moved;
}

std::string refused_notice(const Run& run, const std::string& name) {
  return notice_address(run) +
         strprintf("7+: Not kept %s\n\nFile %s would replace a file of this station\nNot Kept\n",
                   name.c_str(), name.c_str()) +
         "/EX\n";
}
