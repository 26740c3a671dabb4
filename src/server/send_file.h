// Serving one "/REQFIL name [Pnn]" request: the Dirc lookup, text entries,
// and 7PLUS encoding into one message per part.
#pragma once

#include <string>

#include "config/run.h"

// Result codes; only kSentWhole counts towards the monthly quota.
enum SendResult {
  kSentWhole = 0,    // the whole file went (encoded, or a text entry)
  kNotListed = 1,    // no Dirc entry has the name: error reply 1
  kNoDirc = 2,       // the Dirc file cannot be opened: error reply 2
  kBadPart = 3,      // bad part suffix, or no part could be sent: error reply 3
  kFileMissing = 4,  // the entry's file cannot be opened: error reply 4
  kSentPart = 5,     // one part went (or a text entry asked with a part suffix)
};

// Serves the request line `prog` (command word, a space, the rest). On return
// `prog` holds the line in upper case without its line break, as it is logged
// and quoted. Every failure has been answered with an error reply.
int do_send_file(Run& run, std::string& prog);
