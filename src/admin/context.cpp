/*
 * Builds the Context every command starts from, and holds the date helpers the commands share.
 * load_context sets the path, clock and today's date first, then reads the configuration, keeping
 * load_config's result code and layout in the Context. A failed read still returns a full Context,
 * and callers decide from c.result. The date functions convert between DateRec and a count of days
 * from 1970-01-01, so other code can order dates and take ranges with plain integers.
 */
#include "admin/context.h"

#include <cstdio>

Context load_context(const std::string& cfg_path, std::time_t now) {
  Context c;
  c.cfg_path = cfg_path;
  c.now = now;
  c.today = plat::date_of(now);
  c.result = load_config(cfg_path, c.cfg, &c.layout);
  return c;
}

std::string default_config_path(const std::string& own_path) {
  size_t slash = own_path.find_last_of('/');
  // The trailing slash is kept, so "/opt/bin/zeb-7-admin" gives "/opt/bin/zeb-7"; a bare program
  // name gives just "zeb-7", in the current directory.
  std::string dir = slash == std::string::npos ? std::string() : own_path.substr(0, slash + 1);
  return config_path_for(dir + "zeb-7");
}

std::string iso_date(const plat::DateRec& d) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.da_year, d.da_mon, d.da_day);
  return b;
}

std::string iso_month(const plat::DateRec& d) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d", d.da_year, d.da_mon);
  return b;
}

bool parse_iso_date(const std::string& s, plat::DateRec& d) {
  int y, m, day;
  char tail;
  // The %c catches trailing text: a clean match fills three fields, and any tail makes four. The
  // length of 10 rejects short forms such as a one-digit month.
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3)
    return false;
  // Only the ranges are checked, month 1..12 and day 1..31, not the length of the month.
  if (m < 1 || m > 12 || day < 1 || day > 31) return false;
  d.da_year = static_cast<int16_t>(y);
  d.da_mon = static_cast<uint8_t>(m);
  d.da_day = static_cast<uint8_t>(day);
  return true;
}

// Howard Hinnant's days-from-civil.
long days_from_epoch(const plat::DateRec& d) {
  long y = d.da_year;
  unsigned m = d.da_mon, dd = d.da_day;
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the end of the year.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1: month 3 gives 0, and month 1 gives (153*10+2)/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080; 4*146097+135080 = 719468,
  // and subtracting the offset gives 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}

plat::DateRec date_from_days(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so 10 and 11 are January and February; that is why the year is
  // raised by one just below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  plat::DateRec r;
  r.da_year = static_cast<int16_t>(y + (m <= 2));
  r.da_mon = static_cast<uint8_t>(m);
  r.da_day = static_cast<uint8_t>(d);
  return r;
}
