// Capturing the first attachment of a message and handing it on.
#pragma once

#include "config/run.h"
#include "platform/file.h"

// Looks for the first attachment marker from the current position of `msg`,
// saves the attachment into the capture directory and dispatches it.
void capture_attachment(Run& run, plat::File& msg);
