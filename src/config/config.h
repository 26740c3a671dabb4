// The positional configuration file beside the program and its three readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

// Every setting, named as operators know them. Numbers are kept in the width
// the file format gives them: switches 8 bits, the rest signed 16 bits.
struct Config {
  int16_t version = 0;
  uint8_t InAck = 0;
  std::string ack_file;
  uint8_t debug = 0;
  std::string zeb;
  std::string zeb_capture;
  std::string dirc;
  uint8_t move = 0;
  std::string MoveDir;
  int16_t p7ver = 0;
  int16_t size = 0;
  int16_t Num_per = 0;
  uint8_t AutoKill = 0;
  uint8_t Zeb_kill = 0;
  uint8_t Indent = 0;
  int16_t dir_size = 0;
  int16_t Maxreq = 0;
  int16_t No_bbs = 0;
  std::vector<std::string> Bbs_call;  // without line break
  std::vector<std::string> dir_list;  // whole lines, line break kept
  int Num_dir = 0;
  // The label before "=" of settings 1 to 18 as read (empty for a line that
  // is missing), so that a setting can be named to the operator.
  std::vector<std::string> labels;
};

// Both lists hold at most this many entries; further lines are not kept.
constexpr size_t kMaxListEntries = 82;

// Next content line (comments "#..." and bare line breaks passed over), at
// most 80 characters, line break kept; nothing at the end of the file.
std::optional<std::string> skip(plat::File& f);
// Number after the first "=" of the next content line; 0 at the end.
int16_t val(plat::File& f);
// First word after the first "=" (and the blanks after it) of the next
// content line, less one trailing backslash; empty at the end.
std::string get_str(plat::File& f);
// The label of a setting line as written: what stands before its "=" (the
// whole line without one), without the blanks around it.
std::string label_of(const std::string& line);

// The number and the text value of one content line, as `val` and `get_str`
// read them.
int16_t number_of(const std::string& line);
std::string text_of(const std::string& line);

enum class ConfigResult { Ok, WrongVersion, CannotOpen };

// One content line as the reader took it: the file line it came from
// (counted from 1) and the text read, at most 80 characters with its line
// break. `piece` is set for the second and later pieces of a longer line.
struct ConfigLine {
  int line = 0;
  std::string text;
  bool piece = false;
};

// Where every value came from, for the operator's check. Settings 1 to 18
// in order; a setting missing at the end of the file has no entry.
struct ConfigLayout {
  std::vector<ConfigLine> settings;
  std::vector<ConfigLine> bbs;   // the mailbox callsign lines taken
  std::vector<ConfigLine> dirs;  // every further line
};

// Reads the whole file into `cfg` without changing anything on disk; stops
// right after a version other than 9999. With `layout`, notes the line each
// value came from.
ConfigResult load_config(const std::string& path, Config& cfg, ConfigLayout* layout = nullptr);
// As load_config, then creates `MoveDir` as the server does at start-up.
ConfigResult read_config(const std::string& path, Config& cfg);
// The same reading from an open file, touching nothing else: no directory is
// made. Trust: the operator's file, but cut short, over-long lines, binary
// bytes and absurd numbers must still read without harm.
ConfigResult parse_config(plat::File& f, Config& cfg, ConfigLayout* layout = nullptr);

// The configuration file's name for a program at `exe_path`: the extension of
// the file name replaced by "cfg" (or ".cfg" added when it has none).
std::string config_path_for(const std::string& exe_path);
