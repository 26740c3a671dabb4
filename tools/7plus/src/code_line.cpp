#include "code_line.hpp"

#include <array>
#include <cstring>

#include "crc.hpp"
#include "radix.hpp"

namespace sevenplus {

void encode_line(const uint8_t* data62, unsigned line_no, uint8_t* out69) {
    encode_group(data62, out69);
    encode_group(data62 + 31, out69 + 32);
    uint32_t p = (uint32_t(line_no & 0x1FF) << 14) | (crc_fast(out69, 64) & 0x3FFF);
    put_digits(out69 + 64, p, 3);
    put_digits(out69 + 67, crc_reverse_fast(out69, 67) & 0x7FFF, 2);
}

bool check_line(const uint8_t* l, unsigned& line_no) {
    int64_t p = get_digits(l + 64, 3);
    int64_t q = get_digits(l + 67, 2);
    if (p < 0 || q < 0) return false;
    if ((crc_fast(l, 64) & 0x3FFF) != (p & 0x3FFF)) return false;
    if ((crc_reverse_fast(l, 67) & 0x7FFF) != q) return false;
    if ((p >> 14) >= kMaxLinesPerPart) return false;
    line_no = static_cast<unsigned>(p >> 14);
    return true;
}

bool decode_line(const uint8_t* l, uint8_t* data62) {
    return decode_group(l, data62) && decode_group(l + 32, data62 + 31);
}

namespace {

// The CRC is linear over GF(2) when it starts at 0, so the effect of byte i
// of a 64-byte block on the result does not depend on the other bytes.
// kEffect[i][d] is the CRC of 64 zero bytes with byte i set to d; with it a
// changed data character is found by table lookup instead of recomputing.
struct EffectTable {
    std::array<std::array<uint16_t, 256>, 64> t{};
    EffectTable() {
        for (unsigned d = 0; d < 256; ++d) {
            uint16_t c = crc_step(0, static_cast<uint8_t>(d));
            for (int i = 63; i >= 0; --i) {
                t[i][d] = c;
                c = crc_step(c, 0);
            }
        }
    }
};
const EffectTable& effect() {
    static const EffectTable e;
    return e;
}

// `cand` is a 69-character line whose character at `hole` is unknown.
bool fill_hole(uint8_t* cand, int hole, unsigned& line_no) {
    if (hole < 64) {
        int64_t p = get_digits(cand + 64, 3);
        if (p < 0) return false;
        cand[hole] = 0;
        uint16_t base = crc_fast(cand, 64);
        const auto& row = effect().t[hole];
        for (int v = 0; v < kRadix; ++v) {
            uint8_t c = kDigitChar[v];
            if (((base ^ row[c]) & 0x3FFF) != (p & 0x3FFF)) continue;
            cand[hole] = c;
            if (check_line(cand, line_no)) return true;
        }
        return false;
    }
    for (int v = 0; v < kRadix; ++v) {
        cand[hole] = kDigitChar[v];
        if (check_line(cand, line_no)) return true;
    }
    return false;
}

int bad_chars(std::string_view s) {
    int n = 0;
    for (unsigned char c : s) n += !is_code_char(c);
    return n;
}

}  // namespace

bool repair_line(std::string_view raw, uint8_t* out, unsigned& line_no) {
    const auto* r = reinterpret_cast<const uint8_t*>(raw.data());
    // A line with several non-code characters cannot be one edit away.
    if (bad_chars(raw) > 1) return false;
    if (raw.size() == kLineChars) {
        for (int i = 0; i < kLineChars; ++i) {
            std::memcpy(out, r, kLineChars);
            if (fill_hole(out, i, line_no)) return true;
        }
    } else if (raw.size() == kLineChars - 1) {
        for (int i = 0; i < kLineChars; ++i) {
            std::memcpy(out, r, i);
            std::memcpy(out + i + 1, r + i, kLineChars - 1 - i);
            if (fill_hole(out, i, line_no)) return true;
        }
    } else if (raw.size() == kLineChars + 1) {
        for (int i = 0; i <= kLineChars; ++i) {
            std::memcpy(out, r, i);
            std::memcpy(out + i, r + i + 1, kLineChars - i);
            if (check_line(out, line_no)) return true;
        }
    }
    return false;
}

}  // namespace sevenplus
