#include "radix.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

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
// last 4). Each value becomes four characters, lowest digit first.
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

namespace {
// Sixteen characters at once, as vectors of bytes and of 32-bit lanes.
using Bytes = uint8_t __attribute__((vector_size(16)));
using Lanes = uint32_t __attribute__((vector_size(16)));

// The alphabet as arithmetic, so that a whole vector of characters turns
// into digits without a table: each left-out byte above 0x21 moves the
// later characters' digits down by one.
constexpr int arithmetic_value(unsigned c) {
    if (c < 0x21 || c > 0xFC || c == 0x2A || c == 0x7F || c == 0x91 || c == 0x93) return -1;
    return static_cast<int>(c) - 0x21 - (c > 0x2A) - (c > 0x7F) - (c > 0x91) - (c > 0x93);
}
constexpr bool alphabet_is_arithmetic() {
    for (unsigned c = 0; c < 256; ++c)
        if (arithmetic_value(c) != kValues[c]) return false;
    return true;
}
static_assert(alphabet_is_arithmetic());

// arithmetic_value() of 16 characters; `bad` gets all ones where one is
// outside the alphabet.
Bytes char_digits(Bytes c, Bytes& bad) {
    bad |= (Bytes)(c < 0x21) | (Bytes)(c > 0xFC) | (Bytes)(c == 0x2A) | (Bytes)(c == 0x7F) | (Bytes)(c == 0x91) |
           (Bytes)(c == 0x93);
    return c - 0x21 + (Bytes)(c > 0x2A) + (Bytes)(c > 0x7F) + (Bytes)(c > 0x91) + (Bytes)(c > 0x93);
}
Lanes times_radix(Lanes v) { return (v << 8) - (v << 5) - (v << 3); }  // 216 = 256 - 32 - 8
}  // namespace

bool decode_group(const uint8_t* in32, uint8_t* out31) {
    // Four characters, lowest digit first, are one little-endian word.
    uint8_t chars[32];
    std::memcpy(chars, in32, 32);
    if constexpr (std::endian::native != std::endian::little)
        for (int i = 0; i < 32; i += 4) std::swap(chars[i], chars[i + 3]), std::swap(chars[i + 1], chars[i + 2]);
    Bytes bad{};
    uint32_t v[8];
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
        Bytes c;
        std::memcpy(&c, chars + 16 * h, sizeof c);
        const Bytes d = char_digits(c, bad);
        Lanes x;
        std::memcpy(&x, &d, sizeof x);
        Lanes value = times_radix(x >> 24) + ((x >> 16) & 0xFF);
        value = times_radix(value) + ((x >> 8) & 0xFF);
        value = times_radix(value) + (x & 0xFF);
        bad |= (Bytes)(value > 0x7FFFFFFFu);  // 31 bits at most
        std::memcpy(v + 4 * h, &value, sizeof value);
    }
    uint64_t any[2];
    std::memcpy(any, &bad, sizeof any);
    if ((any[0] | any[1]) != 0) return false;
    // The 248 bits as four big-endian words; value k goes where encoding
    // took it from.
    uint64_t w[4] = {};
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const int bit = 31 * k;  // first bit of the value, from the top
        const int word = bit / 64, off = bit % 64;
        const int spill = off + 31 - 64;  // bits that run into the next word
        const uint64_t value = v[k];
        if (spill <= 0) {
            w[word] |= value << (64 - off - 31);
        } else {
            w[word] |= value >> spill;
            w[word + 1] |= value << (64 - spill);
        }
    }
    // Stored straight into the output: its last 8 bytes from the end of
    // the third word and the top of the fourth.
    w[3] = (w[2] << 56) | (w[3] >> 8);
    for (int i = 0; i < 4; ++i) {
        const uint64_t be = __builtin_bswap64(w[i]);
        std::memcpy(out31 + (i < 3 ? 8 * i : 23), &be, 8);
    }
    return true;
}

}  // namespace sevenplus
