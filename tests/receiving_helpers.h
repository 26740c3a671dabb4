// Helpers for the tests of receiving files: a script for the 7plus stand-in,
// and a message file opened where the server's message mode leaves it.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "config/run.h"
#include "platform/file.h"
#include "test_util.h"

namespace receiving {

// Makes the station's stand-in 7plus run `script` (a shell script body; it
// runs in the 7plus call's current directory, with the call's arguments in
// "$@", and what it prints lands in 7presu). Its arguments are logged.
class FakeScript {
 public:
  FakeScript(const testutil::Station& s, const std::string& script)
      : args_(s.root() + "/fake7plus.args"), script_(s.root() + "/fake7plus.sh") {
    testutil::write_file(script_, script);
    // The log is opened here and inherited: 7plus may write nowhere but in
    // zeb-7's work directory.
    fd_ = ::open(args_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::setenv("FAKE7PLUS_SCRIPT", script_.c_str(), 1);
    ::setenv("FAKE7PLUS_ARGS_FD", std::to_string(fd_).c_str(), 1);
  }
  ~FakeScript() {
    ::unsetenv("FAKE7PLUS_SCRIPT");
    ::unsetenv("FAKE7PLUS_ARGS_FD");
    ::close(fd_);
  }
  FakeScript(const FakeScript&) = delete;
  FakeScript& operator=(const FakeScript&) = delete;
  // Every call's arguments, each call after a line "--".
  std::string args() const { return testutil::read_file(args_); }
  // The environment that makes a zeb-7 run use this script.
  std::map<std::string, std::string> env() const {
    return {{"FAKE7PLUS_SCRIPT", script_}, {"FAKE7PLUS_ARGS_FD", std::to_string(fd_)}};
  }

 private:
  std::string args_, script_;
  int fd_ = -1;
};

// Opens the message at `path` positioned as message mode leaves it for the
// attachment step: for a private message to this station after its first
// line (the route step read the file again), else after the title.
inline void open_as_main_leaves_it(const ::Run& run, const std::string& path, plat::File& msg) {
  msg.open(path, "rt");
  std::string line;
  msg.read_line(line, 80);
  if (!(run.type == 'p' && run.User == 0)) msg.read_line(line, 79);
}

}  // namespace receiving
