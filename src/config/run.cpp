#include "config/run.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void Run::open_trace() {
  if (!cfg.debug || dbg.is_open()) return;
  // A trace that cannot be opened is not an error: the run goes on without.
  if (dbg.open(in_zeb("zeb-7.dbg"), "at")) dbg.set_best_effort();
}

void Run::trace(const char* fmt, ...) {
  if (!cfg.debug || !dbg.is_open()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(dbg.raw(), fmt, ap);
  va_end(ap);
}

void Run::trace_raw(const std::string& s) {
  if (!cfg.debug || !dbg.is_open()) return;
  dbg.write(s);
}
