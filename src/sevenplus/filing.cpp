#include "sevenplus/filing.h"

#include <vector>

#include "platform/file.h"
#include "platform/platform.h"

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

MoveResult move_to_movedir(Run& run, const std::string& name) {
  std::string target = run.cfg.MoveDir + "\\" + name;
  std::string source = run.in_capture(name);
  {
    plat::File t;
    if (t.open(target, "rb") || plat::exists(target)) return MoveResult::Exists;
  }
  auto when = plat::file_time(source);
  bool ok = when.has_value() && copy_binary(run, source, target) &&
            plat::set_file_time(target, *when);
  if (!ok) {
    run.trace("Can't move %s to %s\n", source.c_str(), target.c_str());
    plat::remove_file(target);
    return MoveResult::Failed;
  }
  if (!plat::remove_file(source)) run.trace("Can't delete %s\n", source.c_str());
  return MoveResult::Moved;
}
