// The size of a listing before it is sent: the Dirc file less the pieces that
// begin with "&", as a file holding the kept pieces would store them.
//
// Pieces are what an 80-character line read gives: a line, or 80 characters
// of a longer one, with CR LF read as LF. A 50 MB Dirc file holds a million
// of them, so the size is not found piece by piece: a piece begins at a line
// start or 80 characters further, so only the "&"s and the CRs of the file
// are looked at, found with memchr a block at a time.
#pragma once

#include "platform/file.h"

struct ListingSize {
  long long bytes = 0;
  // True when the file holds a CR that is not part of a CR LF. Only then can
  // a kept piece end with a CR, or with a CR before its LF, and the listing
  // read back as a file differ from the kept pieces themselves.
  bool lone_cr = false;
  // True when the file holds no CR at all: every piece is then the bytes of
  // the file as they stand, and the listing can be sent a stretch at a time.
  bool no_cr = true;
};

// Reads `dirc` (open in binary mode) from its start, `block` bytes at a time.
ListingSize listing_size(plat::File& dirc, size_t block);
