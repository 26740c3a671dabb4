#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "cli.hpp"
#include "platform/platform.h"
#include "sevenplus/run_7plus.h"

namespace fuzz {

namespace fs = std::filesystem;

std::vector<std::string> pieces(const uint8_t* data, size_t size, size_t max) {
  std::vector<std::string> out;
  const char* at = reinterpret_cast<const char*>(data);
  const char* end = at + size;
  // A piece at a time: parts of tens of KB are cut on every run.
  while (at != end && out.size() + 1 < max) {
    const char* cut = static_cast<const char*>(std::memchr(at, kCut, static_cast<size_t>(end - at)));
    if (!cut) break;
    out.emplace_back(at, cut);
    at = cut + 1;
  }
  out.emplace_back(at, end);
  return out;
}

namespace {

std::string make_scratch() {
  std::string base = "/dev/shm";
  if (!fs::is_directory(base)) {
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::string tmpl = base + "/zeb7-fuzz-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return tmpl;
}

std::string* g_scratch = nullptr;

void remove_scratch() {
  if (!g_scratch) return;
  // Kept on request, to look at what the last input left behind.
  if (std::getenv("ZEB7_FUZZ_KEEP")) {
    std::fprintf(stderr, "scratch kept in %s\n", g_scratch->c_str());
    return;
  }
  std::error_code ec;
  // Out of the directory first: the codec targets work inside it.
  fs::current_path("/", ec);
  fs::remove_all(*g_scratch, ec);
}

}  // namespace

const std::string& scratch() {
  if (!g_scratch) {
    g_scratch = new std::string(make_scratch());
    std::atexit(remove_scratch);
  }
  return *g_scratch;
}

namespace {

// The names in a directory, without "." and "..".
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
  }
  return out;
}

// Removes a file, link or whole directory; plain system calls, since this
// runs before every input and std::filesystem asks the kernel many times
// over about each name.
void remove_path(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
  // A directory a run left without the right to list or empty it.
  ::chmod(path.c_str(), 0700);
  for (const std::string& n : names_in(path)) remove_path(path + "/" + n);
  ::rmdir(path.c_str());
}

// What restore keeps of each entry the layout made, by path below the
// scratch directory. Bytes, mode and times are laid down again when a run
// changed any of them; identity is the inode, the size and both times, so a
// file written again in place shows by its change time.
struct Kept {
  bool dir = false;
  std::string bytes;
  mode_t mode = 0;
  struct stat st {};
};

bool same(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void keep_tree(const std::string& root, const std::string& rel, std::map<std::string, Kept>& out) {
  for (const std::string& n : names_in(rel.empty() ? root : root + "/" + rel)) {
    const std::string r = rel.empty() ? n : rel + "/" + n;
    Kept k;
    require(::lstat((root + "/" + r).c_str(), &k.st) == 0, "look at the laid-down scratch");
    k.mode = k.st.st_mode & 07777;
    k.dir = S_ISDIR(k.st.st_mode);
    require(k.dir || S_ISREG(k.st.st_mode), "only files and directories laid down");
    if (!k.dir) k.bytes = slurp(root + "/" + r);
    out[r] = std::move(k);
    if (out[r].dir) keep_tree(root, r, out);
  }
}

// Removes what is not kept, below `rel` of the current directory. Paths
// are taken from there and the kind of each entry from the listing: this
// runs before every input, and the kernel's walk down the scratch
// directory's own path and a stat per name were a large part of a run.
void drop_added(const std::string& rel, const std::map<std::string, Kept>& kept) {
  DIR* d = ::opendir(rel.empty() ? "." : rel.c_str());
  if (!d) return;
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      const std::string r = rel.empty() ? n : rel + "/" + n;
      is_dir = ::lstat(r.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries.emplace_back(rel.empty() ? n : rel + "/" + n, is_dir);
  }
  ::closedir(d);
  for (const auto& [r, is_dir] : entries) {
    auto it = kept.find(r);
    if (it == kept.end() || it->second.dir != is_dir)
      remove_path(r);
    else if (is_dir)
      drop_added(r, kept);
  }
}

}  // namespace

void clear_scratch() {
  for (const std::string& n : names_in(scratch())) remove_path(scratch() + "/" + n);
}

void restore(void (*lay)()) {
  static std::map<std::string, Kept>* kept = nullptr;
  const std::string& root = scratch();
  require(::chdir(root.c_str()) == 0, "enter the scratch directory");
  if (!kept) {
    clear_scratch();
    lay();
    require(::chdir(root.c_str()) == 0, "enter the scratch directory");
    kept = new std::map<std::string, Kept>;
    keep_tree(root, "", *kept);
    return;
  }
  drop_added("", *kept);
  // In path order: a directory comes back before what lies in it.
  for (auto& [rel, k] : *kept) {
    const std::string& path = rel;
    struct stat st;
    const bool there = ::lstat(path.c_str(), &st) == 0;
    if (there && same(st, k.st)) continue;
    if (k.dir) {
      if (!there) require(::mkdir(path.c_str(), 0700) == 0, "make a laid-down directory");
    } else {
      ::chmod(path.c_str(), 0600);  // a run may have taken the right to write
      put(path, k.bytes);
    }
    require(::chmod(path.c_str(), k.mode) == 0, "give back a laid-down mode");
    const struct timespec times[2] = {k.st.st_atim, k.st.st_mtim};
    require(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0,
            "give back a laid-down time");
    require(::lstat(path.c_str(), &k.st) == 0, "look at the laid-down scratch");
  }
}

void put(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot create a scratch file");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int codec_in_process(const std::vector<std::string>& args, const std::string& stdout_file) {
  std::ofstream out(stdout_file, std::ios::binary | std::ios::trunc);
  return sevenplus::run_cli(args, out);
}

void use_codec_in_process() {
  run_7plus_in_process = [](const std::vector<std::string>& args, const std::string& out) {
    return codec_in_process(args, out);
  };
}

namespace {

// The example station's lists and offered files, small enough to rebuild
// for every input.
constexpr const char* kAck = "73 from the ZEB-7 demo station\n";
constexpr const char* kHroute = "QQ3GHI @QQ0BBS.#QQ.EU\n";
constexpr const char* kIgnore = "QQ9BAD\nQQ8NOISE\n";
constexpr const char* kFred = "FRED says hello\n\x01\x02\x03\xff\n";
constexpr const char* kReadme = "This station offers a few small files.\nAsk with /REQFIL NAME.\n";

}  // namespace

namespace {
Station g_station;
}  // namespace

const Station& build_station(int num_per) {
  Station& st = g_station;
  const std::string& r = scratch();
  st.root = r;
  st.num_per = num_per;
  st.zeb = r + "/zeb";
  st.capture = r + "/capture";
  st.received = r + "/received";
  st.files = r + "/files";
  st.program = r + "/prog/zeb-7";
  st.cfg_path = r + "/prog/zeb-7.cfg";
  for (const std::string& d : {st.zeb, st.capture, st.received, st.files, r + "/prog"})
    ::mkdir(d.c_str(), 0777);
  // Relative names in inputs (a Dirc line "&files", a work-list path) mean
  // the same station in every process.
  require(::chdir(r.c_str()) == 0, "enter the station");
  put(st.zeb + "/ack.txt", kAck);
  put(st.zeb + "/hroute.zeb", kHroute);
  put(st.zeb + "/ignore.lst", kIgnore);
  put(st.zeb + "/dirc.lst",
      "Files on offer\n\n&" + st.files + " TEXT\nREADME.TXT  what we offer\n&" + st.files +
          "\nFRED.BIN    a small binary file\n");
  put(st.files + "/FRED.BIN", kFred);
  put(st.files + "/README.TXT", kReadme);
  // The original of the reference error report, so that a report from the
  // air about it is answered with a correction file.
  static const std::string text5k = slurp(ZEB7_VECTORS "/inputs/text5k.txt");
  put(st.files + "/text5k.txt", text5k);
  struct timeval made[2] = {{1704164646, 0}, {1704164646, 0}};
  ::utimes((st.files + "/text5k.txt").c_str(), made);
  put(st.cfg_path, "Version = 9999\nInAck = 1\nack = ack.txt\ndebug = 1\nzeb = " + st.zeb +
                       "\ncapture = " + st.capture + "\ndirc = dirc.lst\nmove = 1\nMoveDir = " +
                       st.received + "\np7ver = 225\nsize = 1000\nNum_per = " +
                       std::to_string(num_per) +
                       "\nAutoKill = 1\nZeb_kill = 1\nIndent = 1\ndir_size = 1000\n"
                       "Maxreq = 3\nNo_bbs = 1\nQQ0BBS\n" +
                       st.files + " offered files\n");
  return st;
}

const Station& fresh_station(int num_per, void (*more)(const Station&)) {
  static int want = -1;
  static void (*also)(const Station&) = nullptr;
  require(want == -1 || (want == num_per && also == more), "one station layout per process");
  want = num_per;
  also = more;
  restore([] {
    const Station& st = build_station(want);
    if (also) also(st);
  });
  return g_station;
}

Run station_run(const Station& st) {
  // The file is the same for every input of a target: read once.
  static Config cfg;
  static int read_for = -1;
  if (read_for != st.num_per) {
    require(read_config(st.cfg_path, cfg) == ConfigResult::Ok, "station configuration");
    // As a run does once it has its configuration: without it, every open
    // looks up each component of the scratch directory's path again.
    plat::pin_dirs({cfg.zeb, cfg.zeb_capture, cfg.MoveDir});
    read_for = st.num_per;
  }
  Run run;
  run.cfg = cfg;
  run.Config_dir = st.cfg_path;
  run.d = plat::DateRec{2026, 13, 12};
  run.Users_callsign = "QQ0ZZZ";
  run.Senders_callsign = "QQ3GHI";
  run.type = 'p';
  run.User = 0;
  return run;
}

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: property violated: %s\n", what);
  std::abort();
}

}  // namespace fuzz

// AddressSanitizer's defaults for every target; $ASAN_OPTIONS still has the
// last word. A freed block waits in quarantine before it is handed out
// again, so that a use after free meets poisoned memory; with the default of
// 256 MB every allocation lands on pages not touched for a long time, and
// the page faults cost up to a quarter of a small parser's run. 16 MB still
// holds what many runs free.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
