#include "server/text_reader.h"

#include <algorithm>
#include <string_view>

TextReader::TextReader(plat::File& f, size_t block) : f_(f), buf_(std::max<size_t>(block, 1)) {
  long at = f_.tell();
  offset_ = at > 0 ? at : 0;
}

int TextReader::get_raw() {
  if (pos_ == len_) {
    len_ = f_.read(buf_.data(), buf_.size());
    pos_ = 0;
    if (len_ == 0) {
      eof_ = true;
      return EOF;
    }
  }
  ++offset_;
  return static_cast<unsigned char>(buf_[pos_++]);
}

int TextReader::get_text() {
  int c = get_raw();
  if (c == '\r') {
    int n = get_raw();
    if (n == '\n') return '\n';
    if (n != EOF) {
      // Still in the buffer: the byte just read is given back.
      --pos_;
      --offset_;
    }
  }
  return c;
}

bool TextReader::read_line(std::string& out, size_t limit) {
  out.clear();
  while (out.size() < limit) {
    if (pos_ == len_) {
      len_ = f_.read(buf_.data(), buf_.size());
      pos_ = 0;
      if (len_ == 0) {
        eof_ = true;
        break;
      }
    }
    // Plain characters are taken a run at a time; a CR goes the slow way.
    const char* start = buf_.data() + pos_;
    size_t span = std::min(len_ - pos_, limit - out.size());
    const char* stop = start;
    const char* end = start + span;
    while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
    size_t n = static_cast<size_t>(stop - start);
    out.append(start, n);
    pos_ += n;
    offset_ += static_cast<long long>(n);
    if (stop == end) continue;
    int c = *stop == '\n' ? get_raw() : get_text();
    out.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !out.empty();
}

bool TextReader::copy_rest(plat::File& out) {
  bool ok = true;
  while (true) {
    if (pos_ < len_) {
      ok = out.write(std::string_view(buf_.data() + pos_, len_ - pos_)) && ok;
      offset_ += static_cast<long long>(len_ - pos_);
      pos_ = len_;
    }
    len_ = f_.read(buf_.data(), buf_.size());
    pos_ = 0;
    if (len_ == 0) break;
  }
  eof_ = true;
  return ok;
}
