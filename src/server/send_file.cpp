#include "server/send_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/commit.h"
#include "host/format.h"
#include "host/import_file.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "host/text.h"
#include "replies/error_reply.h"
#include "server/block_copy.h"
#include "server/listing.h"
#include "server/send_queue.h"
#include "sevenplus/run_7plus.h"

namespace {

std::string upper(std::string s) {
  upper_in_place(s);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The request as parsed from its line.
struct Request {
  std::string fname;         // requested name, upper case
  std::string fpart = "All"; // part number as decimal text, or "All"
  bool part = false;
};

// Parses `prog` (and leaves it upper case, without its line break). False
// when a part suffix is there but is not a decimal number.
bool parse_request(std::string& prog, Request& req) {
  std::string work = upper(prog);
  if (!work.empty() && work.back() == '\n') work.pop_back();
  prog = work;

  // The body scan hands over lines that begin with the keyword; should it
  // not be found, the line's start stands for it.
  size_t kw = work.find("/REQFIL");
  if (kw == std::string::npos) kw = 0;
  size_t start = kw + 8;
  while (start < work.size() && work[start] == ' ') ++start;
  size_t end = start;
  while (end < work.size() && work[end] != ' ' && work[end] != '\n') ++end;
  if (start < work.size()) req.fname = work.substr(start, end - start);

  // Any later word beginning with P is taken for the part suffix.
  size_t p = work.find(" P", std::min(end, work.size()));
  if (p == std::string::npos) return true;
  size_t i = p + 2;
  if (i < work.size() && work[i] == 'T') ++i;
  if (i >= work.size() || !is_digit(work[i])) return false;
  long long n = 0;
  for (; i < work.size() && is_digit(work[i]); ++i)
    n = std::min<long long>(n * 10 + (work[i] - '0'), INT_MAX);
  req.fpart = strprintf("%d", static_cast<int>(n));
  req.part = true;
  return true;
}

// The offered file found through the Dirc file.
struct Entry {
  std::string in_name;  // entry's directory, a backslash, the requested name
  bool matched = false; // an entry has the name
  bool found = false;   // and its file can be opened
  bool text = false;    // its directory line carries " TEXT"
};

// Looks `fname` up in the open Dirc file: a directory line ("&path ...") and
// the single line below it, whose first word is the offered name. Only the
// first entry with the name is tried. The path opened is always the entry's
// directory and the requested name, which equals the entry's name.
void look_up(Run& run, plat::File& dirc, const std::string& fname, Entry& e) {
  std::string line;
  bool eof = false;
  auto read = [&] {
    if (!dirc.read_line(line, 80)) line.clear();
    // A read error ends the file too, or the lookup would never finish.
    eof = std::feof(dirc.raw()) != 0 || std::ferror(dirc.raw()) != 0;
  };
  read();
  while (!e.matched && !eof) {
    if (!line.empty() && line[0] == '&') {
      std::string dirline = line;
      run.trace("\nFound Directory in Dirc as %s\n", dirline.c_str());
      read();
      std::string word = line.substr(0, line.find_first_of(" \n"));
      run.trace("Read Filename %s\n", word.c_str());
      // A directory line cut off before a blank or line end (the file's
      // last line, or one of 80 characters) may have lost part of its path.
      size_t path_end = dirline.find_first_of(" \n", 1);
      if (!fname.empty() && equal_nocase(word, fname) && path_end != std::string::npos) {
        std::string dir = dirline.substr(1, path_end - 1);
        e.in_name = dir;
        if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) e.in_name += "\\";
        e.in_name += fname;
        run.trace("********* Selection Matched **********\nNow looking for %s\n",
                  e.in_name.c_str());
        e.matched = true;
        plat::File f;
        if (!plat::is_directory(e.in_name) && f.open(e.in_name, "rb")) {
          run.trace("** Found it! **\n");
          e.found = true;
          e.text = upper(dirline).find(" TEXT") != std::string::npos;
        } else {
          run.trace("******Oops Its not there!******\n");
        }
      }
    }
    read();
  }
}

// The total part count from the first line of a part file: the decimal
// number from its 16th character; 0 when there is none.
int part_count(const std::string& first_line) {
  if (first_line.size() <= 15) return 0;
  long n = std::strtol(first_line.c_str() + 15, nullptr, 10);
  if (n > SHRT_MAX) n = SHRT_MAX;
  if (n < SHRT_MIN) n = SHRT_MIN;
  return static_cast<int>(n);
}

const char kAckNow[] =
    "Your file %s is on its way\n"
    "Should any part not arrive or become corrupt on its way you can do\n"
    "the following :-\n"
    "Send Me a /reqfil %s Pnn\n"
    "Where nn is the missing/corrupt part\n"
    "The nn SHOULD be DECIMAL i.e. if you are missing part 0A of 12 \n"
    "Then send /reqfil %s P10 (NOT P0A Please!)\n"
    "\n"
    "This message was generated by QQ0ZZZ's ZEB-7 server Ver 1.32R\n"
    "\n"
    "/EX\n";
const char kAckQueued[] =
    "Your file %s is on its way\n"
    "Since l am using a delayed send it might take a few days for it to\n"
    "reach you.\n"
    "\n"
    "Should any part not arrive or become corrupt on its way you can do\n"
    "the following :-\n"
    "Send Me a /reqfil %s Pnn\n"
    "Where nn is the missing/corrupt part\n"
    "The nn SHOULD be DECIMAL i.e. if you are missing part 0A of 12\n"
    "Then send /reqfil %s P10 (NOT P0A Please!)\n"
    "\n"
    "This message was generated by QQ0ZZZ's ZEB-7 server Ver 1.32R\n"
    "\n"
    "/EX\n";
const char kAckQueuedPart[] =
    "Your part of file %s is on its way\n"
    "Since l am using a delayed send it might take a few days for it to\n"
    "reach you.\n"
    "\n"
    "This message was generated by QQ0ZZZ's ZEB-7 server Ver 1.32R\n"
    "\n"
    "/EX\n";

// Has 7plus encode the file (or the part asked for) into `tmp_dir`.
void encode(Run& run, const Request& req, const Entry& e, const std::string& tmp_dir) {
  const Config& c = run.cfg;
  const bool out_dir = c.p7ver >= 215;  // such a 7plus takes an output directory
  std::vector<std::string> args = {"-y", "-sb", strprintf("%d", c.size)};
  std::string cmd;
  if (req.part) {
    args.push_back("-r");
    args.push_back(req.fpart);
  }
  args.push_back(plat::native(e.in_name));
  if (out_dir) {
    args.push_back(plat::native(tmp_dir) + "/");
    cmd = req.part ? strprintf("%s\\7plus -y -sb %d -r %s %s %s\\ >7presu", c.zeb.c_str(),
                               c.size, req.fpart.c_str(), e.in_name.c_str(), tmp_dir.c_str())
                   : strprintf("%s\\7plus -y -sb %d %s %s\\ >7presu", c.zeb.c_str(), c.size,
                               e.in_name.c_str(), tmp_dir.c_str());
  } else {
    cmd = req.part ? strprintf("%s\\7plus -y -sb %d -r %s %s >7presu", c.zeb.c_str(), c.size,
                               req.fpart.c_str(), e.in_name.c_str())
                   : strprintf("%s\\7plus -y -sb %d %s >7presu", c.zeb.c_str(), c.size,
                               e.in_name.c_str());
    run.trace("changed to Temp Directory\n");
  }
  run_7plus(run, args);

  if (c.debug) {
    run.trace("\n7+ Command line : %s\n\n7+ Returned \n", cmd.c_str());
    plat::File presu;
    if (presu.open("7presu", "rt")) {
      bool ok = true;
      if (run.dbg.is_open()) copy_rest(run, presu, run.dbg, ok);
    } else {
      run.trace("Can't open the 7presu file\n");
    }
    run.trace("\n***End of /reqfil Debug Info\n");
  }
  plat::remove_file("7presu");
}

// Appends one message per file in `tmp_dir` to `out`, deleting each file
// once it is written. Returns the number of files found; `ok` turns false
// when a write failed.
int send_parts(Run& run, const Request& req, const std::string& tmp_dir, plat::File& out,
               bool& ok) {
  int n = 0;
  for (const std::string& name : plat::list_files(tmp_dir)) {
    ++n;
    std::string path = tmp_dir + "\\" + name;
    plat::File part;
    if (!part.open(path, "rt")) {
      run.trace("Can't open %s\n", path.c_str());
      ok = false;
      continue;
    }
    std::string first;
    part.read_line(first, 80);
    const char* to = run.Senders_callsign.c_str();
    const char* me = run.Users_callsign.c_str();
    std::string head =
        req.part ? strprintf("sp%s<%s\n7+ : %s\n\n", to, me, name.c_str())
                 : strprintf("sp%s<%s\n7+ : %s/%02X\n\n", to, me, name.c_str(),
                             static_cast<unsigned>(part_count(first)) & 0xffffu);
    ok = out.write(head) && ok;
    ok = out.write(std::string(kFooter) + "\n") && ok;
    part.seek(0);
    char last = copy_rest(run, part, out, ok);
    // "/EX" on a line of its own, or the host runs this part into the next.
    if (last != 0 && last != '\n') ok = out.write("\n") && ok;
    ok = out.write("/EX\n") && ok;
    part.close();
    plat::remove_file(path);
  }
  return n;
}

}  // namespace

int do_send_file(Run& run, std::string& prog) {
  run.trace("***Start of /reqfil DEBUG Info\n");
  Request req;
  if (!parse_request(prog, req)) {
    do_error(run, 3, prog);
    return kBadPart;
  }
  run.trace("Request : File Name %s Part %s\n\n", req.fname.c_str(), req.fpart.c_str());

  plat::File dirc;
  const std::string dirc_path = run.in_zeb(run.cfg.dirc);
  // A directory under the Dirc file's name (an empty `dirc` setting names the
  // host directory itself) is no list of files.
  if (plat::is_directory(dirc_path) || !dirc.open(dirc_path, "rt")) {
    do_error(run, 2, prog);
    return kNoDirc;
  }
  Entry e;
  look_up(run, dirc, req.fname, e);
  dirc.close();
  if (!e.found) {
    run.trace("************* Not Found ************\n");
    run.trace("\n***End of debug Info***\n");
    do_error(run, e.matched ? 4 : 1, prog);
    return e.matched ? kFileMissing : kNotListed;
  }

  if (e.text) {
    if (!do_send_text(run, e.in_name)) {
      do_error(run, 3, prog);
      return kBadPart;
    }
    return req.part ? kSentPart : kSentWhole;
  }

  // This run's own directory: what a stopped run left in its directory is
  // removed by the repair at start and never goes out as parts of this file.
  std::string tmp_dir = run.in_zeb(work_dir_name());
  plat::make_dir(tmp_dir);
  for (const std::string& name : plat::list_files(tmp_dir)) {
    run.trace("Removed %s\\%s left by an earlier run\n", tmp_dir.c_str(), name.c_str());
    plat::remove_file(tmp_dir + "\\" + name);
  }
  bool can_encode = plat::is_directory(tmp_dir);
  if (!can_encode) run.trace("Can't make %s\n", tmp_dir.c_str());

  const bool queued = run.cfg.Num_per != 0;
  std::string out_name = append_target(run, queued ? "mail.7" : "mail.in");
  if (can_encode) {
    if (run.cfg.p7ver >= 215) {
      encode(run, req, e, tmp_dir);
    } else if (plat::change_dir(tmp_dir)) {
      encode(run, req, e, tmp_dir);
      plat::change_dir(run.cfg.zeb);
    } else {
      // Never let the encoder write its parts anywhere else.
      run.trace("Can't change to %s\n", tmp_dir.c_str());
      can_encode = false;
    }
  }

  plat::File out;
  // A request that fails is taken back out of the output whole: a message
  // cut off there, or parts the counter does not know of, would run into
  // the messages of the next request.
  const long long before = std::max<long long>(plat::file_size(out_name), 0);
  bool ok = out.open(out_name, "at");
  if (!ok) run.trace("Can't open %s\n", out_name.c_str());
  int Num_count = 0;
  if (ok) {
    Num_count = send_parts(run, req, tmp_dir, out, ok);
    ok = out.close() && ok;
    if (!ok) run.trace("Can't write %s\n", out_name.c_str());
  }
  // Parts that could not be written are not sent; nothing is kept for later.
  for (const std::string& name : plat::list_files(tmp_dir))
    plat::remove_file(tmp_dir + "\\" + name);
  plat::remove_dir(tmp_dir);

  auto take_back = [&] {
    if (Num_count > 0 && !plat::truncate_file(out_name, before))
      run.trace("Can't take the parts back out of %s\n", out_name.c_str());
  };
  if (Num_count == 0 || !ok) {
    take_back();
    if (Num_count == 0 && ok) run.trace("7plus made no parts of %s\n", e.in_name.c_str());
    // A whole file that could not be encoded is no wrong part number: the
    // requester is not told so, and nothing is counted.
    if (req.part) do_error(run, 3, prog);
    return kBadPart;
  }
  // Parts the counter does not know of are never released: not sent.
  if (queued && !count_queued(run, Num_count)) {
    take_back();
    do_error(run, 3, prog);
    return kBadPart;
  }

  const char* f = req.fname.c_str();
  std::string ack = strprintf("sp%s<%s\nAck for /reqfil\n\n", run.Senders_callsign.c_str(),
                              run.Users_callsign.c_str());
  if (!queued)
    ack += strprintf(kAckNow, f, f, f);
  else if (!req.part)
    ack += strprintf(kAckQueued, f, f, f);
  else
    ack += strprintf(kAckQueuedPart, f);
  append_import(run, ack);
  return req.part ? kSentPart : kSentWhole;
}
