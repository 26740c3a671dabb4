// Acknowledgement messages: ACK, QSL and 7+ACK.
#pragma once

#include "config/run.h"

// Appends one acknowledgement of `kind` ('a' ACK, 'q' QSL, '7' 7+ACK) to the
// import file, addressed to the reply address.
void do_ack(Run& run, char kind);
