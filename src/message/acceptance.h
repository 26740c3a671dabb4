// Reading the header and title of the stored message and deciding whether the
// server deals with it at all.
#pragma once

#include <cstddef>
#include <string>

#include "config/run.h"
#include "platform/file.h"

enum class Accept { Go, Drop };

// Loads the ignore list, reads header and title into `run`, opens the trace.
// Drop (with the trace lines of the path taken) for a sysop message, a
// private message from an ignored callsign, an undelivered-mail notice, or a
// file without a usable header.
Accept accept_message(Run& run, plat::File& msg);

// Helpers for the lines of a message, shared by the analysis steps.
//
// A line as the analysis sees it: up to its first NUL byte, since a NUL in
// a message ends the text for every comparison made on it.
std::string c_line(const std::string& s);
// ASCII upper case, whatever the locale.
void upper_in_place(std::string& s);
// True when `a` and `b` agree without regard to case over their first `n`
// characters; a text that ends before `n` agrees only with one that ends at
// the same place.
bool same_nocase(const std::string& a, const std::string& b, size_t n);
// Removes one line break from the end of `s`, if it has one.
void drop_line_break(std::string& s);
