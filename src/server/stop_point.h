// Named points between the steps of a file replacement (the request book, the
// send queue). A test sets `stop_point` to stop the program at one of them and
// then shows that nothing was lost; in normal runs it stays empty.
#pragma once

extern void (*stop_point)(const char* where);

// Calls the hook when one is set.
inline void at_stop_point(const char* where) {
  if (stop_point) stop_point(where);
}
