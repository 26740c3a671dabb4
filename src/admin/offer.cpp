/*
 * Lists what the Dirc file offers and checks each entry as a request would meet it. load_offer
 * reads entries with DircReader and works out the path zeb-7 would open for each. Each entry gets
 * at most one problem, checked in a fixed order, and the first that applies wins; the first three
 * kinds are marked serious. Size and part count are filled for any readable file. A 7PLUS part
 * count of 0 becomes a problem only when no earlier one was found.
 */
#include "admin/offer.h"

#include <set>

#include "host/text.h"
#include "platform/access.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "server/dirc_file.h"

int sevenplus_parts(long long bytes, int size) {
  // For example, size 5000 gives 5000/71 = 70, less 2, so 68 lines a part.
  long long per_part = size / 71 - 2;
  if (per_part <= 0) return 0;
  // Lines of 62 bytes, rounded up: 100000 bytes make 1613 lines, and (1613+67)/68 gives 24 parts.
  long long lines = (bytes + 61) / 62;
  // An empty file still makes one part.
  long long parts = lines == 0 ? 1 : (lines + per_part - 1) / per_part;
  return parts > 255 ? 0 : static_cast<int>(parts);
}

int text_parts(long long bytes, int dir_size) {
  // The same count as the text reply: whole dir_size steps until no more
  // than dir_size + 300 bytes are left.
  if (bytes < dir_size + 300) return 1;
  int p = 1;
  // For example, dir_size 2000 and 5000 bytes: 5000 > 2300 gives p=2, then 3000 > 2300 gives p=3,
  // and 1000 stops the loop, so 3 messages.
  for (long long g = bytes; g > dir_size + 300; g -= dir_size) ++p;
  return p;
}

Offer load_offer(const Context& c) {
  Offer o;
  o.path = c.in_zeb(c.cfg.dirc);
  plat::File f;
  // An empty Dirc setting, a directory or a failed open leaves readable false and no entries.
  if (c.cfg.dirc.empty() || plat::is_directory(o.path) || !f.open(o.path, "rt")) return o;
  o.readable = true;
  DircReader reader(f);
  DircEntry d;
  std::set<std::string> seen;
  while (reader.next(d)) {
    OfferEntry e;
    e.line = d.line;
    e.name = d.name;
    e.directory = d.dir;
    e.text = d.text;
    std::string upper = d.name;
    upper_in_place(upper);
    // A request is always for the upper-case name; the path is found
    // without regard to case.
    e.path = offered_path(d, upper);
    // seen is keyed by the upper-case name, so names that differ only in case count as duplicates,
    // and only the first escapes the duplicate problem.
    const bool first = seen.insert(upper).second;
    if (!d.dir_whole) {
      e.problem = "its directory line is cut off (80 characters, or the last line without a line "
                  "break): it is never found; shorten the line or end it with a line break";
      e.serious = true;
    } else if (!plat::is_plain_name(d.name, 13)) {
      e.problem = "\"" + d.name + "\" is no plain file name of at most 13 characters: give the "
                  "file a short name without paths";
      e.serious = true;
    } else if (plat::unmapped_drive(d.dir)) {
      e.problem = std::string("drive ") + plat::unmapped_drive(d.dir) +
                  ": has no mapping: set ZEB7_DRIVE_" + plat::unmapped_drive(d.dir);
      e.serious = true;
    } else if (!first) {
      e.problem = "an earlier entry offers the same name, so this one is never sent: remove one";
    } else if (!plat::is_readable_file(e.path)) {
      // exists tells a file that cannot be read apart from a missing one.
      e.problem = plat::exists(e.path) ? "the file cannot be read: check its permissions"
                                       : "the file is missing: requesters get error 4";
    }
    // This is checked apart from the problem chain, so an entry with a problem still gets its size
    // and parts when the file can be read.
    if (plat::is_readable_file(e.path)) {
      e.bytes = plat::file_size(e.path);
      e.parts = e.text ? text_parts(e.bytes, c.cfg.dir_size) : sevenplus_parts(e.bytes, c.cfg.size);
      if (e.problem.empty() && e.parts == 0)
        e.problem = "too big for 7PLUS at this part size (more than 255 parts): raise the part size "
                    "or offer it as text";
    }
    o.entries.push_back(std::move(e));
  }
  return o;
}
