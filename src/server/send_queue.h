// The delayed send queue "mail.7" and its daily release.
#pragma once

#include "config/run.h"

// The daily release check of UPDATE mode: reads "numb.7" and releases up to
// `Num_per` queued messages into the import file.
void release_check(Run& run);
