#pragma once
// Helpers for the 7plus tests: scratch directories, file access, and running
// the built program the way zeb-7 does (stdout captured, TZ=UTC).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sevenplus::test {

namespace fs = std::filesystem;

inline const fs::path kVectors = SEVENPLUS_VECTORS;
inline const std::string kBinary = SEVENPLUS_BINARY;
// Every vector input had this modification time (DOS 58221883).
constexpr std::time_t kVectorTime = 1704164646;  // 2024-01-02 03:04:06 UTC

class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "7plus-test-XXXXXX").string();
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (!::mkdtemp(b.data())) std::abort();
        path_ = b.data();
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& s) const { return path_ / s; }

private:
    fs::path path_;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

inline void set_time(const fs::path& p, std::time_t t = kVectorTime) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

inline std::time_t mtime_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtime;
}

inline void copy_into(const fs::path& from, const fs::path& dir, const std::string& as = "") {
    fs::create_directories(dir);
    fs::copy_file(from, dir / (as.empty() ? from.filename().string() : as), fs::copy_options::overwrite_existing);
    fs::permissions(dir / (as.empty() ? from.filename().string() : as), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct RunResult {
    int rc = -1;
    std::string out;
    bool has_line(const std::string& l) const { return ("\n" + out + "\n").find("\n" + l + "\n") != std::string::npos; }
};

// Runs `7plus` + `args_shell` (already shell-quoted) in `cwd`.
inline RunResult run_shell(const fs::path& cwd, const std::string& args_shell) {
    fs::path outf = cwd / ".7presu-test";
    std::string cmd = "cd " + quote(cwd.string()) + " && TZ=UTC " + quote(kBinary) + " " + args_shell + " > " +
                      quote(outf.string()) + " 2>&1";
    int st = std::system(cmd.c_str());
    RunResult r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(outf);
    fs::remove(outf);
    return r;
}

inline RunResult run(const fs::path& cwd, const std::vector<std::string>& args) {
    std::string a;
    for (const auto& s : args) a += quote(s) + " ";
    return run_shell(cwd, a);
}

// Regular files in a directory (names only), sorted; hidden test files skipped.
inline std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The lines of a text without their LF; an empty line stays, the end does not.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::string join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
    std::string out;
    for (const auto& l : lines) out += l + eol;
    return out;
}

// Regular files anywhere under `dir`, as paths relative to it.
inline std::set<std::string> files_under(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

// Runs one folder of the option vectors as the reference program was run:
// its in/ copied to `cwd` with the vectors' time, its argument vector, stdin
// from its stdin file or /dev/null, stdout to a file, TZ=UTC.
inline RunResult run_option_vector(const fs::path& ref, const fs::path& cwd) {
    fs::create_directories(cwd);
    if (fs::exists(ref / "in")) fs::copy(ref / "in", cwd, fs::copy_options::recursive);
    for (const auto& f : files_under(cwd)) set_time(cwd / f);
    const std::vector<std::string> argv = lines_of(read_file(ref / "cmd"));
    std::string args;
    for (size_t i = 1; i < argv.size(); ++i) args += quote(argv[i]) + " ";  // argv[0] does not matter
    const fs::path in = fs::exists(ref / "stdin") ? ref / "stdin" : fs::path("/dev/null");
    const fs::path out = cwd.parent_path() / (cwd.filename().string() + ".console");
    const std::string cmd = "cd " + quote(cwd.string()) + " && TZ=UTC " + quote(kBinary) + " " + args + "< " +
                            quote(in.string()) + " > " + quote(out.string()) + " 2>&1";
    const int st = std::system(cmd.c_str());
    RunResult r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    return r;
}

inline std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

inline std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace sevenplus::test
