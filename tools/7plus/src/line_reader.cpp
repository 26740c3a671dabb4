#include "line_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sevenplus {

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::open(const std::string& path, uint64_t max_bytes) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_bytes) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // A small file still comes in one read, without clearing a whole block
    // for it: parts and reports are a few KB, and a run reads many.
    chunk_ = static_cast<size_t>(std::clamp<off_t>(st.st_size + 1, 4096, kChunk));
    return true;
}

bool LineReader::fill() {
    if (eof_) return false;
    buf_.erase(0, pos_);
    pos_ = 0;
    size_t old = buf_.size();
    buf_.resize(old + chunk_);
    ssize_t r;
    do {
        r = ::read(fd_, buf_.data() + old, chunk_);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
        buf_.resize(old);
        eof_ = true;
        return false;
    }
    buf_.resize(old + static_cast<size_t>(r));
    return true;
}

bool LineReader::next(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    for (;;) {
        if (pos_ >= buf_.size() && !fill()) {
            if (line.empty() && !overlong) return false;
            ++count_;
            return true;
        }
        // A CR that ended the previous line swallows the LF of a CR LF pair.
        if (pending_cr_) {
            pending_cr_ = false;
            if (buf_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* start = buf_.data() + pos_;
        // The end of the line: the first LF, or a CR before it. The search
        // goes at most a few hundred bytes ahead, so that a file of CR-ended
        // lines is not searched to its end for an LF on every line.
        const size_t avail = std::min(buf_.size() - pos_, size_t{512});
        const void* lf = std::memchr(start, '\n', avail);
        size_t i = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : avail;
        if (const void* cr = std::memchr(start, '\r', i)) i = static_cast<size_t>(static_cast<const char*>(cr) - start);
        size_t take = std::min(i, max_ > line.size() ? max_ - line.size() : 0);
        line.append(start, take);
        if (take < i) overlong = true;
        pos_ += i;
        if (i < avail) {
            pending_cr_ = start[i] == '\r';
            ++pos_;
            ++count_;
            return true;
        }
    }
}

}  // namespace sevenplus
