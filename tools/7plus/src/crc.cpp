#include "crc.hpp"

#include <array>

namespace sevenplus {
namespace {
constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i << 8;
        for (int b = 0; b < 8; ++b) v = (v & 0x8000) ? ((v << 1) ^ 0x1021) : (v << 1);
        t[i] = static_cast<uint16_t>(v);
    }
    return t;
}
constexpr auto kTable = make_table();

// kChange[k][d]: the CRC of the byte d followed by k zero bytes. A byte
// alone from 0 leaves itself (the table's row 0 is 0); each zero byte after
// it is one more step, and a byte of several bits is the XOR of its bits.
constexpr auto make_changes() {
    std::array<std::array<uint16_t, 256>, kCrcChangeReach> t{};
    for (unsigned d = 0; d < 256; ++d) t[0][d] = static_cast<uint16_t>(d);
    for (size_t k = 1; k < kCrcChangeReach; ++k) {
        for (unsigned b = 1; b < 256; b <<= 1) {
            const uint16_t c = t[k - 1][b];
            t[k][b] = static_cast<uint16_t>(kTable[c >> 8] ^ ((c & 0xFF) << 8));
        }
        for (unsigned d = 3; d < 256; ++d)
            if (d & (d - 1)) t[k][d] = t[k][d & (d - 1)] ^ t[k][d & -d];
    }
    return t;
}
constexpr auto kChange = make_changes();

}  // namespace

const uint16_t kCrcTable[256] = {
#define R(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
#undef R
};

uint16_t crc(const uint8_t* p, size_t n, uint16_t start) {
    uint16_t c = start;
    for (size_t i = 0; i < n; ++i) c = crc_step(c, p[i]);
    return c;
}

uint16_t crc_reverse(const uint8_t* p, size_t n) {
    uint16_t c = 0;
    while (n > 0) c = crc_step(c, p[--n]);
    return c;
}

uint16_t crc_change(uint8_t delta, size_t after) { return kChange[after][delta]; }

}  // namespace sevenplus
