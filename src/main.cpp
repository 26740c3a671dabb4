// The zeb-7 program: finds where it lies and runs.
#include "config/startup.h"
#include "zeb7_main.h"

#ifdef ZEB7_FAULT_BUILD
#include "faulty_disk.h"
#endif

int main(int argc, char** argv) {
#ifdef ZEB7_FAULT_BUILD
  install_fault_from_env();
#endif
  return zeb7_main(argc, argv, own_program_path(argc > 0 ? argv[0] : nullptr));
}
