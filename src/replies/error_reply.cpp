/*
 * Gives do_error a body that does nothing with its arguments.
 */
#include "replies/error_reply.h"

void do_error(Run&, int, const std::string&) {}
