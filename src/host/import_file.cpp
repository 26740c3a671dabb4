/*
 * Builds a message from an address line, subject line and body, appends it to the run's target for
 * "mail.in" (staged when the run has a commit), and copies a file's contents in BufSize blocks
 * into a string or an open file.
 */
#include "host/import_file.h"

#include <vector>

#include "host/commit.h"
#include "host/format.h"

std::string reply_address(const Run& run, bool lower_sp) {
  // With Senders_callsign A and Users_callsign B this gives "SPA<B\n", or "spA<B\n" when lower_sp
  // is set.
  return strprintf(lower_sp ? "sp%s<%s\n" : "SP%s<%s\n", run.Senders_callsign.c_str(),
                   run.Users_callsign.c_str());
}

std::string notice_address(const Run& run, bool lower_sp) {
  return strprintf(lower_sp ? "sp%s<ZEB-7\n" : "SP%s<ZEB-7\n", run.Users_callsign.c_str());
}

bool append_import(Run& run, const std::string& text) {
  plat::File f;
  if (!f.open(append_target(run, "mail.in"), "at")) {
    run.trace("Can't open %s\\mail.in\n", run.cfg.zeb.c_str());
    return false;
  }
  bool ok = f.write(text);
  // close comes first so it runs even after a failed write, and a failed close also fails the
  // append.
  ok = f.close() && ok;
  if (!ok) run.trace("Can't write %s\\mail.in\n", run.cfg.zeb.c_str());
  return ok;
}

std::string make_message(const std::string& address_line, const std::string& subject_line,
                         const std::string& body) {
  return address_line + subject_line + body + "/EX\n";
}

namespace {

template <typename Sink>
bool copy_blocks(const Run& run, const std::string& path, Sink sink) {
  plat::File in;
  if (!in.open(path, "rt")) return false;
  // A BufSize of zero or less still gives a one-byte buffer, so reading goes on until read returns
  // 0.
  size_t n = run.BufSize > 0 ? static_cast<size_t>(run.BufSize) : 1;
  std::vector<char> buf(n);
  while (size_t got = in.read(buf.data(), buf.size())) sink(buf.data(), got);
  return true;
}

}  // namespace

bool block_copy(const Run& run, const std::string& path, std::string& out) {
  return copy_blocks(run, path, [&out](const char* p, size_t n) { out.append(p, n); });
}

bool block_copy(const Run& run, const std::string& path, plat::File& out) {
  return copy_blocks(run, path,
                     [&out](const char* p, size_t n) { out.write(std::string_view(p, n)); });
}
