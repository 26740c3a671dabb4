/*
 * Maps DOS-style paths onto this machine's files and wraps the system calls the server needs.
 * resolve() splits a path on either separator, takes its root from a pinned directory, a drive
 * variable or a leading separator, and looks each component up case-blind until one is missing.
 * Public path functions pass their arguments through native() or program_path() before the system
 * call, and pin_dirs() fills the shared list that shortens later lookups. Programs run in a forked
 * child with redirected output and optional write confinement.
 */
#include "platform/platform.h"

#include "platform/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/confine.h"

namespace plat {

namespace {

// Compares byte by byte through tolower on unsigned char, so only single-byte case differences
// match; strings of different length never do.
bool iequal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool lexists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` in `dir` without regard to case: an exact match first, then
// the first case-blind match in name order. Empty when there is none.
std::string find_in_dir(const std::string& dir, const std::string& name) {
  // The exact candidate path: an empty dir means the current directory and a root dir avoids a
  // doubled slash, so dir "/" and name "etc" give "/etc".
  std::string exact = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (lexists(exact)) return name;
  DIR* dp = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!dp) return {};
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(dp)) {
    std::string n = e->d_name;
    if (n != "." && n != ".." && iequal(n, name)) hits.push_back(n);
  }
  ::closedir(dp);
  if (hits.empty()) return {};
  // Sorting makes the choice fixed when several spellings exist: bytes compare upper case first,
  // so "MAIL.IN" wins over "Mail.in".
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

// Either separator ends a component and empty ones are kept, so "/a//b" gives "", "a", "", "b";
// resolve skips the empty ones.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == '/' || c == '\\') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

}  // namespace

namespace {

// Directories resolved once for the run: (path as given, path found).
std::vector<std::pair<std::string, std::string>> pinned;

// Fixes the root first (pinned directory, drive letter or leading separator), then appends
// components one by one, each looked up in what has been built so far.
std::string resolve(const std::string& path, bool program) {
  std::string p = path;
  std::string base;  // what the path is resolved against
  bool absolute = false;
  // A path inside a pinned directory is resolved from it: its own
  // components are not looked up again for every file.
  for (const auto& [given, found] : pinned) {
    if (p == given) return found;
    // The prefix must be followed by a separator, so a pinned "/data" does not capture
    // "/database".
    if (p.size() > given.size() && p.compare(0, given.size(), given) == 0 &&
        (p[given.size()] == '\\' || p[given.size()] == '/')) {
      base = found;
      p = p.substr(given.size());
      absolute = true;
      break;
    }
  }
  if (absolute) {
    // Resolved from the pinned directory below.
  } else if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char env[] = "ZEB7_DRIVE_X";
    // Index 11 is the variable name's final letter, so a path starting "c:" reads ZEB7_DRIVE_C.
    env[11] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const char* root = std::getenv(env);
    p = p.substr(2);
    absolute = true;
    // Trailing slashes are trimmed but a lone "/" is kept; an unset or empty variable roots the
    // path at "/".
    if (root && *root) {
      base = root;
      while (base.size() > 1 && base.back() == '/') base.pop_back();
    } else {
      base = "/";
    }
  } else if (!p.empty() && (p[0] == '/' || p[0] == '\\')) {
    absolute = true;
    base = "/";
  }
  std::vector<std::string> parts = split(p);
  std::string out = absolute ? base : std::string();
  // Once a component is missing, nothing below it can exist, so later components are kept as
  // spelled without further lookups.
  bool resolving = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& comp = parts[i];
    if (comp.empty()) continue;
    std::string use = comp;
    if (resolving && comp != "." && comp != "..") {
      std::string hit = find_in_dir(out, comp);
      bool last = i + 1 == parts.size();
      // The extension fallback applies only to programs and only to the last component; the size
      // check keeps a bare ".exe" from becoming an empty name.
      if (hit.empty() && program && last && comp.size() > 4 &&
          iequal(comp.substr(comp.size() - 4), ".exe"))
        hit = find_in_dir(out, comp.substr(0, comp.size() - 4));
      if (hit.empty())
        resolving = false;
      else
        use = hit;
    }
    // Joining avoids a doubled slash after the root: base "/" plus "etc" gives "/etc".
    if (out.empty())
      out = use;
    else if (out == "/")
      out += use;
    else
      out += "/" + use;
  }
  // No components left: a relative path becomes "." and an absolute one its base, so "C:" with no
  // variable set gives "/".
  if (out.empty()) out = absolute ? base : ".";
  return out;
}

}  // namespace

std::string native(const std::string& path) { return resolve(path, false); }

void pin_dirs(const std::vector<std::string>& dirs) {
  // The list is cleared first and filled as it goes, so a later directory inside an earlier pinned
  // one is resolved through that pin.
  pinned.clear();
  for (const std::string& d : dirs) {
    if (d.empty()) continue;
    std::string found = resolve(d, false);
    struct stat st;
    // Only a directory found from the root: a relative one would change
    // meaning with the current directory.
    if (!found.empty() && found[0] == '/' && ::stat(found.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
      pinned.emplace_back(d, found);
  }
}

std::string program_path(const std::string& path) { return resolve(path, true); }

// Checks bytes, so max_len counts bytes, and every control byte below 0x20 as well as DEL is
// refused.
bool is_plain_name(const std::string& name, size_t max_len) {
  if (name.empty() || name.size() > max_len) return false;
  if (name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7f) return false;
  return true;
}

bool exists(const std::string& path) { return lexists(native(path)); }

// stat follows links, so a link and its target compare equal; either path failing to stat gives
// false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(native(a).c_str(), &sa) == 0 && ::stat(native(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::pair<uint64_t, uint64_t>> file_identity(const std::string& path) {
  struct stat st;
  if (::lstat(native(path).c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path) { return disk().remove(native(path)); }

bool rename_file(const std::string& from, const std::string& to) {
  return disk().rename(native(from), native(to));
}

bool sync_dir(const std::string& dir) { return disk().sync_dir(native(dir)); }

bool make_dir(const std::string& path) { return ::mkdir(native(path).c_str(), 0777) == 0; }

bool remove_dir(const std::string& path) { return ::rmdir(native(path).c_str()) == 0; }

namespace {

// Names in `dir` (no dot-names) whose stat passes `keep`, sorted by name.
// Files follow links, directories do not.
template <typename Keep>
std::vector<std::string> list_entries(const std::string& dir, bool follow, Keep keep) {
  std::vector<std::string> names;
  std::string d = native(dir);
  DIR* dp = ::opendir(d.c_str());
  if (!dp) return names;
  while (dirent* e = ::readdir(dp)) {
    if (e->d_name[0] == '.') continue;
    // The entry's type, as the directory gives it, spares a stat of each
    // entry; a link to be followed, or a file system that does not say,
    // needs one.
    mode_t mode = e->d_type == DT_REG ? S_IFREG : e->d_type == DT_DIR ? S_IFDIR : 0;
    // Types other than regular, directory or link (fifos, sockets, devices) keep mode 0 and are
    // dropped without a stat.
    if (e->d_type == DT_UNKNOWN || (follow && e->d_type == DT_LNK)) {
      struct stat st;
      std::string full = d + "/" + e->d_name;
      int r = follow ? ::stat(full.c_str(), &st) : ::lstat(full.c_str(), &st);
      mode = r == 0 ? st.st_mode : 0;
    } else if (e->d_type == DT_LNK) {
      // An unfollowed link gets S_IFLNK, so list_dirs never lists a link to a directory.
      mode = S_IFLNK;
    }
    if (mode != 0 && keep(mode)) names.push_back(e->d_name);
  }
  ::closedir(dp);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> list_files(const std::string& dir) {
  return list_entries(dir, true, [](mode_t m) { return S_ISREG(m); });
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat st;
  if (::stat(native(path).c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino)};
}

std::vector<std::string> list_dirs(const std::string& dir) {
  return list_entries(dir, false, [](mode_t m) { return S_ISDIR(m); });
}

long long file_size(const std::string& path) {
  struct stat st;
  if (::stat(native(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

bool truncate_file(const std::string& path, long long size) {
  return disk().truncate(native(path), size);
}

std::optional<std::time_t> file_time(const std::string& path) {
  struct stat st;
  if (::stat(native(path).c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

std::optional<long long> file_mtime_ns(const std::string& path) {
  struct stat st;
  if (::stat(native(path).c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds combine into one count: 2 s and 5 ns give 2000000005.
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool set_file_time(const std::string& path, std::time_t t) {
  struct timespec ts[2];
  ts[0].tv_sec = t;
  ts[0].tv_nsec = 0;
  ts[1] = ts[0];
  return ::utimensat(AT_FDCWD, native(path).c_str(), ts, 0) == 0;
}

std::string current_dir() {
  std::vector<char> buf(4096);
  // A path longer than the 4096-byte buffer makes getcwd fail and yields ".".
  if (!::getcwd(buf.data(), buf.size())) return ".";
  return buf.data();
}

bool change_dir(const std::string& path) { return ::chdir(native(path).c_str()) == 0; }

DirSaver::DirSaver() : saved_(current_dir()) {}
DirSaver::~DirSaver() { restore(); }
void DirSaver::restore() {
  if (::chdir(saved_.c_str()) != 0) {
    // Nothing sensible is left to do: the directory we came from is gone.
  }
}

namespace {

int run_in_child(const std::string& program, const std::vector<std::string>& args,
                 const std::string& stdout_file, const std::string& write_dir) {
  // All paths are converted before fork, so the child only makes system calls before exec.
  std::string prog = native(program);
  std::string out = native(stdout_file);
  std::string confine = write_dir.empty() ? std::string() : native(write_dir);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Flushing stdio first keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A program that was to be confined and cannot be must not run free:
    // where the kernel has no Landlock at all it runs as before (its
    // directory is still a fresh one of ours), but a failure half way through
    // setting up the confinement stops it.
    if (!confine.empty() && confine_writes_to(confine) == Confine::Failed) _exit(126);
    // If the output file cannot be opened the program still runs, writing to the inherited
    // standard output.
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::close(fd);
    }
    ::execv(prog.c_str(), argv.data());
    // 127 when exec fails, distinct from the 126 of a failed confinement; the parent reports both
    // as plain exit statuses.
    _exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal also gives -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::string& stdout_file) {
  return run_in_child(program, args, stdout_file, {});
}

int run_program_confined(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_file, const std::string& write_dir) {
  // An empty write_dir becomes ".", so the confined call always confines, to the current directory
  // at least.
  return run_in_child(program, args, stdout_file, write_dir.empty() ? "." : write_dir);
}

bool can_confine_writes() { return landlock_abi() > 0; }

long process_id() { return static_cast<long>(::getpid()); }

bool link_file(const std::string& from, const std::string& to) {
  return ::link(native(from).c_str(), native(to).c_str()) == 0;
}

namespace {

// Works on a path that is already native: the names read from a directory are
// exact, and a name holding a backslash must not be split again.
bool remove_tree_native(const std::string& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlink(p.c_str()) == 0;
  bool ok = true;
  if (DIR* dp = ::opendir(p.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dp)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dp);
    // The recursive call is evaluated before ok, so every entry is tried even after a failure.
    for (const std::string& n : names) ok = remove_tree_native(p + "/" + n) && ok;
  }
  return ::rmdir(p.c_str()) == 0 && ok;
}

}  // namespace

bool remove_tree(const std::string& path) { return remove_tree_native(native(path)); }

bool push_carriage_return() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return false;
  char cr = '\r';
  bool ok = ::ioctl(fd, TIOCSTI, &cr) == 0;
  ::close(fd);
  return ok;
}

unsigned long free_memory() {
  unsigned long avail = 0;
  // What the machine still has free.
  std::ifstream mi("/proc/meminfo");
  std::string key;
  unsigned long kb = 0;
  std::string unit;
  // Each meminfo line is read as a key, a number and the rest of the line (the unit), which is
  // discarded.
  while (mi >> key >> kb) {
    std::getline(mi, unit);
    if (key == "MemAvailable:") {
      // The value is in kB, so 2048 becomes 2097152 bytes.
      avail = kb * 1024UL;
      break;
    }
  }
  // Without a MemAvailable line, free physical pages times the page size is used instead.
  if (avail == 0) {
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long psize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && psize > 0) avail = static_cast<unsigned long>(pages) * psize;
  }
  // A limit on the address space or data segment caps what we may take.
  for (int res : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit rl;
    if (::getrlimit(res, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
      unsigned long used = 0;
      std::ifstream st("/proc/self/statm");
      unsigned long vm_pages = 0;
      if (st >> vm_pages) used = vm_pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
      // Usage at or above the limit gives 0 rather than wrapping around.
      unsigned long left = rl.rlim_cur > used ? rl.rlim_cur - used : 0;
      avail = std::min(avail, left);
    }
  }
  return avail;
}

DateRec date_of(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  DateRec d;
  // tm counts years from 1900 and months from 0, so both are shifted to calendar values.
  d.da_year = static_cast<int16_t>(tm.tm_year + 1900);
  d.da_day = static_cast<uint8_t>(tm.tm_mday);
  d.da_mon = static_cast<uint8_t>(tm.tm_mon + 1);
  return d;
}

DateRec today() { return date_of(std::time(nullptr)); }

void put_date(const DateRec& d, unsigned char out[4]) {
  uint16_t y = static_cast<uint16_t>(d.da_year);
  // Year 2024 (0x07E8) is stored as 0xE8 then 0x07, with day and month after it.
  out[0] = static_cast<unsigned char>(y & 0xff);
  out[1] = static_cast<unsigned char>(y >> 8);
  out[2] = d.da_day;
  out[3] = d.da_mon;
}

DateRec get_date(const unsigned char in[4]) {
  DateRec d;
  // The two bytes are joined as unsigned, then cast to signed, so a negative year written by
  // put_date comes back.
  d.da_year = static_cast<int16_t>(static_cast<uint16_t>(in[0] | (in[1] << 8)));
  d.da_day = in[2];
  d.da_mon = in[3];
  return d;
}

}  // namespace plat
