#include "config/config.h"

#include <algorithm>
#include <cstring>

#include "host/text.h"

#include "platform/platform.h"

namespace {

// Reads content lines for the configuration, counting file lines on the way:
// comments "#..." and bare line breaks are passed over, a line longer than
// 80 characters arrives in pieces.
class ContentLines {
 public:
  explicit ContentLines(plat::File& f) : f_(f) {}
  std::optional<ConfigLine> next() {
    std::string piece;
    while (f_.read_line(piece, 80)) {
      ConfigLine cl{line_no_, piece, !at_line_start_};
      at_line_start_ = piece.back() == '\n';
      if (at_line_start_) ++line_no_;
      if (piece[0] == '#' || piece == "\n") continue;
      return cl;
    }
    return std::nullopt;
  }

 private:
  plat::File& f_;
  int line_no_ = 1;
  bool at_line_start_ = true;
};

// atoi as the C library does it on a 32-bit int, without its undefined
// overflow: blanks, a sign, digits; the result wraps in 32 bits.
int32_t atoi32(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  if (neg) v = 0u - v;
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<std::string> skip(plat::File& f) {
  ContentLines lines(f);
  std::optional<ConfigLine> cl = lines.next();
  if (!cl) return std::nullopt;
  return std::move(cl->text);
}

int16_t number_of(const std::string& line) {
  // A NUL byte ends the line for the conversion, as it would in C.
  const char* s = line.c_str();
  const char* eq = std::strchr(s, '=');
  if (!eq) return 0;
  ++eq;
  while (*eq == ' ') ++eq;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(atoi32(eq)) & 0xffffu));
}

std::string text_of(const std::string& line) {
  const char* s = line.c_str();
  const char* eq = std::strchr(s, '=');
  if (!eq) return {};
  ++eq;
  while (*eq == ' ') ++eq;
  std::string v(eq);
  size_t cut = v.find_first_of(" \t\n");
  if (cut != std::string::npos) v.resize(cut);
  if (!v.empty() && v.back() == '\\') v.pop_back();
  return v;
}

int16_t val(plat::File& f) {
  std::optional<std::string> line = skip(f);
  return line ? number_of(*line) : 0;
}

std::string get_str(plat::File& f) {
  std::optional<std::string> line = skip(f);
  return line ? text_of(*line) : std::string();
}

std::string label_of(const std::string& line) {
  std::string l = line.substr(0, std::min(line.find('='), line.find('\n')));
  size_t b = l.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return l.substr(b, l.find_last_not_of(" \t\r") + 1 - b);
}

ConfigResult load_config(const std::string& path, Config& cfg, ConfigLayout* layout) {
  plat::File f;
  if (!f.open(path, "rt")) return ConfigResult::CannotOpen;
  return parse_config(f, cfg, layout);
}

ConfigResult parse_config(plat::File& f, Config& cfg, ConfigLayout* layout) {
  ContentLines lines(f);
  ConfigLayout unused;
  ConfigLayout& where = layout ? *layout : unused;
  where = ConfigLayout{};
  // The next setting's line, noted; empty at the end of the file.
  // The next setting's line, noted with its label (which start-up quotes
  // when it refuses a setting); empty at the end of the file.
  auto take = [&]() -> std::string {
    std::optional<ConfigLine> cl = lines.next();
    cfg.labels.push_back(cl ? label_of(c_line(cl->text)) : std::string());
    if (!cl) return {};
    where.settings.push_back(*cl);
    return cl->text;
  };
  auto num = [&] { std::string l = take(); return l.empty() ? int16_t{0} : number_of(l); };
  auto str = [&] { std::string l = take(); return l.empty() ? std::string() : text_of(l); };
  auto sw = [&] { return static_cast<uint8_t>(num() & 0xff); };

  cfg = Config{};
  cfg.version = num();
  if (cfg.version != 9999) return ConfigResult::WrongVersion;
  cfg.InAck = sw();
  cfg.ack_file = str();
  cfg.debug = sw();
  cfg.zeb = str();
  cfg.zeb_capture = str();
  cfg.dirc = str();
  cfg.move = sw();
  cfg.MoveDir = str();
  cfg.p7ver = num();
  cfg.size = num();
  if (cfg.size > 10000 || cfg.size < 1000) cfg.size = 3000;
  cfg.Num_per = num();
  cfg.AutoKill = sw();
  cfg.Zeb_kill = sw();
  cfg.Indent = sw();
  cfg.dir_size = num();
  if (cfg.dir_size < 1000) cfg.dir_size = 3000;
  cfg.Maxreq = num();
  if (cfg.Maxreq > 50) cfg.Maxreq = 50;
  cfg.No_bbs = num();
  for (int i = 0; i < cfg.No_bbs; ++i) {
    std::optional<ConfigLine> cl = lines.next();
    // A count larger than the lines left would leave empty entries, and an
    // empty entry would match every reply address: keep only real lines.
    if (!cl) break;
    where.bbs.push_back(*cl);
    std::string line = cl->text;
    // The line break goes; a last line without one keeps all its characters.
    if (line.back() == '\n') line.pop_back();
    if (cfg.Bbs_call.size() < kMaxListEntries) cfg.Bbs_call.push_back(line);
  }
  while (std::optional<ConfigLine> cl = lines.next()) {
    where.dirs.push_back(*cl);
    if (cfg.dir_list.size() < kMaxListEntries) cfg.dir_list.push_back(cl->text);
  }
  cfg.Num_dir = static_cast<int>(cfg.dir_list.size());
  return ConfigResult::Ok;
}

ConfigResult read_config(const std::string& path, Config& cfg) {
  ConfigResult r = load_config(path, cfg);
  // Usually there already; when it cannot be made, filing reports it later.
  // An empty name would be the current directory; start-up reports it.
  if (r == ConfigResult::Ok && !cfg.MoveDir.empty()) plat::make_dir(cfg.MoveDir);
  return r;
}

std::string config_path_for(const std::string& exe_path) {
  size_t slash = exe_path.find_last_of("/\\");
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = exe_path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start || dot == name_start)
    return exe_path + ".cfg";
  return exe_path.substr(0, dot + 1) + "cfg";
}
