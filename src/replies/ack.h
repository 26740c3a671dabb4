// Acknowledgement messages: ACK, QSL and 7+ACK.
#pragma once

#include <ctime>
#include <string>

#include "config/run.h"

// Appends one acknowledgement of `kind` ('a' ACK, 'q' QSL, '7' 7+ACK) to the
// import file, addressed to the reply address, stamped with the current time.
void do_ack(Run& run, char kind);
// The same, stamped with `now` instead of the clock.
void do_ack(Run& run, char kind, std::time_t now);

// The time line of an acknowledgement of `kind` for the UTC time `utc`, with
// English day and month names whatever the machine's locale.
std::string ack_time_line(char kind, const std::tm& utc);
