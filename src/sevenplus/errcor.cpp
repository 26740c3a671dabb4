#include "sevenplus/errcor.h"

#include <optional>

#include "host/format.h"
#include "host/import_file.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/filing.h"
#include "sevenplus/run_7plus.h"
#include "sevenplus/workdir.h"

namespace {

// The offered file's name in a report's first line: the word that begins two
// characters after its first ":".
std::string offered_name(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon + 2 > line.size()) return {};
  std::string rest = line.substr(colon + 2);
  return rest.substr(0, rest.find_first_of(" \n"));
}

// The directory of a configuration directory line: its first word, without
// one trailing backslash.
std::string offer_dir(const std::string& entry) {
  size_t start = entry.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  std::string dir = entry.substr(start);
  dir = dir.substr(0, dir.find_first_of(" \n"));
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

bool is_readable_file(const std::string& path) {
  plat::File f;
  return f.open(path, "rb") && !plat::is_directory(path);
}

}  // namespace

void do_err(Run& run, const std::string& file_name) {
  const Config& cfg = run.cfg;
  run.trace("***Start of Err DEBUG Info\n");
  std::string offered = offered_name(run.prog);
  run.prog = offered;

  std::string found;
  if (!usable_name(offered, kMaxProgName)) {
    // Never look anything up for a name that could reach out of the offer
    // directories.
    run.trace("Offered file name refused, not a plain file name: %s\n", offered.c_str());
  } else {
    for (const std::string& entry : cfg.dir_list) {
      std::string dir = offer_dir(entry);
      run.trace("Found dir as : %s \nLooking for %s\\%s\n", dir.c_str(), dir.c_str(),
                offered.c_str());
      // A line without a directory names none: never look at the root for it.
      if (!dir.empty() && is_readable_file(dir + "\\" + offered)) {
        run.trace("**** Found it ****\n");
        found = dir;
        break;
      }
      run.trace("\t\tNot Found\n");
    }
  }
  if (found.empty()) {
    plat::remove_file(run.in_capture(file_name));
    run.trace("File Not Found\n");
    run.trace("***End of Err DEBUG Info\n");
    return;
  }

  // 7plus makes the correction file in a work directory of ours, never in
  // the offer directory: it names that file after the report's contents, and
  // the operator's files there are not ours to replace. It gets the report
  // under the lower-case name and the offered file by its full path, so that
  // any 7plus finds both whatever their case.
  const std::string base_sent = base_name(file_name);
  const std::string base = lower_name(base_sent);
  std::string report = run.in_capture(base + ".err");
  if (found.size() == 2 && found[1] == ':') found += "\\";
  std::string original = found.back() == '\\' || found.back() == '/' ? found + offered
                                                                    : found + "\\" + offered;
  {
    WorkDir work(run);
    work.bring_in_file(base + ".err", base + ".err");
    std::string cmd = strprintf("%s\\7plus.exe %s\\%s.err >7presu", cfg.zeb.c_str(),
                                cfg.zeb_capture.c_str(), base.c_str());
    run.trace("Changed into %s\n", work.path().c_str());
    run.trace("Do_err: called 7plus from %s with :\n%s\n", work.path().c_str(), cmd.c_str());
    work.run_7plus({base + ".err", plat::native(original)});

    if (cfg.debug && run.dbg.is_open()) {
      std::string result;
      if (block_copy(run, work.in("7presu"), result)) {
        run.trace("7PLUS returned :\n");
        run.trace_raw(result);
      } else {
        run.trace("**Error NO return from 7PLUS\n");
      }
    }

    std::string cor_name = base_sent + ".COR";
    std::string cor;
    if (block_copy(run, work.in(base + ".COR"), cor))
      append_import(run, reply_address(run) + strprintf("7+: %s\n\n", (cor_name + "\n").c_str()) +
                             cor + "\n\n" + kFooter + "\n/EX\n");
  }
  plat::remove_file(report);
  run.trace("Changed into %s\n", plat::current_dir().c_str());
  run.trace("***End of Err DEBUG Info\n");
}

void do_cor(Run& run, const std::string& file_name) {
  const Config& cfg = run.cfg;
  const std::string base_sent = base_name(file_name);
  const std::string base = lower_name(base_sent);
  run.trace("*** Start of cor DEBUG Info\n");
  std::string received = run.in_capture(file_name);

  if (!is_readable_file(run.in_capture(base + ".7mf")) &&
      !is_readable_file(run.in_capture(base + ".7pl"))) {
    run.trace("7MF/7PL file not found\n");
    plat::remove_file(received);
  } else {
    WorkDir work(run);
    const std::string cor_here = lower_name(file_name);
    work.bring_in_file(file_name, cor_here);
    work.bring_in(base);
    std::string cmd = strprintf("%s\\7plus.exe -k %s >7presu", cfg.zeb.c_str(), cor_here.c_str());
    run.trace("do_cor: called 7plus from %s with :\n%s\n", cfg.zeb_capture.c_str(), cmd.c_str());
    work.run_7plus({"-k", cor_here});
    plat::remove_file(received);

    bool opened = false;
    std::vector<std::string> lines = read_7presu(work.path(), &opened);
    std::optional<SuccessLine> done;
    if (opened) {
      run.trace("7PLUS returned :\n");
      for (const std::string& line : lines) {
        run.trace_raw(line);
        if (line.find("Correction successful!") == std::string::npos) continue;
        done = parse_success(line, true);
        if (!done || !usable_name(done->name, kMaxProgName)) {
          run.trace("Corrected file name refused, not a plain file name\n");
          done.reset();
        }
        break;
      }
    }
    if (done) {
      auto decoded = [&run, &done] {
        return notice_address(run) +
               strprintf("7+: Decoded %s\n\n%s\n", done->name.c_str(), done->detail.c_str()) +
               "/EX\n";
      };
      switch (file_finished(run, work, done->name)) {
        case Filed::Kept:
          if (cfg.move == 0) append_import(run, decoded());
          break;
        case Filed::Exists:
          append_import(run, notice_address(run) +
                                 strprintf("File Exists\n\nFile %s Exists in Dir %s\nNot Moved\n",
                                           done->name.c_str(), cfg.MoveDir.c_str()) +
                                 "/EX\n");
          break;
        case Filed::Moved:
          append_import(run, notice_address(run) +
                                 strprintf("7+: Corrected & Moved %s\n\n%s\n",
                                           done->name.c_str(), done->detail.c_str()) +
                                 "/EX\n");
          break;
        case Filed::Failed:
          // The file is complete where it lies: say so, as without a move.
          append_import(run, decoded());
          break;
        case Filed::Refused:
          append_import(run, refused_notice(run, done->name));
          break;
      }
    }
    work.send_back();
  }

  plat::remove_file(run.in_capture(base + ".err"));
  run.trace("***End of Cor DEBUG Info\n");
}
