// Copying the rest of an open file onto another in blocks of BufSize bytes.
#pragma once

#include "config/run.h"
#include "platform/file.h"

// Copies what is left of `in` onto `out`. Returns the last character copied,
// 0 when nothing was; `ok` turns false when a write fails.
char copy_rest(const Run& run, plat::File& in, plat::File& out, bool& ok);
