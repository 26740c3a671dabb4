// Decoding a received 7PLUS part and filing the finished file.
#pragma once

#include <cstdint>

#include "config/run.h"

// Has 7plus decode the file that the part named in `prog` (just saved in the
// capture directory) belongs to. Sends the sender 7plus's error report when
// the message is addressed to this station (`User` 0) or is a bulletin
// (`type` 'b'); tells the operator about a finished file and files it into
// MoveDir as `move` says. Returns 1 when the file is complete, with its name
// in `prog`, else 0. The current directory is the same on return.
int do_7(Run& run, char type, uint8_t User);
