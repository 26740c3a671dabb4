// Completing the reply address and answering "/ack" and "/qsl".
#pragma once

#include <string>

#include "config/run.h"
#include "platform/file.h"

// Completes run.Senders_callsign, sends an acknowledgement when one was asked
// for, then opens the message file again in `msg` past its first line.
void resolve_route(Run& run, plat::File& msg);

// The route word of an "R:" line: after its first "@" and the colons and
// blanks that follow, up to the next blank or the end of the line.
std::string route_word(const std::string& rline);
