// One whole run of zeb-7, as the host starts it.
#pragma once

#include <string>

// Runs zeb-7 with the host's command line; `program_path` is where the
// program lies, so its configuration is read from beside it. Returns the exit
// status. Trust: the arguments come from the host; the message file they name
// comes from the air.
int zeb7_main(int argc, char** argv, const std::string& program_path);
