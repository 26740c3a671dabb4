// The server's fixed error replies, to the requester and/or the operator.
#pragma once

#include <string>

#include "config/run.h"

// Appends the reply (or replies) for `code` 1 to 6 to the import file.
// `prog` is the request line for codes 1, 3 and 4; the others ignore it.
void do_error(Run& run, int code, const std::string& prog = std::string());
