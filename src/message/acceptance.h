// Reading the header and title of the stored message and deciding whether the
// server deals with it at all.
#pragma once

#include "config/run.h"
#include "platform/file.h"

enum class Accept { Go, Drop };

// Loads the ignore list, reads header and title into `run`, opens the trace.
// Drop (with the trace lines of the path taken) for a sysop message, a
// private message from an ignored callsign, an undelivered-mail notice, or a
// file without a usable header.
Accept accept_message(Run& run, plat::File& msg);
