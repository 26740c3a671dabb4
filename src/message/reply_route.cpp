/*
 * Completes the sender's address for replies, then sends an acknowledgement if one was asked for.
 * The sender is kept when it already holds '@'. Otherwise the route word of the last R: line is
 * appended, and failing that the matching line of hroute.zeb replaces the sender whole.
 */
#include "message/reply_route.h"

#include "host/text.h"
#include "replies/ack.h"

// Example: "R:x @:ABC.DEF y" gives "ABC.DEF". The colons and blanks after the first '@' are
// skipped and the word ends at the next blank; the result is empty when either is missing.
std::string route_word(const std::string& rline) {
  size_t at = rline.find('@');
  if (at == std::string::npos) return std::string();
  size_t start = rline.find_first_not_of(": ", at + 1);
  if (start == std::string::npos) return std::string();
  size_t end = rline.find(' ', start);
  return rline.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The line of "%s\hroute.zeb" that begins with the sender, or nothing.
bool home_route(Run& run, std::string& found) {
  plat::File f;
  if (!f.open(run.in_zeb("hroute.zeb"), "rt")) return false;
  std::string line;
  while (f.read_line(line, 80)) {
    line = c_line(line);
    // Only the sender's length is compared, so a line for a longer callsign that begins with it
    // also matches.
    if (same_nocase(line, run.Senders_callsign, run.Senders_callsign.size())) {
      found = line;
      drop_line_break(found);
      return true;
    }
  }
  return false;
}

}  // namespace

void resolve_route(Run& run, plat::File& msg) {
  std::string& sender = run.Senders_callsign;
  if (sender.find('@') != std::string::npos) {
    run.trace("Found callsign as : %s\n", sender.c_str());
  } else {
    run.trace("No route info trying Rlines\n");
    if (run.rline.find('@') != std::string::npos) {
      sender += "@";
      sender += route_word(run.rline);
      run.trace("Found Route as : %s\n", sender.c_str());
    } else {
      run.trace("No Rline info found trying Hroute\n");
      std::string line;
      if (home_route(run, line)) {
        sender = line;
        run.trace("Found Route as : %s\n", sender.c_str());
      } else {
        run.trace("Not in Hroute\n");
      }
    }
  }
  // Whichever branch set the sender, a trailing line break is removed here.
  drop_line_break(sender);

  // A message that is itself one of our acknowledgements gets none back.
  if (run.ack != 0 && run.msg_title.compare(0, 8, "ZEB-7 QS") != 0 &&
      run.msg_title.compare(0, 8, "ZEB-7 AC") != 0)
    do_ack(run, run.ack == 1 ? 'a' : 'q');

  std::string first;
  // Reopens the message file from its start; a failed open leaves `first` empty.
  if (msg.open(run.infile, "rt")) msg.read_line(first, 80);
}
