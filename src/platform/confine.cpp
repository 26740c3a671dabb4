#include "platform/confine.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plat {

namespace {

// Every kind of change to the file system that Landlock can refuse, limited
// to what the kernel's ABI version knows (asking for more is an error).
uint64_t write_accesses(int abi) {
  uint64_t a = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
               LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
               LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
               LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
               LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
  if (abi >= 2) a |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
  if (abi >= 3) a |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
  (void)abi;
  return a;
}

bool allow_below(int ruleset, const char* path, uint64_t access) {
  int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = access;
  rule.parent_fd = fd;
  long r = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  ::close(fd);
  return r == 0;
}

}  // namespace

int landlock_abi() {
  long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return v > 0 ? static_cast<int>(v) : 0;
}

Confine confine_writes_to(const std::string& dir) {
  int abi = landlock_abi();
  if (abi <= 0) return Confine::Unavailable;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = write_accesses(abi);
  long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (ruleset < 0) return Confine::Failed;
  int rs = static_cast<int>(ruleset);
  bool ok = allow_below(rs, dir.c_str(), attr.handled_access_fs);
  // Writing to /dev/null or a terminal is no harm; a missing /dev is none either.
  allow_below(rs, "/dev", LANDLOCK_ACCESS_FS_WRITE_FILE);
  ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  ok = ok && ::syscall(SYS_landlock_restrict_self, rs, 0) == 0;
  ::close(rs);
  return ok ? Confine::Done : Confine::Failed;
}

}  // namespace plat
