// Reading the host's section lists (MSG_PRIV.LST and the others): fixed
// 80-byte lines in rising message-number order, flag at character 0, number
// from character 1, title from character 45.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

// Lines are read this many characters at a time.
constexpr size_t kListLine = 80;
// Each backward step moves the read position this many bytes towards the
// start: ten lines, less the one just read.
constexpr long kListStep = 800;
// The title starts at this character.
constexpr size_t kTitleAt = 45;

// The message number of a list line: read from its second character on,
// blanks skipped, decimal digits up to the first other character. `value`
// is 0 when there are no digits; a number too large for 32 bits reads as
// the largest one. `at` is where its first digit stands.
struct ListNumber {
  int32_t value = 0;
  size_t at = 0;
  bool has_digits = false;
};
ListNumber list_number(std::string_view line);

// Finds where a forward pass has to begin so that it meets every line
// numbered above `limit`, without reading the list from its start: steps
// back kListStep bytes at a time from `from`, reading the line found there,
// while its number is above `limit`. Returns the offset of the last line so
// read, or 0 (the first line) once a step would reach back past the start.
long step_back(plat::File& list, long from, int32_t limit);
