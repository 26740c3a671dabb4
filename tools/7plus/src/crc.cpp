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

// kSlice[k][v]: effect of byte v followed by k zero bytes on the register.
struct SliceTables {
    uint16_t t[8][256];
    SliceTables() : t{} {
        for (unsigned v = 0; v < 256; ++v) t[0][v] = kTable[v];
        for (int k = 1; k < 8; ++k)
            for (unsigned v = 0; v < 256; ++v)
                t[k][v] = static_cast<uint16_t>((t[k - 1][v] << 8) ^ kTable[t[k - 1][v] >> 8]);
    }
};
const SliceTables kSlice;

// The plain (non-augmented) form, start 0: the augmented CRC of a message is
// this CRC of all but its last two bytes, XORed with those two bytes.
uint16_t plain_crc(const uint8_t* p, size_t n) {
    uint16_t c = 0;
    const auto& t = kSlice.t;
    while (n >= 8) {
        uint16_t x = static_cast<uint16_t>(c ^ ((p[0] << 8) | p[1]));
        c = t[7][x >> 8] ^ t[6][x & 0xFF] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^
            t[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) c = static_cast<uint16_t>((c << 8) ^ t[0][(c >> 8) ^ *p++]);
    return c;
}
}  // namespace

uint16_t crc_fast(const uint8_t* p, size_t n) {
    if (n < 2) return crc(p, n);
    return static_cast<uint16_t>(plain_crc(p, n - 2) ^ ((p[n - 2] << 8) | p[n - 1]));
}

uint16_t crc_reverse_fast(const uint8_t* p, size_t n) {
    uint8_t r[128];
    if (n > sizeof r) return crc_reverse(p, n);
    for (size_t i = 0; i < n; ++i) r[i] = p[n - 1 - i];
    return crc_fast(r, n);
}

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

}  // namespace sevenplus
