// zeb-7-admin check: the configuration as zeb-7 reads it, setting by
// setting, and everything about the station that would make zeb-7 go wrong.
#pragma once

#include <string>
#include <vector>

#include "admin/context.h"

enum class Severity { Warning, Error };

struct Problem {
  Severity severity = Severity::Error;
  int position = 0;      // the setting's place (1 to 20), 0 for none
  std::string setting;   // its name, empty for none
  int line = 0;          // the file line, 0 for none
  std::string text;      // what is wrong and what to do
};

// One setting as zeb-7 will use it.
struct SettingRow {
  int position = 0;
  std::string name;
  int line = 0;          // 0: missing, read as 0 or empty
  std::string label;     // the text before "=", trimmed
  std::string value;     // the value zeb-7 uses
};

// The settings in file order: 1 to 18, then one row per mailbox callsign
// (19) and per directory line (20).
std::vector<SettingRow> setting_rows(const Context& c);

// Every problem found, in the order of the settings.
std::vector<Problem> check_station(const Context& c);

// 0 when there is nothing, 1 for warnings only, 2 with an error.
int exit_status(const std::vector<Problem>& problems);

// "error: setting 5 zeb (line 8): ..." as printed.
std::string problem_line(const Problem& p);
