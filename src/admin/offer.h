// What the Dirc file offers, entry by entry, as the file lookup finds it:
// where the file is, how big, how it would go out, and what is wrong with it.
#pragma once

#include <string>
#include <vector>

#include "admin/context.h"

struct OfferEntry {
  int line = 0;           // the directory line's place in the Dirc file
  std::string name;       // as the entry line gives it
  std::string directory;  // from the directory line
  std::string path;       // the file zeb-7 opens for a request of `name`
  bool text = false;      // sent as plain text, not 7PLUS
  long long bytes = -1;   // -1: cannot be read
  int parts = 0;          // messages a whole-file request makes; 0 unknown
  std::string problem;    // empty for a good entry
  bool serious = false;   // the problem can harm the station, not just fail a request
};

struct Offer {
  bool readable = false;  // the Dirc file could be opened
  std::string path;
  std::vector<OfferEntry> entries;
};

Offer load_offer(const Context& c);

// 7PLUS parts for `bytes` at part size `size` (the encoder's -sb): lines
// per part floor(size / 71) - 2, 62 bytes a line. 0 when the encoder would
// refuse (more than 255 parts, or no room for a line).
int sevenplus_parts(long long bytes, int size);
// Messages a text file of `bytes` makes at listing part size `dir_size`.
int text_parts(long long bytes, int dir_size);
