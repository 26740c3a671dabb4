#include "message/body_scan.h"

void scan_body(Run&, plat::File& msg) { msg.close(); }
