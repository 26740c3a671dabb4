#include "radix.hpp"

#include <array>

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

void put_digits(uint8_t* out, uint32_t value, int ndigits) {
    for (int i = 0; i < ndigits; ++i) {
        out[i] = kDigitChar[value % kRadix];
        value /= kRadix;
    }
}

int64_t get_digits(const uint8_t* in, int ndigits) {
    int64_t v = 0;
    for (int i = ndigits - 1; i >= 0; --i) {
        int d = kCharValue[in[i]];
        if (d < 0) return -1;
        v = v * kRadix + d;
    }
    return v;
}

// The 31 bytes are one big-endian 248-bit number, cut into eight 31-bit values.
void encode_group(const uint8_t* in31, uint8_t* out32) {
    uint64_t acc = 0;
    int bits = 0;
    for (int k = 0; k < 8; ++k) {
        while (bits < 31) {
            acc = (acc << 8) | *in31++;
            bits += 8;
        }
        bits -= 31;
        uint32_t v = static_cast<uint32_t>(acc >> bits) & 0x7FFFFFFFu;
        acc &= (uint64_t{1} << bits) - 1;
        uint8_t* o = out32 + 4 * k;
        o[0] = kDigitChar[v % kRadix];
        v /= kRadix;
        o[1] = kDigitChar[v % kRadix];
        v /= kRadix;
        o[2] = kDigitChar[v % kRadix];
        o[3] = kDigitChar[v / kRadix];
    }
}

bool decode_group(const uint8_t* in32, uint8_t* out31) {
    uint64_t acc = 0;
    int bits = 0;
    for (int k = 0; k < 8; ++k) {
        const uint8_t* s = in32 + 4 * k;
        int a = kCharValue[s[0]], b = kCharValue[s[1]], c = kCharValue[s[2]], d = kCharValue[s[3]];
        if ((a | b | c | d) < 0) return false;
        uint64_t v = uint64_t(a) + uint64_t(b) * 216 + uint64_t(c) * 216 * 216 + uint64_t(d) * 216 * 216 * 216;
        if (v > 0x7FFFFFFFu) return false;
        acc = (acc << 31) | v;
        bits += 31;
        while (bits >= 8) {
            bits -= 8;
            *out31++ = static_cast<uint8_t>(acc >> bits);
        }
        acc &= (uint64_t{1} << bits) - 1;
    }
    return true;
}

}  // namespace sevenplus
