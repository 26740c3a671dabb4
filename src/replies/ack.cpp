#include "replies/ack.h"

void do_ack(Run&, char) {}
