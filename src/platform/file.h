// An open file in one of the C modes ("rt", "at", "wt", "rb", "wb", "r+b",
// "ab"). Text mode turns CR LF into LF when reading, so host files with DOS
// line ends read the same as ours; offsets are bytes as stored. The file is
// closed when the object goes away.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class File {
 public:
  File() = default;
  File(const std::string& path, const char* mode) { open(path, mode); }
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept
      : f_(o.f_),
        text_(o.text_),
        writing_(o.writing_),
        best_effort_(o.best_effort_),
        buf_(std::move(o.buf_)),
        buf_size_(o.buf_size_) {
    o.f_ = nullptr;
    o.buf_size_ = 0;
  }
  File& operator=(File&& o) noexcept;

  // Opens `path` (a DOS-style path, see plat::native). False when it cannot.
  bool open(const std::string& path, const char* mode);
  bool is_open() const { return f_ != nullptr; }
  explicit operator bool() const { return is_open(); }
  // Closes; false when buffered data could not be written.
  bool close();

  // Reads one line the way fgets does with a buffer of limit+1 bytes: up to
  // and including the line break, or `limit` characters, whichever comes
  // first. NUL bytes are kept. False at end of file with nothing read.
  bool read_line(std::string& out, size_t limit = 80);
  // Reads up to `n` bytes (text mode: CR LF read as LF).
  size_t read(char* buf, size_t n);
  // Reads up to `n` bytes as stored from offset `at`, leaving the position
  // and the C library's buffer alone (what it holds to write is written
  // first): a few bytes here and there cost no block read each.
  size_t read_at(long long at, char* buf, size_t n);
  bool write(std::string_view s);
  // Hands buffered data to the operating system.
  bool flush();
  long tell();
  bool seek(long offset, int whence = SEEK_SET);
  // Flushes the C buffers and the operating system's to disk.
  bool sync();
  // The same for a file overwritten in place (see Disk::sync_data).
  bool sync_data();
  bool error() const;
  FILE* raw() { return f_; }
  // The descriptor, for block reads and kernel copies (see copy_range).
  int fd() const { return f_ ? fileno(f_) : -1; }
  // After the descriptor was used directly: the C library takes up the
  // position the operating system has for it.
  bool resync();

  // Marks a file whose writes may fail without harm to the station (the
  // trace, the request log): its failures are not counted below.
  void set_best_effort() { best_effort_ = true; }
  // How many writes, syncs and closes of files being written have failed in
  // this process. A run whose count grew has not written everything it
  // meant to, and publishes nothing.
  static unsigned long failures();
  // Counts a failure of a write made on this file's descriptor outside the
  // calls above (a kernel copy); returns `ok`.
  bool note(bool ok) { return !failed(ok); }

 private:
  int getc_text();
  bool failed(bool ok);
  FILE* f_ = nullptr;
  bool text_ = false;
  bool writing_ = false;
  bool best_effort_ = false;
  std::unique_ptr<char[]> buf_;  // the C library's buffer, until close
  size_t buf_size_ = 0;
};

}  // namespace plat
