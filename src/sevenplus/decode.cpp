#include "sevenplus/decode.h"

#include <optional>
#include <string>

#include "host/format.h"
#include "host/import_file.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "sevenplus/filing.h"
#include "sevenplus/run_7plus.h"

namespace {

std::string base_name(const std::string& name) { return name.substr(0, name.find('.')); }

// The error report 7plus left for the sender, if any, goes back to him.
void send_error_report(Run& run, const std::string& base) {
  run.prog = base + ".ERR";
  std::string path = run.in_capture(run.prog);
  std::string report;
  if (!block_copy(run, path, report)) return;
  std::string text = reply_address(run) + strprintf("7+: %s\n", run.prog.c_str()) + "\n" +
                     report + "\n\n" + kFooter + "\n/EX\n";
  // Kept when it could not be sent, so that nothing is lost.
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
  std::string base = base_name(run.prog);
  plat::DirSaver saved;
  // 7plus writes its files into the current directory: never let it run
  // anywhere but the capture directory.
  if (!plat::change_dir(cfg.zeb_capture)) {
    run.trace("Can't change into %s\n", cfg.zeb_capture.c_str());
    return 0;
  }

  std::string cmd = strprintf("%s\\7plus.exe -k %s >7presu", cfg.zeb.c_str(), base.c_str());
  run.trace("***Start of 7 Plus DEBUG Info\n");
  run.trace("do_7: called 7plus from %s with :\n%s\n", cfg.zeb_capture.c_str(), cmd.c_str());
  run_7plus(run, {"-k", base});

  std::string presu = run.in_capture("7presu");
  if (cfg.debug && run.dbg.is_open()) {
    run.trace("Return:\n");
    if (block_copy(run, presu, run.dbg)) run.trace("***End of 7 Plus DEBUG Info\n");
  }

  if (User == 0 || type == 'b') send_error_report(run, base);

  std::optional<SuccessLine> done;
  for (const std::string& line : read_7presu(cfg.zeb_capture)) {
    if (line.find("Decoding successful!") == std::string::npos) continue;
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
    run.prog = done->name;
    if (cfg.move == 0) append_import(run, decoded_notice(run, *done));
    comp = 1;
  }
  plat::remove_file(presu);

  if (done && cfg.move == 1) {
    switch (move_to_movedir(run, done->name)) {
      case MoveResult::Exists:
        append_import(run, notice_address(run) +
                               strprintf("File Exists\n\nFile %s Exists in Dir %s\nNot Moved\n",
                                         done->detail.c_str(), cfg.MoveDir.c_str()) +
                               "/EX\n");
        break;
      case MoveResult::Moved:
        append_import(run, notice_address(run) +
                               strprintf("File Decoded & Moved\n\nFile %s moved to %s\n\n",
                                         done->detail.c_str(), cfg.MoveDir.c_str()) +
                               "/EX\n");
        break;
      case MoveResult::Failed:
        // The file is complete where it lies: say so, as without a move.
        append_import(run, decoded_notice(run, *done));
        break;
    }
  }
  return comp;
}
