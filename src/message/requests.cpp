#include "message/requests.h"

void serve_requests(Run&) {}
