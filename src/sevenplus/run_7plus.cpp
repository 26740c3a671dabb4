/*
 * Starts the station's 7plus, or the in-process codec a harness installed, with console output
 * going to "7presu", and reads that file back line by line.
 */
#include "sevenplus/run_7plus.h"

#include "platform/platform.h"

SevenplusRunner run_7plus_in_process = nullptr;

int run_7plus(const Run& run, const std::vector<std::string>& args) {
  if (run_7plus_in_process) return run_7plus_in_process(args, "7presu");
  // "7plus.exe" finds a program named "7plus" too.
  std::string prog = plat::program_path(run.in_zeb("7plus.exe"));
  return plat::run_program(prog, args, "7presu");
}

std::vector<std::string> read_7presu(const std::string& dir, bool* opened) {
  std::vector<std::string> lines;
  plat::File f;
  // With no directory, "7presu" is looked for in the current directory, where both runners write
  // it.
  bool ok = f.open(dir.empty() ? std::string("7presu") : dir + "\\7presu", "rt");
  if (opened) *opened = ok;
  std::string line;
  while (ok && f.read_line(line, 80)) lines.push_back(line);
  return lines;
}
