#include "housekeeping/update.h"

void update(Run&) {}
