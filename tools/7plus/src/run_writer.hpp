#pragma once
// Collects decoded lines that follow each other into one write; lines come
// mostly in order, so this turns 62-byte writes into large ones.
#include <cstdint>
#include <string>
#include <unistd.h>

namespace sevenplus {

class RunWriter {
public:
    explicit RunWriter(int fd) : fd_(fd) {}
    bool put(uint64_t off, const uint8_t* p, size_t n) {
        if (!buf_.empty() && (off != start_ + buf_.size() || buf_.size() >= (1u << 16)))
            if (!flush()) return false;
        if (buf_.empty()) start_ = off;
        buf_.append(reinterpret_cast<const char*>(p), n);
        return true;
    }
    bool flush() {
        size_t done = 0;
        while (done < buf_.size()) {
            ssize_t w = ::pwrite(fd_, buf_.data() + done, buf_.size() - done, static_cast<off_t>(start_ + done));
            if (w <= 0) return false;
            done += static_cast<size_t>(w);
        }
        buf_.clear();
        return true;
    }

private:
    int fd_;
    uint64_t start_ = 0;
    std::string buf_;
};

}  // namespace sevenplus
