// Clean-up of the host's message store, run in UPDATE mode: received
// messages whose attachment was saved are marked in their section list (or
// deleted under AutoKill), and messages this server generated itself are
// deleted under Zeb_kill.
#pragma once

#include <string>

#include "config/run.h"

// Scans the host's private list, then works through the work list
// "numb.dat" in file order and deletes it.
void update(Run& run);

// The scan: every private message flagged "F" above the resume number in
// "Numb.las" whose title is one of our own goes into the work list as a kind
// "A" entry; the resume number moves on.
void do_update1(Run& run);

// One work-list entry: `section` is a stored message's path (section
// directory, separator, message number), `type` the entry's kind ('7' for a
// message whose attachment was saved, 'A' for one we generated). Marks the
// message's line in its section list and deletes the message file as the
// AutoKill and Zeb_kill switches say.
void do_update(Run& run, std::string section, char type);
