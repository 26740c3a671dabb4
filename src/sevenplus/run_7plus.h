// Running the station's 7plus program, kept in the host directory.
#pragma once

#include <string>
#include <vector>

#include "config/run.h"

// Runs "%s\7plus.exe" (or "%s\7plus") from `zeb` with `args`, each passed as
// one word and never through a shell, in the current directory. Its console
// output lands in "7presu" there. Arguments that are DOS-style paths should be
// given through plat::native() so that any 7plus build finds them.
int run_7plus(const Run& run, const std::vector<std::string>& args);

// The lines of "7presu" in `dir` (at most 80 characters each); empty when it
// cannot be opened. `opened` tells the two apart.
std::vector<std::string> read_7presu(const std::string& dir, bool* opened = nullptr);
