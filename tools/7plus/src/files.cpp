#include "files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos_name.hpp"

namespace sevenplus {

std::string normalize_path(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::pair<std::string, std::string> split_path(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {"", p};
    return {p.substr(0, slash + 1), p.substr(slash + 1)};
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> file_size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::time_t> file_mtime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtime;
}

bool set_mtime(const std::string& path, std::time_t t) {
    struct timespec ts[2];
    ts[0].tv_sec = t;
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        out.push_back(n);
    }
    ::closedir(d);
    return out;
}

std::optional<std::string> find_ci(const std::string& dir, const std::string& name) {
    if (file_size(dir + name)) return name;
    std::string want = to_lower(name);
    for (const auto& n : list_dir(dir))
        if (to_lower(n) == want && file_size(dir + n)) return n;
    return std::nullopt;
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::open(const std::string& dir) {
    discard();
    std::string tmpl = dir + ".7plus-XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back('\0');
    fd_ = ::mkstemp(b.data());
    if (fd_ < 0) return false;
    temp_ = b.data();
    ::fchmod(fd_, 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    return true;
}

bool PendingFile::write(const void* p, size_t n) {
    buf_.append(static_cast<const char*>(p), n);
    if (buf_.size() >= 65536) return flush();
    return true;
}

bool PendingFile::flush() {
    size_t done = 0;
    while (done < buf_.size()) {
        ssize_t w = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    buf_.clear();
    return true;
}

bool PendingFile::pwrite_at(const void* p, size_t n, uint64_t off) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(off));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        c += w;
        n -= static_cast<size_t>(w);
        off += static_cast<uint64_t>(w);
    }
    return true;
}

bool PendingFile::truncate(uint64_t size) { return flush() && ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool PendingFile::commit(const std::string& final_path, std::optional<std::time_t> mtime) {
    if (fd_ < 0 || !flush()) return false;
    if (mtime) {
        struct timespec ts[2];
        ts[0].tv_sec = *mtime;
        ts[0].tv_nsec = 0;
        ts[1] = ts[0];
        ::futimens(fd_, ts);
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return false;
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), final_path.c_str()) != 0) return false;
    temp_.clear();
    return true;
}

void PendingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool LineReader::fill() {
    if (eof_) return false;
    buf_.erase(0, pos_);
    pos_ = 0;
    size_t old = buf_.size();
    buf_.resize(old + 65536);
    ssize_t r;
    do {
        r = ::read(fd_, buf_.data() + old, 65536);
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
        size_t avail = buf_.size() - pos_;
        size_t i = 0;
        while (i < avail && start[i] != '\n' && start[i] != '\r') ++i;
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

bool write_text_file(const std::string& dir, const std::string& name, const std::string& text) {
    PendingFile f;
    return f.open(dir) && f.write(text.data(), text.size()) && f.commit(dir + name);
}

}  // namespace sevenplus
