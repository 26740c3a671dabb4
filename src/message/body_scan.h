// The scan of a private message to this station for the commands it carries.
#pragma once

#include <string>

#include "config/run.h"
#include "platform/file.h"

// Scans the title (from run.msg_title) and every further line of `msg`,
// filling the findings in `run`; closes `msg` at the end.
void scan_body(Run& run, plat::File& msg);

// Runs the tests of the scan on one line, as read (at most 80 characters).
void scan_line(Run& run, std::string line);

// The request text stored for a "/REQFIL" line whose command starts at `pos`:
// the command word, one blank, the rest of the line from its next non-blank
// character, without the line break.
std::string request_text(const std::string& line, size_t pos);
