/*
 * POSIX helpers for paths and files: splitting paths on '/', stat-based queries, directory
 * listing, case-insensitive name lookup, finding numbered side files, bounded reads and whole-file
 * writes through PendingFile. Directory strings are used as prefixes, either empty for the current
 * directory or ending in '/' as split_path returns them, so dir + name forms the path.
 */
#include "files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos_name.hpp"
#include "pending_file.hpp"

namespace sevenplus {

std::string normalize_path(std::string p) {
    // Only backslashes change; nothing else in the path is rewritten.
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::pair<std::string, std::string> split_path(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {"", p};
    // The directory keeps its slash, e.g. "x/y/a.err" gives {"x/y/", "a.err"}.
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
    // Only regular files give a value; an empty regular file gives 0, which still counts as
    // present.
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
    // Access and modification time are both set to t, in whole seconds.
    ts[1] = ts[0];
    return ::utimensat(AT_FDCWD, path.c_str(), ts, 0) == 0;
}

std::vector<Listed> list_dir_typed(const std::string& dir) {
    std::vector<Listed> out;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // The flag is true only when the directory entry's type says DT_REG.
        out.push_back({std::move(n), e->d_type == DT_REG});
    }
    ::closedir(d);
    return out;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : list_dir_typed(dir)) out.push_back(std::move(e.name));
    return out;
}

std::optional<std::string> find_ci(const std::string& dir, const std::string& name) {
    // The exact name is tried first; otherwise the first listed regular file whose lower-cased
    // name matches is returned as spelled on disk.
    if (file_size(dir + name)) return name;
    std::string want = to_lower(name);
    for (const auto& n : list_dir(dir))
        if (to_lower(n) == want && file_size(dir + n)) return n;
    return std::nullopt;
}

std::vector<std::string> numbered_files(const std::string& dir, const std::string& stem, char x, int first) {
    std::vector<std::string> out;
    // Tries numbers from `first` up to 99 and stops at the first gap, e.g. stem "a", 'e', 1 finds
    // a.e01 and a.e02 if a.e03 is absent; results carry the dir prefix.
    for (int k = first; k < 100; ++k) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%c%02d", x, k);
        auto f = find_ci(dir, stem + ext);
        if (!f) break;
        out.push_back(dir + *f);
    }
    return out;
}

// Returns at most `max` bytes and retries reads interrupted by EINTR; a file that cannot be opened
// gives an empty string.
std::string read_small_file(const std::string& path, size_t max) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[8192];
    while (out.size() < max) {
        ssize_t r = ::read(fd, buf, std::min(sizeof buf, max - out.size()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    ::close(fd);
    return out;
}

bool write_text_file(const std::string& dir, const std::string& name, const std::string& text) {
    PendingFile f;
    // Buffers the text in dir and commits it to dir + name; the first step that fails stops the
    // rest and gives false.
    return f.open(dir) && f.write(text.data(), text.size()) && f.commit(dir + name, std::nullopt, true);
}

}  // namespace sevenplus
