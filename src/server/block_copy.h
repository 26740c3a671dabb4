// Copying the rest of an open file onto another in large blocks.
#pragma once

#include "config/run.h"
#include "platform/file.h"

// The block size for reading and copying large files: BufSize, or the
// platform's large block when that is more.
size_t io_block(const Run& run);

// Copies what is left of `in` onto `out`. Returns the last character copied,
// 0 when nothing was; `ok` turns false when a write fails.
char copy_rest(const Run& run, plat::File& in, plat::File& out, bool& ok);
