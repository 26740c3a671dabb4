// The scan of a private message to this station for the commands it carries.
#pragma once

#include "config/run.h"
#include "platform/file.h"

// Scans the title (from run.msg_title) and every further line of `msg`,
// filling the findings in `run`; closes `msg` at the end.
void scan_body(Run& run, plat::File& msg);
