// What the fuzz targets share: a private scratch directory per process, the
// station they run on, the cutting of one input into several files, and our
// 7plus codec run in-process in place of the program.
//
// Every target resets what it touched before each input, so that runs do not
// depend on each other: a crash found after a million runs replays alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/run.h"

namespace fuzz {

// One input carries several files, cut at this byte (ASCII group separator):
// rare in every format we read, and a single byte the fuzzer finds at once.
inline constexpr char kCut = '\x1d';
// The pieces of an input, at most `max` (the last keeps any further cuts).
std::vector<std::string> pieces(const uint8_t* data, size_t size, size_t max);

// A directory of our own under /dev/shm (or $TMPDIR), made on first use and
// removed when the process ends normally (kept when $ZEB7_FUZZ_KEEP is set,
// to look at what the last input left).
const std::string& scratch();
// Empties the scratch directory.
void clear_scratch();
// Puts the scratch directory into the state `lay` makes from an empty one.
// The first call runs `lay` and keeps what it made; later calls only undo
// what the previous input did (remove what it added, write again what it
// changed or removed), which costs a fraction of laying everything down
// again and leaves the same files with the same bytes, modes and times. The
// current directory is the scratch directory afterwards. One layout per
// process: every input of a target starts from the same state.
void restore(void (*lay)());

void put(const std::string& path, std::string_view bytes);
std::string slurp(const std::string& path);  // empty when missing

// Our 7plus on `args`, with its console output in `stdout_file`: what the
// station's program would do, without starting one.
int codec_in_process(const std::vector<std::string>& args, const std::string& stdout_file);
// Makes zeb-7 use codec_in_process for every 7plus run.
void use_codec_in_process();

// A small, complete station in the scratch directory (built by
// build_station): host directory "zeb" with the example lists and Dirc file,
// capture directory, move directory, offered files under "files", and the
// program "prog/zeb-7" with its configuration beside it.
struct Station {
  std::string root, zeb, capture, received, files, program, cfg_path;
  int num_per = 0;
};
// Builds the station in the empty scratch directory, makes its root the
// current directory and returns where it lies. `num_per` is the daily
// release of the send queue.
const Station& build_station(int num_per = 0);
// The station as build_station(num_per) makes it, and `more` then adds,
// put back by `restore` before each input.
const Station& fresh_station(int num_per = 0, void (*more)(const Station&) = nullptr);
// The station's settings as zeb-7 reads them, with a fixed date.
Run station_run(const Station& st);

// Stops the process in a way libFuzzer reports, when a property that must
// hold does not.
void require(bool ok, const char* what);

}  // namespace fuzz
