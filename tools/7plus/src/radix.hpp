#pragma once
// The 216-character alphabet and the packing of 31 bytes into 32 characters.
#include <cstdint>

namespace sevenplus {

constexpr int kRadix = 216;

// Character for digit value 0..215.
extern const uint8_t kDigitChar[kRadix];
// Digit value for a byte, or -1 when the byte is not a code character.
extern const int16_t kCharValue[256];

inline bool is_code_char(uint8_t c) { return kCharValue[c] >= 0; }

// 31 bytes -> 32 code characters.
void encode_group(const uint8_t* in31, uint8_t* out32);
// 32 code characters -> 31 bytes; false when a character or value is invalid.
bool decode_group(const uint8_t* in32, uint8_t* out31);

// Little-endian radix-216 number of `ndigits` characters.
inline void put_digits(uint8_t* out, uint32_t value, int ndigits) {
    for (int i = 0; i < ndigits; ++i) {
        out[i] = kDigitChar[value % kRadix];
        value /= kRadix;
    }
}
// Reads such a number; returns -1 for an invalid character.
inline int64_t get_digits(const uint8_t* in, int ndigits) {
    int64_t v = 0;
    int bad = 0;
    for (int i = ndigits - 1; i >= 0; --i) {
        const int d = kCharValue[in[i]];
        bad |= d;
        v = v * kRadix + d;
    }
    return bad < 0 ? -1 : v;
}

}  // namespace sevenplus
