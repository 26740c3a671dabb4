#include "platform/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/disk.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

namespace plat {

namespace {
unsigned long failure_count = 0;
}  // namespace

unsigned long File::failures() { return failure_count; }

bool File::failed(bool ok) {
  if (!ok && !best_effort_) ++failure_count;
  return !ok;
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    f_ = o.f_;
    text_ = o.text_;
    writing_ = o.writing_;
    best_effort_ = o.best_effort_;
    buf_ = std::move(o.buf_);
    buf_size_ = o.buf_size_;
    o.f_ = nullptr;
    o.buf_size_ = 0;
  }
  return *this;
}

bool File::open(const std::string& path, const char* mode) {
  close();
  // The C library on Linux knows no text mode; we do the translation
  // ourselves and pass only the modes it understands.
  std::string m;
  text_ = false;
  writing_ = false;
  best_effort_ = false;
  for (const char* p = mode; *p; ++p) {
    if (*p == 't')
      text_ = true;
    else if (*p != 'b')
      m += *p;
    if (*p == 'w' || *p == 'a' || *p == '+') writing_ = true;
  }
  if (!std::strchr(mode, 'b')) text_ = true;
  f_ = std::fopen(native(path).c_str(), m.c_str());
  // Linux lets a directory be opened for reading, and every read of it then
  // fails as if the file were empty. A directory is no file: a message path
  // naming one must get the usage banner, not be taken for an empty message.
  struct stat st;
  const bool stated = f_ && ::fstat(fileno(f_), &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    std::fclose(f_);
    f_ = nullptr;
    errno = EISDIR;
  }
  // Large blocks: a file of many megabytes goes in a few hundred system
  // calls instead of one per 4 KB. The C library takes the size only with a
  // buffer of ours. A small file only read is taken in one call all the
  // same with a buffer a little larger than itself: most station files are
  // a few lines, and a run opens many of them.
  if (f_) {
    size_t want = kBlock;
    if (!writing_ && stated && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(kBlock))
      want = std::max<size_t>(static_cast<size_t>(st.st_size) + 1, kSmallBlock);
    if (buf_size_ < want) {
      buf_ = std::make_unique_for_overwrite<char[]>(want);  // not zeroed: stdio fills it
      buf_size_ = want;
    }
    std::setvbuf(f_, buf_.get(), _IOFBF, buf_size_);
  }
  return f_ != nullptr;
}

bool File::close() {
  if (!f_) return true;
  // Only a file being written has anything to lose at its close.
  bool ok = writing_ ? !failed(disk().close(f_)) : std::fclose(f_) == 0;
  f_ = nullptr;
  return ok;
}

// One File is used by one thread, so the C library's locking per character
// is not needed.
int File::getc_text() {
  int c = getc_unlocked(f_);
  if (c == '\r' && text_) {
    int n = getc_unlocked(f_);
    if (n == '\n') return '\n';
    if (n != EOF) std::ungetc(n, f_);
  }
  return c;
}

bool File::read_line(std::string& out, size_t limit) {
  out.clear();
  if (!f_) return false;
  // Gathered on the stack and appended in pieces: a string grown a
  // character at a time costs more than the reading.
  char piece[256];
  size_t n = 0;
  while (out.size() + n < limit) {
    int c = getc_text();
    if (c == EOF) break;
    piece[n++] = static_cast<char>(c);
    if (n == sizeof piece) {
      out.append(piece, n);
      n = 0;
    }
    if (c == '\n') break;
  }
  out.append(piece, n);
  return !out.empty();
}

size_t File::read(char* buf, size_t n) {
  if (!f_) return 0;
  if (!text_) return std::fread(buf, 1, n, f_);
  // A block at a time, each CR LF then folded in place; a CR at the end of
  // the block looks at the next byte to know whether it pairs.
  size_t got = 0;
  while (got < n) {
    size_t in = std::fread(buf + got, 1, n - got, f_);
    if (in == 0) break;
    char* w = buf + got;
    const char* end = buf + got + in;
    for (const char* r = w; r < end;) {
      const char* cr = static_cast<const char*>(std::memchr(r, '\r', static_cast<size_t>(end - r)));
      const char* stop = cr ? cr : end;
      if (w != r) std::memmove(w, r, static_cast<size_t>(stop - r));
      w += stop - r;
      r = stop;
      if (!cr) break;
      if (cr + 1 < end) {
        if (cr[1] == '\n') ++r;  // the CR goes, the LF is copied next
        else *w++ = *r++;
      } else {
        int next = getc_unlocked(f_);
        if (next == '\n') {
          *w++ = '\n';
        } else {
          *w++ = '\r';
          if (next != EOF) std::ungetc(next, f_);
        }
        r = end;
      }
    }
    got = static_cast<size_t>(w - buf);
  }
  return got;
}

size_t File::read_at(long long at, char* buf, size_t n) {
  if (!f_ || (writing_ && std::fflush(f_) != 0)) return 0;
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fileno(f_), buf + got, n - got, static_cast<off_t>(at) + got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool File::write(std::string_view s) {
  if (!f_) return false;
  if (s.empty()) return true;
  return !failed(disk().write(f_, s));
}

bool File::flush() {
  if (!f_) return false;
  bool ok = std::fflush(f_) == 0;
  return writing_ ? !failed(ok) : ok;
}

bool File::resync() {
  if (!f_ || std::fflush(f_) != 0) return false;
  off_t at = ::lseek(fileno(f_), 0, SEEK_CUR);
  return at >= 0 && std::fseek(f_, static_cast<long>(at), SEEK_SET) == 0;
}

long File::tell() { return f_ ? std::ftell(f_) : -1; }

bool File::seek(long offset, int whence) {
  return f_ && std::fseek(f_, offset, whence) == 0;
}

bool File::sync() {
  if (!f_) return false;
  return !failed(disk().sync(f_));
}

bool File::sync_data() {
  if (!f_) return false;
  return !failed(disk().sync_data(f_));
}

bool File::error() const { return f_ && std::ferror(f_); }

}  // namespace plat
