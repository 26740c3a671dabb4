/*
 * Wraps RealDisk so a test build can make one chosen call fail or end the process. Each overridden
 * operation first asks hit with its kind, then either fails, often after doing half the work, or
 * passes through to RealDisk. install_fault_from_env reads the fault from ZEB7_FAULT and installs
 * one static instance through plat::set_disk.
 */
#include "faulty_disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool FaultyDisk::hit(Kind k) {
  if (kind_ != kAny && k != kind_) return false;
  ++seen_;
  // Only calls of the chosen kind are counted, unless it is kAny. With n 3, calls 1 and 2 pass and
  // call 3 fails; after that kOnce passes again while kOnward keeps failing, and kStop never
  // returns from call 3.
  if (seen_ < n_ || (seen_ > n_ && mode_ != kOnward)) return false;
  // The note file is created only on the first firing and before a kStop exit, so a parent process
  // can still see it.
  if (!fired_ && !fired_note.empty()) {
    int fd = ::open(fired_note.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
  }
  fired_ = true;
  if (mode_ == kStop) ::_exit(86);  // what is buffered is lost, as with a kill
  errno = err_;
  return true;
}

bool FaultyDisk::write(std::FILE* f, std::string_view s) {
  if (!hit(kWrite)) return RealDisk::write(f, s);
  // A failing write usually gets part of the way: half of it lands.
  int saved = errno;
  // errno is saved first because the real write and the flush may change it.
  RealDisk::write(f, s.substr(0, s.size() / 2));
  std::fflush(f);
  errno = saved;
  return false;
}

bool FaultyDisk::sync(std::FILE* f) {
  if (hit(kSync)) return false;
  return RealDisk::sync(f);
}

bool FaultyDisk::sync_data(std::FILE* f) {
  if (hit(kSync)) return false;
  return RealDisk::sync_data(f);
}

bool FaultyDisk::close(std::FILE* f) {
  // The close writes what is still buffered.
  if (hit(kWrite)) {
    int saved = errno;
    // The file is still really closed, so the handle is released even though failure is reported.
    RealDisk::close(f);
    errno = saved;
    return false;
  }
  return RealDisk::close(f);
}

bool FaultyDisk::sync_dir(const std::string& native_dir) {
  if (hit(kSync)) return false;
  return RealDisk::sync_dir(native_dir);
}

bool FaultyDisk::rename(const std::string& from, const std::string& to) {
  if (hit(kRename)) return false;
  return RealDisk::rename(from, to);
}

bool FaultyDisk::remove(const std::string& path) {
  // A remove counts as a rename-kind call.
  if (hit(kRename)) return false;
  return RealDisk::remove(path);
}

bool FaultyDisk::truncate(const std::string& path, long long size) {
  if (hit(kWrite)) return false;
  return RealDisk::truncate(path, size);
}

long long FaultyDisk::copy(int in, long long from, long long len, int out, bool kernel) {
  // A copy counts as a write, and a failing one gets half of the way.
  const long long half = RealDisk::copy(in, from, len / 2, out, kernel);
  if (half < 0) return -1;
  if (hit(kWrite)) return -1;
  const long long rest = RealDisk::copy(in, from + half, len - half, out, kernel);
  return rest < 0 ? -1 : half + rest;
}

void install_fault_from_env() {
  const char* wanted = std::getenv("ZEB7_FAULT");
  if (!wanted) return;
  char kind[16] = {}, mode[16] = {};
  long n = 0;
  int err = EIO;
  // Kind, N and mode must all parse, and err keeps EIO when absent; an unknown kind becomes kAny
  // and an unknown mode kOnce.
  if (std::sscanf(wanted, "%15[a-z]:%ld:%15[a-z]:%d", kind, &n, mode, &err) < 3) return;
  FaultyDisk::Kind k = !std::strcmp(kind, "write")    ? FaultyDisk::kWrite
                       : !std::strcmp(kind, "sync")   ? FaultyDisk::kSync
                       : !std::strcmp(kind, "rename") ? FaultyDisk::kRename
                                                      : FaultyDisk::kAny;
  FaultyDisk::Mode m = !std::strcmp(mode, "onward") ? FaultyDisk::kOnward
                       : !std::strcmp(mode, "stop") ? FaultyDisk::kStop
                                                    : FaultyDisk::kOnce;
  static FaultyDisk disk(k, n, m, err);
  if (const char* note = std::getenv("ZEB7_FAULT_FIRED")) disk.fired_note = note;
  plat::set_disk(&disk);
}
