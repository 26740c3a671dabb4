// ZEB-7: companion server for the ZEB packet-radio mailbox. The host runs it
// once for every stored message, and now and then with the word UPDATE.
// The whole run lives in the library (see zeb7_main.h) so that harnesses can
// drive it in-process; the program's own main only finds where it lies.
#include "zeb7_main.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "config/config.h"
#include "config/layout.h"
#include "config/run.h"
#include "config/startup.h"
#include "host/commit.h"
#include "housekeeping/update.h"
#include "message/acceptance.h"
#include "message/attachment.h"
#include "message/body_scan.h"
#include "message/reply_route.h"
#include "message/request_log.h"
#include "message/requests.h"
#include "platform/disk.h"
#include "platform/platform.h"
#include "server/send_queue.h"

#include <unistd.h>

// The test build that makes a chosen disk call fail; zeb-7 itself never has it.

namespace {

// Closes everything and leaves the carriage return the host waits for.
int end_with_keystroke(Run& run) {
  run.dbg.close();
  std::fflush(stdout);
  plat::push_carriage_return();  // refused or no terminal: nothing to do
  return 0;
}

int usage_exit() {
  std::string banner = usage_banner();
  std::fwrite(banner.data(), 1, banner.size(), stdout);
  std::fflush(stdout);
  return 1;
}

int update_mode(Run& run) {
  run.open_trace();
  run.trace("****Start of Main DEBUG Info****\n");
  update(run);
  if (run.cfg.Num_per != 0) release_check(run);
  tell_published(run, run.commit->publish(run));
  run.trace("****END of Main DEBUG Info****\n");
  return end_with_keystroke(run);
}

int message_mode(Run& run) {
  plat::File msg;
  if (run.infile.empty() || !msg.open(run.infile, "rt")) return usage_exit();
  if (accept_message(run, msg) == Accept::Drop) {
    tell_published(run, run.commit->publish(run));
    return 0;
  }
  if (run.type == 'p' && run.User == 0) {
    scan_body(run, msg);
    msg.close();
    resolve_route(run, msg);
  }
  capture_attachment(run, msg);
  msg.close();
  serve_requests(run);
  tell_published(run, run.commit->publish(run));
  run.trace("\n****End of Main DEBUG Info****\n");
  return 0;
}

}  // namespace

int zeb7_main(int argc, char** argv, const std::string& program_path) {
  Run run;
  run.d = plat::today();
  run.Config_dir = program_path;
  if (argc > 1) run.infile = argv[1];
  if (argc > 3) run.Users_callsign = argv[3];

  unsigned long fr = plat::free_memory();
  if (!run.infile.empty() && run.infile[0] == 'F') {
    std::printf("Heap free - %lu K\n", fr / 1024);
    return 0;
  }
  run.BufSize = adjust_bufsize(run.BufSize, fr);

  run.Config_dir = config_path_for(run.Config_dir);
  if (read_config(run.Config_dir, run.cfg) != ConfigResult::Ok) {
    // An unreadable file is shown the same way as one of the wrong version,
    // so a misplaced configuration is noticed at once.
    std::fputs(kWrongVersion, stdout);
    return end_with_keystroke(run);
  }
  // A directory left empty would put the station's files at the filesystem
  // root: nothing is done until the operator has corrected it.
  if (std::optional<LayoutFault> fault = layout_fault(run.cfg)) {
    std::string text = layout_fault_message(*fault, run.Config_dir);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return end_with_keystroke(run);
  }
  // Checked above, and they stay where they are while the run lasts.
  plat::pin_dirs({run.cfg.zeb, run.cfg.zeb_capture, run.cfg.MoveDir});

  // One run at a time per station, for the whole run: the lock waits as long
  // as another run holds it, and the kernel frees it when a run dies.
  const int lock = plat::disk().lock(plat::native(run.in_zeb("zeb-7.lck")));
  // Given back when the run ends: a harness running many runs in one
  // process would otherwise keep one descriptor per run.
  struct LockHolder {
    int fd;
    ~LockHolder() {
      if (fd >= 0) ::close(fd);
    }
  } holder{lock};
  if (lock < 0) {
    run.open_trace();
    run.trace("Can't lock %s: running alone is not certain\n", run.in_zeb("zeb-7.lck").c_str());
  }
  Commit::repair(run);
  Commit commit(run.cfg.zeb, std::to_string(static_cast<long>(::getpid())));
  run.commit = &commit;

  if (run.infile == "UPDATE") return update_mode(run);
  return message_mode(run);
}
