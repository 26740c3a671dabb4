// Error reports and correction files received as text attachments.
#pragma once

#include <string>

#include "config/run.h"

// Answers a received 7PLUS error report `file_name` (in the capture
// directory) about a file this station offers: the offered file's name is
// read from `prog` (the report's first line), looked for in the configured
// offer directories, and the correction file 7plus makes from it goes back to
// the sender. `prog` is left holding the offered file's name.
void do_err(Run& run, const std::string& file_name);

// Applies a received correction file `file_name` (in the capture directory)
// to the 7PLUS file of the same base name, tells the operator and files the
// result into MoveDir as `move` says.
void do_cor(Run& run, const std::string& file_name);
