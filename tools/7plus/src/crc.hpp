#pragma once
// The 16-bit check used everywhere in 7PLUS files: polynomial 0x1021 in the
// "augmented" form (start 0, each byte shifted in after the table step).
#include <cstddef>
#include <cstdint>

namespace sevenplus {

extern const uint16_t kCrcTable[256];

inline uint16_t crc_step(uint16_t crc, uint8_t c) {
    return static_cast<uint16_t>(kCrcTable[crc >> 8] ^ (((crc & 0xFF) << 8) | c));
}

uint16_t crc(const uint8_t* p, size_t n, uint16_t start = 0);
// Same CRC over p[n-1], p[n-2], ..., p[0]: the outer check of every line.
uint16_t crc_reverse(const uint8_t* p, size_t n);

// How a CRC from 0 changes when one byte of the message is xored with
// `delta` and `after` bytes follow it. The check is linear in the message, so
// crc(m ^ e) == crc(m) ^ crc(e), and crc(e) of a lone byte followed by zeros
// does not depend on m: trying every value at every place of a line costs a
// table lookup each instead of a pass over the line. `after` is less than
// kCrcChangeReach.
constexpr size_t kCrcChangeReach = 72;
uint16_t crc_change(uint8_t delta, size_t after);

}  // namespace sevenplus
