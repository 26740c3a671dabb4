// Confining what a child program may write, with the kernel's Landlock.
// Internal to the platform layer: the rest of the server asks for
// run_program_confined() instead.
#pragma once

#include <string>

namespace plat {

// The Landlock ABI version the kernel offers; 0 when it offers none.
int landlock_abi();

enum class Confine {
  Done,         // from now on this process writes only below the directory
  Unavailable,  // the kernel has no Landlock: nothing was changed
  Failed,       // Landlock is there but refused: the caller must not go on
};
// Restricts the calling process (and what it executes) to creating, writing,
// renaming and removing files below `dir`, and writing to devices under /dev.
// Meant for a child between fork and exec.
Confine confine_writes_to(const std::string& dir);

}  // namespace plat
