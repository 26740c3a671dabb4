// The private directory in which the 7plus program runs whenever zeb-7
// decodes a received file, applies a correction or makes one.
//
// A 7plus program writes into its current directory under names it takes
// from the 7PLUS data ("mail.in", "7plus.exe", anything). Run in the capture
// directory, which may be the host directory, it could replace the station's
// own files. So it runs in a fresh directory that holds none, sees the 7PLUS
// files it needs through hard links, may write nowhere else (where the kernel
// can confine it), and zeb-7 files what it made only after the name passed
// is_station_file().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/run.h"

// Every work directory is "<zeb_capture>\zeb_7wk.<pid>". A run that was
// killed may leave one behind: it holds only second names of capture files
// and 7plus's output, so a start-of-run clean-up may remove anything in the
// capture directory that begins with this prefix (see plat::remove_tree).
inline constexpr std::string_view kWorkDirPrefix = "zeb_7wk.";

class WorkDir {
 public:
  // Creates the directory, first removing a leftover of the same name.
  explicit WorkDir(Run& run);
  // Removes it with everything still in it.
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  std::string in(const std::string& name) const { return path_ + "\\" + name; }

  // Gives the work directory, under lower-case names (which every 7plus on
  // Linux looks for), every 7PLUS file of `base` that lies in the capture
  // directory: parts, one-part files, error reports, correction files and
  // the decode state. The capture files stay where they are.
  void bring_in(const std::string& base);
  // The same for one capture file, here named `here`.
  void bring_in_file(const std::string& capture_name, const std::string& here);

  // Runs the station's 7plus here with `args`; its console output is
  // "7presu" here. The trace shows the directory and `shown`.
  void run_7plus(const std::vector<std::string>& args);

  // Moves `name` from here into `dir`, replacing an older file of that name.
  // False, and nothing moved, when the name is no usable plain name or would
  // be one of the station's files there; the trace says which.
  bool file_into(const std::string& dir, const std::string& name);

  // Makes the capture directory agree with what 7plus did to the files it was
  // given (removed, rewritten) and keeps the new 7PLUS files it made (error
  // report, decode state) there. Call after the finished file was taken out.
  void send_back();

 private:
  struct Linked {
    std::string capture_name;  // as it lies in the capture directory
    std::string here;          // its name here
    std::optional<std::pair<uint64_t, uint64_t>> id;
  };
  Run& run_;
  std::string path_;
  bool ok_ = false;
  std::vector<Linked> linked_;
};
