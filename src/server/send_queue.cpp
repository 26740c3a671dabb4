#include "server/send_queue.h"

void release_check(Run&) {}
