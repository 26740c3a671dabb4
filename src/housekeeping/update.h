// Clean-up of the host's message store, run in UPDATE mode.
#pragma once

#include "config/run.h"

void update(Run& run);
