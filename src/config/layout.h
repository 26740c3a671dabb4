// Which settings and file names a station can run with safely. Shared by
// zeb-7's start-up, by the filing of received files, and by the operator's
// check of a station.
#pragma once

#include <optional>
#include <string>

#include "config/config.h"

// A setting that would make zeb-7 write where the operator never meant it to
// (an empty directory is the filesystem root for "%s\%s"), or read and send
// back one of its own files. zeb-7 reports it and does nothing else.
struct LayoutFault {
  int position = 0;   // the setting's place in the file; 20 for a directory line
  std::string label;  // its label as written before "=", or the whole directory line
  std::string what;   // what is wrong with it
};

// The first fault of the settings, in file order, or nothing when the
// station can run: `zeb` and `zeb_capture` are directories that are neither
// empty nor the filesystem root; so is `MoveDir` when `move` is 1; every
// directory line names a directory; `ack_file` is none of the files zeb-7
// writes. With these, every layout of capture directory and MoveDir is safe:
// received files are made in a private directory and filed only under names
// that is_station_file() lets pass.
std::optional<LayoutFault> layout_fault(const Config& cfg);

// The console text for a fault, shown like a file of the wrong version.
std::string layout_fault_message(const LayoutFault& f, const std::string& config_path);

// True when a file `name` put into directory `dir` would create or replace
// one of the station's own files: the host's and the server's files in the
// host directory (in any case), the 7plus program under any name it is found
// by, the configuration file and the program beside it, a file the Dirc file
// offers, or one of zeb-7's private work directories.
bool is_station_file(const Config& cfg, const std::string& config_path, const std::string& dir,
                     const std::string& name);
