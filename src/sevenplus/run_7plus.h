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

// Harnesses that must not start programs (fuzz targets run thousands of runs a
// second, in one process) put our codec here; run_7plus and WorkDir::run_7plus
// then call it with the same words and the name of the file for its console
// output. Empty in zeb-7.
using SevenplusRunner = int (*)(const std::vector<std::string>& args,
                                const std::string& stdout_file);
extern SevenplusRunner run_7plus_in_process;

// The lines of "7presu" in `dir` (at most 80 characters each); empty when it
// cannot be opened. `opened` tells the two apart.
std::vector<std::string> read_7presu(const std::string& dir, bool* opened = nullptr);
