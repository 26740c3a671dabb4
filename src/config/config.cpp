#include "config/config.h"

#include <algorithm>
#include <cstring>

#include "host/text.h"

#include "platform/platform.h"

std::optional<std::string> skip(plat::File& f) {
  std::string line;
  while (f.read_line(line, 80)) {
    if (line[0] == '#' || line == "\n") continue;
    return line;
  }
  return std::nullopt;
}

namespace {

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

// The label of a setting line: what stands before its "=", without the
// blanks around it.
std::string label_of(const std::string& line) {
  std::string l = line.substr(0, std::min(line.find('='), line.find('\n')));
  size_t b = l.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return l.substr(b, l.find_last_not_of(" \t") + 1 - b);
}

}  // namespace

int16_t val(plat::File& f, std::string* label) {
  std::optional<std::string> line = skip(f);
  if (!line) return 0;
  if (label) *label = label_of(c_line(*line));
  // A NUL byte ends the line for the conversion, as it would in C.
  const char* s = line->c_str();
  const char* eq = std::strchr(s, '=');
  if (!eq) return 0;
  ++eq;
  while (*eq == ' ') ++eq;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(atoi32(eq)) & 0xffffu));
}

std::string get_str(plat::File& f, std::string* label) {
  std::optional<std::string> line = skip(f);
  if (!line) return {};
  if (label) *label = label_of(c_line(*line));
  const char* s = line->c_str();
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

ConfigResult read_config(const std::string& path, Config& cfg) {
  plat::File f;
  if (!f.open(path, "rt")) return ConfigResult::CannotOpen;
  ConfigResult r = parse_config(f, cfg);
  // Usually there already; when it cannot be made, filing reports it later.
  // An empty name would be the current directory; start-up reports it.
  if (r == ConfigResult::Ok && !cfg.MoveDir.empty()) plat::make_dir(cfg.MoveDir);
  return r;
}

ConfigResult parse_config(plat::File& f, Config& cfg) {
  cfg = Config{};
  cfg.labels.assign(18, std::string());
  cfg.version = val(f, &cfg.labels[0]);
  if (cfg.version != 9999) return ConfigResult::WrongVersion;
  int at = 1;  // index of the next setting's label
  auto num = [&f, &cfg, &at] { return val(f, &cfg.labels[at++]); };
  auto sw = [&num] { return static_cast<uint8_t>(num() & 0xff); };
  auto text = [&f, &cfg, &at] { return get_str(f, &cfg.labels[at++]); };
  cfg.InAck = sw();
  cfg.ack_file = text();
  cfg.debug = sw();
  cfg.zeb = text();
  cfg.zeb_capture = text();
  cfg.dirc = text();
  cfg.move = sw();
  cfg.MoveDir = text();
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
    std::optional<std::string> line = skip(f);
    // A count larger than the lines left would leave empty entries, and an
    // empty entry would match every reply address: keep only real lines.
    if (!line) break;
    // The line break goes; a last line without one keeps all its characters.
    if (line->back() == '\n') line->pop_back();
    if (cfg.Bbs_call.size() < kMaxListEntries) cfg.Bbs_call.push_back(*line);
  }
  while (std::optional<std::string> line = skip(f)) {
    if (cfg.dir_list.size() < kMaxListEntries) cfg.dir_list.push_back(*line);
  }
  cfg.Num_dir = static_cast<int>(cfg.dir_list.size());
  return ConfigResult::Ok;
}

std::string config_path_for(const std::string& exe_path) {
  size_t slash = exe_path.find_last_of("/\\");
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = exe_path.find_last_of('.');
  if (dot == std::string::npos || dot < name_start || dot == name_start)
    return exe_path + ".cfg";
  return exe_path.substr(0, dot + 1) + "cfg";
}
