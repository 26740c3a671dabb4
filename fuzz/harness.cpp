#include "harness.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli.hpp"
#include "sevenplus/run_7plus.h"

namespace fuzz {

namespace fs = std::filesystem;

std::vector<std::string> pieces(const uint8_t* data, size_t size, size_t max) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == kCut && out.size() < max)
      out.emplace_back();
    else
      out.back() += c;
  }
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

void clear_scratch() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(scratch(), ec)) fs::remove_all(e.path(), ec);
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

const Station& build_station(int num_per) {
  static Station st;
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

Run station_run(const Station& st) {
  // The file is the same for every input of a target: read once.
  static Config cfg;
  static int read_for = -1;
  if (read_for != st.num_per) {
    require(read_config(st.cfg_path, cfg) == ConfigResult::Ok, "station configuration");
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
