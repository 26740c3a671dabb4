// Test-only stand-in for a 7plus program that zeb-7 did not come with. It
// behaves as the notes describe the original program on Linux: it looks only
// for lower-case part names ("base.p01", "base.7pl") of exactly the base it
// is given, and when making a correction it looks for the original under the
// lower-cased name in the current directory unless a second argument names
// it. What it cannot refuse it hands to our own 7plus (SEVENPLUS_BIN), which
// does the coding.
//
// With $STANDIN_WRITE_AS set, a finished file is written under exactly that
// name, relative to the current directory ("../x" and "/x" included), and
// the success line names it: a decoder that writes whatever name the 7PLUS
// data carries.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Runs our 7plus with `args`; returns its exit status and what it printed.
int real(const std::vector<std::string>& args, std::string& out) {
  int fds[2];
  if (::pipe(fds) != 0) return 127;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv{const_cast<char*>(SEVENPLUS_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(SEVENPLUS_BIN, argv.data());
    _exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 127;
}

// Renames the finished file to $STANDIN_WRITE_AS and rewrites the success
// line to name it.
void write_as(std::string& out, const char* marker) {
  const char* as = std::getenv("STANDIN_WRITE_AS");
  size_t at = out.find(marker);
  if (!as || at == std::string::npos) return;
  size_t q = out.find('\'', at);
  size_t end = out.find("',", q + 1);
  if (q == std::string::npos || end == std::string::npos) return;
  std::string made = out.substr(q + 1, end - q - 1);
  if (std::rename(made.c_str(), as) != 0) {
    // Where the rename is refused the file is written anew, as a decoder
    // opening the name itself would.
    std::ifstream in(made, std::ios::binary);
    std::ofstream o(as, std::ios::binary);
    o << in.rdbuf();
  }
  out.replace(q + 1, end - q - 1, as);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> names;
  for (const std::string& a : args)
    if (a.empty() || a[0] != '-') names.push_back(a);
  std::string out;
  int rc = 0;

  if (names.size() == 1 && lower(names[0]).ends_with(".err")) {
    // Making a correction without the original named: only the lower-cased
    // name from the report is looked for, in the current directory.
    std::ifstream err(names[0]);
    std::string line, dos;
    while (std::getline(err, line))
      if (line.rfind("7PLUS error report: ", 0) == 0) {
        std::istringstream(line.substr(20)) >> dos;
        break;
      }
    std::string want = lower(dos);
    if (size_t slash = line.find(" /"); slash != std::string::npos)
      want = line.substr(slash + 2, line.find('/', slash + 2) - slash - 2);
    if (!exists(want)) {
      std::printf("\a'%s' not found. Break.\n", want.c_str());
      return 2;
    }
    rc = real(args, out);
  } else if (names.size() == 1 && lower(names[0]).ends_with(".cor")) {
    rc = real(args, out);
    write_as(out, "Correction successful!");
  } else if (names.size() == 1 && names[0].find('.') == std::string::npos) {
    const std::string& base = names[0];
    if (!exists(base + ".7pl") && !exists(base + ".p01")) {
      std::printf("\a'%s.7pl or %s.p01': Can't open. Break.\n", base.c_str(), base.c_str());
      return 2;
    }
    rc = real(args, out);
    write_as(out, "Decoding successful!");
  } else {
    rc = real(args, out);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return rc;
}
