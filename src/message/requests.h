// Serving the listing, help and file requests of a message, with the request
// log and the monthly request book.
#pragma once

#include "config/run.h"

void serve_requests(Run& run);
