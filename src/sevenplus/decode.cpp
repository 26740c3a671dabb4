#include "sevenplus/decode.h"

#include <optional>
#include <string>

#include "host/format.h"
#include "host/import_file.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/filing.h"
#include "sevenplus/run_7plus.h"
#include "sevenplus/workdir.h"

namespace {

// The error report 7plus left for the sender, if any, goes back to him under
// the name he gave the file (`base_sent`).
void send_error_report(Run& run, const WorkDir& work, const std::string& base,
                       const std::string& base_sent) {
  run.prog = base_sent + ".ERR";
  std::string path = work.in(base + ".ERR");
  std::string report;
  if (!block_copy(run, path, report)) return;
  std::string text = reply_address(run) + strprintf("7+: %s\n", run.prog.c_str()) + "\n" +
                     report + "\n\n" + kFooter + "\n/EX\n";
  // Kept (it goes back to the capture directory) when it could not be sent,
  // so that nothing is lost.
  if (append_import(run, text)) plat::remove_file(path);
}

std::string decoded_notice(const Run& run, const SuccessLine& done) {
  return notice_address(run) +
         strprintf("7+: Decoded %s\n\nFile Complete : %s\n", done.name.c_str(),
                   done.detail.c_str()) +
         "/EX\n";
}

}  // namespace

int do_7(Run& run, char type, uint8_t User) {
  int comp = 0;
  const Config& cfg = run.cfg;
  // Parts lie in the capture directory under lower-case names, and every
  // 7plus on Linux looks for exactly the base it is given in lower case.
  const std::string base_sent = base_name(run.prog);
  const std::string base = lower_name(base_sent);

  std::string cmd = strprintf("%s\\7plus.exe -k %s >7presu", cfg.zeb.c_str(), base.c_str());
  run.trace("***Start of 7 Plus DEBUG Info\n");
  WorkDir work(run);
  if (!work.ok()) return 0;
  work.bring_in(base);
  run.trace("do_7: called 7plus from %s with :\n%s\n", cfg.zeb_capture.c_str(), cmd.c_str());
  work.run_7plus({"-k", base});

  std::string presu = work.in("7presu");
  if (cfg.debug && run.dbg.is_open()) {
    run.trace("Return:\n");
    if (block_copy(run, presu, run.dbg)) run.trace("***End of 7 Plus DEBUG Info\n");
  }

  if (User == 0 || type == 'b') send_error_report(run, work, base, base_sent);

  std::optional<SuccessLine> done;
  for (const std::string& line : read_7presu(work.path())) {
    // A 7plus that kept the state of an earlier, damaged decode finishes the
    // file with the parts now here as a correction, and says so.
    const bool decoded = line.find("Decoding successful!") != std::string::npos;
    const bool corrected = !decoded && line.find("Correction successful!") != std::string::npos;
    if (!decoded && !corrected) continue;
    // Only the first success line counts.
    done = parse_success(line, false);
    if (!done || !usable_name(done->name, kMaxProgName)) {
      run.trace("Decoded file name refused, not a plain file name: %s%s", line.c_str(),
                line.ends_with('\n') ? "" : "\n");
      done.reset();
    }
    break;
  }

  if (done) {
    Filed filed = file_finished(run, work, done->name);
    if (filed == Filed::Refused) {
      append_import(run, refused_notice(run, done->name));
    } else {
      run.prog = done->name;
      comp = 1;
    }
    switch (filed) {
      case Filed::Kept:
        if (cfg.move == 0) append_import(run, decoded_notice(run, *done));
        break;
      case Filed::Exists:
        append_import(run, notice_address(run) +
                               strprintf("File Exists\n\nFile %s Exists in Dir %s\nNot Moved\n",
                                         done->detail.c_str(), cfg.MoveDir.c_str()) +
                               "/EX\n");
        break;
      case Filed::Moved:
        append_import(run, notice_address(run) +
                               strprintf("File Decoded & Moved\n\nFile %s moved to %s\n\n",
                                         done->detail.c_str(), cfg.MoveDir.c_str()) +
                               "/EX\n");
        break;
      case Filed::Failed:
        // The file is complete where it lies: say so, as without a move.
        append_import(run, decoded_notice(run, *done));
        break;
      case Filed::Refused:
        break;
    }
  }
  work.send_back();
  return comp;
}
