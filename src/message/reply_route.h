// Completing the reply address and answering "/ack" and "/qsl".
#pragma once

#include "config/run.h"
#include "platform/file.h"

// Completes run.Senders_callsign, sends an acknowledgement when one was asked
// for, then opens the message file again in `msg` past its first line.
void resolve_route(Run& run, plat::File& msg);
