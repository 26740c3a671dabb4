// The zeb-7 program: finds where it lies and runs.
#include "config/startup.h"
#include "zeb7_main.h"

int main(int argc, char** argv) {
  return zeb7_main(argc, argv, own_program_path(argc > 0 ? argv[0] : nullptr));
}
