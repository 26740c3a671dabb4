// The calls that change what is on disk. Every write, fsync, rename, cut and
// removal of a station file goes through one Disk, so that tests can make
// any of them fail, or stop the program there, and show that nothing is lost.
// The real one is used unless a test build installs another.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

class Disk {
 public:
  virtual ~Disk() = default;
  // Writes all of `s` to the stream. False, errno set, when it could not:
  // some leading part of `s` may have reached the file or its buffer.
  virtual bool write(std::FILE* f, std::string_view s) = 0;
  // Writes the stream's buffer and has the system put the file on disk.
  // False: the file holds an unknown part of what was written to it.
  virtual bool sync(std::FILE* f) = 0;
  // The same for a file overwritten in place: its data, and its length only
  // when that changed, not its times (fdatasync), so no journal commit is
  // needed. False: as for sync.
  virtual bool sync_data(std::FILE* f) = 0;
  // Closes the stream (it is closed whatever happens). False: buffered
  // data may not have reached the file.
  virtual bool close(std::FILE* f) = 0;
  // Puts the directory's entries on disk, so that a name created, renamed
  // or removed in it survives a power cut. False: that is not certain.
  virtual bool sync_dir(const std::string& native_dir) = 0;
  // Replaces `to` by `from` in one step (native paths). False: both are as
  // they were.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  // False: the file is still there (or never was).
  virtual bool remove(const std::string& path) = 0;
  // Cuts the file to `size` bytes. False: its length is unchanged.
  virtual bool truncate(const std::string& path, long long size) = 0;
  // Opens (creating) `path` and takes an exclusive lock on it, waiting as
  // long as another process holds it. The lock lasts while the returned
  // descriptor is open, and the kernel drops it when the process dies.
  // -1 when the file cannot be opened or locked.
  virtual int lock(const std::string& path) = 0;
  // Copies `len` bytes of the open file `in` from offset `from` onto the
  // open file `out` at its position, by the kernel (copy_file_range, then
  // sendfile) when `kernel` and the file systems allow, else by reading and
  // writing in large blocks. Returns the bytes copied (fewer when `in` is
  // shorter), or -1, errno set, when reading or writing failed: some bytes
  // may then have been written.
  virtual long long copy(int in, long long from, long long len, int out, bool kernel) = 0;
};

// The system's disk: short writes and interrupted calls are resumed.
class RealDisk : public Disk {
 public:
  bool write(std::FILE* f, std::string_view s) override;
  bool sync(std::FILE* f) override;
  bool sync_data(std::FILE* f) override;
  bool close(std::FILE* f) override;
  bool sync_dir(const std::string& native_dir) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& path) override;
  bool truncate(const std::string& path, long long size) override;
  int lock(const std::string& path) override;
  long long copy(int in, long long from, long long len, int out, bool kernel) override;
};

// The disk every file call of this process uses.
Disk& disk();
// Installs `d` for the rest of the process (test builds only); nullptr puts
// the real disk back.
void set_disk(Disk* d);

}  // namespace plat
