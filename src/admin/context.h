// What every zeb-7-admin command starts from: the configuration as zeb-7
// reads it, where each value came from, and today's date.
#pragma once

#include <ctime>
#include <string>

#include "config/config.h"
#include "platform/platform.h"

struct Context {
  std::string cfg_path;
  ConfigResult result = ConfigResult::CannotOpen;
  Config cfg;
  ConfigLayout layout;
  plat::DateRec today;
  std::time_t now = 0;
  bool json = false;

  // "%s\%s" in the host directory and the capture directory, as zeb-7 builds them.
  std::string in_zeb(const std::string& name) const { return cfg.zeb + "\\" + name; }
  std::string in_capture(const std::string& name) const { return cfg.zeb_capture + "\\" + name; }
};

// Reads the configuration at `cfg_path` (read only: nothing is created).
Context load_context(const std::string& cfg_path, std::time_t now);

// The configuration zeb-7 beside the program at `own_path` reads.
std::string default_config_path(const std::string& own_path);

// "YYYY-MM-DD" and "YYYY-MM".
std::string iso_date(const plat::DateRec& d);
std::string iso_month(const plat::DateRec& d);
// Parses "YYYY-MM-DD"; false when it is not a date.
bool parse_iso_date(const std::string& s, plat::DateRec& d);
// Days from 1970-01-01 to `d` (proleptic Gregorian), for ordering and ranges.
long days_from_epoch(const plat::DateRec& d);
plat::DateRec date_from_days(long days);
