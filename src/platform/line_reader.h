// Reading a file, or any stream of bytes, line by line in large blocks.
//
// Listings, the send queue and the request book run to many megabytes; going
// through them a byte at a time, or 4 KB at a time, made the server ten times
// slower than copying the file. This reader asks for a block at a time and
// finds line ends with memchr, handing out each line as a view into its block.
//
// It reads exactly as plat::File::read_line does in text mode: pieces of at
// most `limit` characters (fgets with a buffer of limit+1 bytes), NUL bytes
// kept, CR LF read as LF, a lone CR kept, and the end met by the same read
// that the C library would meet it with. Offsets are bytes as stored.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// The block size for large reads and copies: big enough that a file of many
// megabytes costs a few hundred system calls, small enough for any run.
constexpr size_t kBlock = 64 * 1024;
// The least a buffer sized to a small file gets: one page.
constexpr size_t kSmallBlock = 4 * 1024;

class LineReader {
 public:
  // Fills `buf` with up to `n` bytes of the stream; 0 only at its end.
  using Source = std::function<size_t(char* buf, size_t n)>;

  // Reads the descriptor from byte `start` on with pread, so that the
  // descriptor's own position (and any stdio buffer over it) is left alone.
  LineReader(int fd, long long start, size_t block = kBlock);
  // Reads whatever `source` gives; offsets count from 0.
  explicit LineReader(Source source, size_t block = kBlock);

  // The next piece of a line, valid until the next call. False at the end of
  // the stream with nothing read.
  bool next(std::string_view& line, size_t limit = 80);
  // The same, copied into `out`.
  bool read_line(std::string& out, size_t limit = 80);

  // Offset in the stream as stored just behind what was handed out.
  long long tell() const { return offset_; }
  // True once a read ran into the end of the stream (the C library's feof).
  bool eof() const { return eof_; }
  // How many CR LF pairs were handed out as LF so far.
  long long folded() const { return folded_; }
  // Calls `f` before the block is refilled, that is before any view handed
  // out is moved or overwritten; a caller that holds on to views (to write
  // lines that follow each other in one go) lets go of them there.
  void on_refill(std::function<void()> f) { on_refill_ = std::move(f); }
  // Takes the rest of the stream as read elsewhere (copied as it is), up to
  // offset `at`: the next read meets the end.
  void finish(long long at);

 private:
  bool fill(size_t want);
  void grow(size_t cap);
  Source source_;
  std::function<void()> on_refill_;
  size_t block_;
  std::unique_ptr<char[]> buf_;
  size_t cap_ = 0, pos_ = 0, len_ = 0;
  long long offset_ = 0;
  long long folded_ = 0;
  bool end_ = false;  // the source has nothing more
  bool eof_ = false;
};

}  // namespace plat
