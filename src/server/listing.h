// The plain-text replies of the file server: the listing of offered files,
// one text file, and the help text. Each goes to the requester through the
// import file, split into numbered messages when longer than `dir_size`.
#pragma once

#include <string>

#include "config/run.h"

// Answers "/REQDIR": the Dirc file less its directory lines ("&..."). The
// listing is read twice from the Dirc file (once for its size, once to send
// it) rather than kept in a temporary file. A missing Dirc file is answered
// with error reply 2. False when the reply could not be written.
bool do_send_dir(Run& run);

// Sends the text file at `path` (a DOS-style path) to the requester. False,
// with a trace line, when the file or the import file could not be used.
bool do_send_text(Run& run, const std::string& path);

// Answers "/REQINFO" with the help text. False when it could not be written.
bool do_send_how(Run& run);
