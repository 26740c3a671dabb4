#include "message/acceptance.h"

#include <optional>

#include "config/config.h"
#include "host/text.h"

namespace {

// The ignore list "%s\ignore.lst": one callsign (or prefix) per line. Lines
// past the table's size are not used; the count of them is returned so the
// trace can say so once it is open.
size_t load_ignore_list(Run& run) {
  run.Ignore.clear();
  plat::File f;
  if (!f.open(run.in_zeb("ignore.lst"), "rt")) return 0;
  size_t dropped = 0;
  while (std::optional<std::string> line = skip(f)) {
    std::string entry = c_line(*line);
    drop_line_break(entry);
    // A line that holds nothing before a NUL byte names nobody.
    if (entry.empty()) continue;
    if (run.Ignore.size() < kMaxIgnore)
      run.Ignore.push_back(entry);
    else
      ++dropped;
  }
  return dropped;
}

Accept drop_with(Run& run, const char* why) {
  run.trace("%s", why);
  run.trace("****END of Main DEBUG Info****\n");
  return Accept::Drop;
}

}  // namespace

Accept accept_message(Run& run, plat::File& msg) {
  size_t ignore_dropped = load_ignore_list(run);

  std::string header;
  bool have_header = msg.read_line(header, 80);
  header = c_line(header);
  upper_in_place(header);

  // The sysop's own messages are never touched, and leave no trace.
  if (header.find("SYSOP") != std::string::npos) return Accept::Drop;

  run.open_trace();
  run.trace("****Start of Main DEBUG Info****\n");
  if (ignore_dropped)
    run.trace("Ignore list holds more than %zu entries: %zu not used.\n", kMaxIgnore,
              ignore_dropped);

  // Without a header, or without the "<" between recipient and sender,
  // there is nobody to answer: the message is left alone.
  if (!have_header) return drop_with(run, "Empty message file, nothing done.\n");
  size_t lt = header.find('<');
  if (lt == std::string::npos) return drop_with(run, "No '<' in the message header, nothing done.\n");

  run.deb = lt > 2 ? header.substr(2, lt - 2) : std::string();
  run.Senders_callsign = header.substr(lt + 1);
  drop_line_break(run.Senders_callsign);
  run.type = static_cast<char>((header.size() > 1 ? header[1] : '\0') | 0x20);

  if (run.type == 'p') {
    for (const std::string& entry : run.Ignore) {
      // The entry's last character does not take part.
      if (same_nocase(run.Senders_callsign, entry, entry.size() - 1)) {
        run.trace("Private Message from %s IGNORED!\n", run.Senders_callsign.c_str());
        run.trace("****END of Main DEBUG Info****\n");
        return Accept::Drop;
      }
    }
  }

  run.User = same_nocase(run.deb, run.Users_callsign, run.Users_callsign.size()) ? 0 : 1;

  run.msg_title.clear();
  msg.read_line(run.msg_title, 79);
  if (run.msg_title.compare(0, 16, "Undelivered mail") == 0) {
    run.trace("Undelivered mail aborting.\n");
    run.trace("****End of Main DEBUG Info****\n");
    return Accept::Drop;
  }
  return Accept::Go;
}
