// The delayed send queue "mail.7" with its counter "numb.7": parts of
// requested files wait there when `Num_per` is set, and UPDATE runs release
// at most `Num_per` of them a day into the import file.
#pragma once

#include "config/run.h"

// The daily release check of UPDATE mode: reads "numb.7" and releases up to
// `Num_per` queued messages into the import file.
void release_check(Run& run);

// Moves queued messages into "mail.in" while fewer than `Num_per` - `cnt`
// went today, keeps the rest in "mail.7" and writes the counter: today,
// `cnt` + released, `Num` - released.
void send_it(Run& run, int cnt, int Num);

// Adds `parts` newly queued messages to the waiting number of "numb.7",
// creating it dated today when missing. False, with a trace line, when the
// counter could not be written.
bool count_queued(Run& run, int parts);
