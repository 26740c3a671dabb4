#include "radix.hpp"

#include <array>
#include <cstring>

namespace sevenplus {
namespace {
// Control characters, space, '*', DEL, 0x91 and 0x93 are left out so that
// the code survives mail gateways and terminals; the rest in byte order.
constexpr bool usable(unsigned c) {
    return c >= 0x21 && c <= 0xFC && c != 0x2A && c != 0x7F && c != 0x91 && c != 0x93;
}
constexpr std::array<uint8_t, kRadix> make_digits() {
    std::array<uint8_t, kRadix> d{};
    int n = 0;
    for (unsigned c = 0; c < 256; ++c)
        if (usable(c)) d[n++] = static_cast<uint8_t>(c);
    return d;
}
constexpr std::array<int16_t, 256> make_values() {
    std::array<int16_t, 256> v{};
    int n = 0;
    for (unsigned c = 0; c < 256; ++c) v[c] = usable(c) ? static_cast<int16_t>(n++) : int16_t{-1};
    return v;
}
constexpr auto kDigits = make_digits();
constexpr auto kValues = make_values();
static_assert(kDigits[0] == 0x21 && kDigits[215] == 0xFC);
}  // namespace

const uint8_t kDigitChar[kRadix] = {
#define D(i) kDigits[i], kDigits[i + 1], kDigits[i + 2], kDigits[i + 3]
#define D24(i) D(i), D(i + 4), D(i + 8), D(i + 12), D(i + 16), D(i + 20)
    D24(0), D24(24), D24(48), D24(72), D24(96), D24(120), D24(144), D24(168), D24(192),
#undef D24
#undef D
};

const int16_t kCharValue[256] = {
#define V(i) kValues[i], kValues[i + 1], kValues[i + 2], kValues[i + 3]
#define V16(i) V(i), V(i + 4), V(i + 8), V(i + 12)
    V16(0),   V16(16),  V16(32),  V16(48),  V16(64),  V16(80),  V16(96),  V16(112),
    V16(128), V16(144), V16(160), V16(176), V16(192), V16(208), V16(224), V16(240),
#undef V16
#undef V
};

namespace {
uint64_t load_be64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Two digits at a time: kPairChars.t[n] holds the characters of n % 216
// and n / 216 (n below 216 * 216), so a 31-bit value becomes its four
// characters by one division and two lookups.
constexpr uint32_t kPair = kRadix * kRadix;
struct PairChars {
    uint8_t t[kPair][2];
};
constexpr PairChars make_pair_chars() {
    PairChars p{};
    for (uint32_t n = 0; n < kPair; ++n) {
        p.t[n][0] = kDigits[n % kRadix];
        p.t[n][1] = kDigits[n / kRadix];
    }
    return p;
}
constexpr PairChars kPairChars = make_pair_chars();
}  // namespace

// The 31 bytes are one big-endian 248-bit number, cut into eight 31-bit
// values: value k is bits 31k to 31k+30, so it starts in byte 31k/8 at bit
// 31k%8 and lies within the 8 bytes from there (the last one within the
// last 4). Each value becomes four digits, lowest first, that is four bytes
// of a little-endian word.
void encode_group(const uint8_t* in31, uint8_t* out32) {
    uint32_t v[8];
#pragma GCC unroll 7
    for (int k = 0; k < 7; ++k) {
        const int bit = 31 * k;
        v[k] = static_cast<uint32_t>(load_be64(in31 + bit / 8) >> (33 - bit % 8)) & 0x7FFFFFFFu;
    }
    uint32_t last;
    std::memcpy(&last, in31 + 27, 4);
    v[7] = __builtin_bswap32(last) & 0x7FFFFFFFu;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const uint32_t hi = v[k] / kPair, lo = v[k] - hi * kPair;
        std::memcpy(out32 + 4 * k, kPairChars.t[lo], 2);
        std::memcpy(out32 + 4 * k + 2, kPairChars.t[hi], 2);
    }
}

bool decode_group(const uint8_t* in32, uint8_t* out31) {
    uint64_t v[8];
    bool bad = false;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const uint8_t* s = in32 + 4 * k;
        const int a = kCharValue[s[0]], b = kCharValue[s[1]], c = kCharValue[s[2]], d = kCharValue[s[3]];
        bad |= (a | b | c | d) < 0;
        v[k] = uint64_t(uint32_t(a)) + uint64_t(uint32_t(b)) * 216 + uint64_t(uint32_t(c)) * (216 * 216) +
               uint64_t(uint32_t(d)) * (216 * 216 * 216);
        bad |= (v[k] >> 31) != 0;
    }
    if (bad) return false;  // a character outside the alphabet or a value over 31 bits
    // The 248 bits as four big-endian words; value k goes where encoding
    // took it from.
    uint64_t w[4] = {};
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int bit = 31 * k;  // first bit of the value, from the top
        const int word = bit / 64, off = bit % 64;
        const int spill = off + 31 - 64;  // bits that run into the next word
        if (spill <= 0) {
            w[word] |= v[k] << (64 - off - 31);
        } else {
            w[word] |= v[k] >> spill;
            w[word + 1] |= v[k] << (64 - spill);
        }
    }
    uint8_t bytes[32];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const uint64_t be = __builtin_bswap64(w[i]);
        std::memcpy(bytes + 8 * i, &be, 8);
    }
    std::memcpy(out31, bytes, 31);
    return true;
}

}  // namespace sevenplus
