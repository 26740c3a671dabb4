// The commands of zeb-7-admin. Each writes its text, or one JSON document
// when the context asks for JSON, into `out` and returns the exit status:
// 0 fine, 1 warnings only, 2 errors or a file that could not be read.
#pragma once

#include <optional>
#include <string>

#include "admin/context.h"

int cmd_check(const Context& c, bool quiet, std::string& out);
int cmd_status(const Context& c, std::string& out);
// The records of `month` ("YYYY-MM"; empty for every record).
int cmd_book(const Context& c, const std::string& month, std::string& out);
int cmd_queue(const Context& c, std::string& out);
int cmd_log(const Context& c, std::optional<plat::DateRec> since, std::string& out);
int cmd_offer(const Context& c, std::string& out);

// The message when the configuration cannot be used at all, and its status;
// 0 when it can.
int config_unusable(const Context& c, std::string& out);
