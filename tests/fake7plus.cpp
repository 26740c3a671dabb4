// Test-only stand-in for the station's 7plus program. It appends its
// arguments, one per line after a line "--", to $FAKE7PLUS_ARGS (or to the
// descriptor $FAKE7PLUS_ARGS_FD that the test left open: zeb-7 lets 7plus
// write only in its own work directory), and when
// $FAKE7PLUS_SCRIPT names a shell script, runs it with the same arguments in
// the current directory (its output becomes our output, so it lands in 7presu).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (const char* fd = std::getenv("FAKE7PLUS_ARGS_FD")) {
    std::string text = "--\n";
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
    if (::write(std::atoi(fd), text.data(), text.size()) < 0) return 126;
  } else if (const char* log = std::getenv("FAKE7PLUS_ARGS")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fputs("--\n", f);
      for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
      std::fclose(f);
    }
  }
  if (const char* script = std::getenv("FAKE7PLUS_SCRIPT")) {
    std::vector<char*> args;
    args.push_back(const_cast<char*>("/bin/sh"));
    args.push_back(const_cast<char*>(script));
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(nullptr);
    ::execv("/bin/sh", args.data());
    return 127;
  }
  return 0;
}
