// A disk that fails or stops at a chosen call, for the fault loops: the Nth
// call of a kind fails with a chosen errno (once, or from then on), or the
// process ends there as if killed. It says whether it fired.
#pragma once

#include <string>

#include "platform/disk.h"

class FaultyDisk : public plat::RealDisk {
 public:
  enum Kind { kWrite, kSync, kRename, kAny };
  enum Mode { kOnce, kOnward, kStop };
  FaultyDisk(Kind kind, long n, Mode mode, int err) : kind_(kind), n_(n), mode_(mode), err_(err) {}

  bool write(std::FILE* f, std::string_view s) override;
  bool sync(std::FILE* f) override;
  bool sync_data(std::FILE* f) override;
  bool close(std::FILE* f) override;
  bool sync_dir(const std::string& native_dir) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool truncate(const std::string& path, long long size) override;
  long long copy(int in, long long from, long long len, int out, bool kernel) override;

  bool fired() const { return fired_; }
  // Where to note that the fault fired (a file created then), for a parent
  // process to see.
  std::string fired_note;

 private:
  // Counts the call; true when it must fail (errno set). Ends the process
  // when the mode says so.
  bool hit(Kind k);
  Kind kind_;
  long n_;
  Mode mode_;
  int err_;
  long seen_ = 0;
  bool fired_ = false;
};

// In a test build of zeb-7: reads ZEB7_FAULT ("write|sync|rename|any:N:once|
// onward|stop[:errno]") and ZEB7_FAULT_FIRED (a path) and installs the disk.
void install_fault_from_env();
