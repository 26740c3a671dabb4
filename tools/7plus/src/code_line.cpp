#include "code_line.hpp"

#include <cstring>

#include "radix.hpp"

namespace sevenplus {
namespace {

// Both checks of a line are CRCs (polynomial 0x1021) started at 0, so each
// is linear over GF(2) in the line's bytes: the check of a line is the XOR
// of what each byte does at its place, whatever the other bytes are.
// kPlace.t[i][c] is what byte c at place i does to the inner check over
// places 0 to 63 (low 16 bits) and to the outer check over places 66 down
// to 0 (high 16 bits): one lookup per character gives both checks, and a
// changed character changes them by a lookup too.
constexpr uint16_t shift_in_zero(uint16_t x) {
    for (int b = 0; b < 8; ++b) x = (x & 0x8000) ? static_cast<uint16_t>((x << 1) ^ 0x1021) : static_cast<uint16_t>(x << 1);
    return x;
}
struct PlaceTable {
    uint32_t t[kLineChars - 2][256];
};
constexpr PlaceTable make_place_table() {
    PlaceTable p{};
    for (unsigned c = 0; c < 256; ++c) {
        uint16_t e = static_cast<uint16_t>(c);  // the check of c followed by k zero bytes
        for (int k = 0; k < kLineChars - 2; ++k) {
            if (k < 64) p.t[63 - k][c] |= e;
            p.t[k][c] |= uint32_t{e} << 16;
            e = shift_in_zero(e);
        }
    }
    return p;
}
constexpr PlaceTable kPlace = make_place_table();

// Both checks over places 0 to N-1, two running sums so that the lookups
// need not wait for each other.
template <int N>
uint32_t checks(const uint8_t* l) {
    uint32_t sum[2] = {0, 0};
#pragma GCC unroll 67
    for (int i = 0; i < N; ++i) sum[i % 2] ^= kPlace.t[i][l[i]];
    return sum[0] ^ sum[1];
}
uint32_t inner(uint32_t c) { return c & 0x3FFF; }
uint32_t outer(uint32_t c) { return (c >> 16) & 0x7FFF; }

}  // namespace

void encode_line(const uint8_t* data62, unsigned line_no, uint8_t* out69) {
    encode_group(data62, out69);
    encode_group(data62 + 31, out69 + 32);
    uint32_t c = checks<64>(out69);
    put_digits(out69 + 64, (uint32_t(line_no & 0x1FF) << 14) | inner(c), 3);
    c ^= kPlace.t[64][out69[64]] ^ kPlace.t[65][out69[65]] ^ kPlace.t[66][out69[66]];
    put_digits(out69 + 67, outer(c), 2);
}

bool check_line(const uint8_t* l, unsigned& line_no) {
    int64_t p = get_digits(l + 64, 3);
    int64_t q = get_digits(l + 67, 2);
    if (p < 0 || q < 0) return false;
    const uint32_t c = checks<67>(l);
    if (inner(c) != (p & 0x3FFF) || outer(c) != q) return false;
    if ((p >> 14) >= kMaxLinesPerPart) return false;
    line_no = static_cast<unsigned>(p >> 14);
    return true;
}

bool decode_line(const uint8_t* l, uint8_t* data62) {
    return decode_group(l, data62) && decode_group(l + 32, data62 + 31);
}

namespace {

// `cand` is a 69-character line whose character at `hole` is unknown.
bool fill_hole(uint8_t* cand, int hole, LineRange want, unsigned& line_no) {
    auto accept = [&] { return check_line(cand, line_no) && line_no >= want.first && line_no <= want.last; };
    if (hole < 64) {
        int64_t p = get_digits(cand + 64, 3);
        if (p < 0) return false;
        cand[hole] = 0;
        const uint32_t base = checks<64>(cand);
        const auto& row = kPlace.t[hole];
        for (int v = 0; v < kRadix; ++v) {
            uint8_t c = kDigitChar[v];
            if (inner(base ^ row[c]) != (p & 0x3FFF)) continue;
            cand[hole] = c;
            if (accept()) return true;
        }
        return false;
    }
    // The data is intact, so its check is fixed: the damaged digit of P or Q
    // must make P or Q agree with it.
    const int64_t c14 = inner(checks<64>(cand));
    if (hole < 67) {
        for (int v = 0; v < kRadix; ++v) {
            cand[hole] = kDigitChar[v];
            int64_t p = get_digits(cand + 64, 3);
            if (p >= 0 && (p & 0x3FFF) == c14 && accept()) return true;
        }
        return false;
    }
    const uint8_t other = cand[hole == 67 ? 68 : 67];
    put_digits(cand + 67, outer(checks<67>(cand)), 2);
    return cand[hole == 67 ? 68 : 67] == other && accept();
}

int bad_chars(std::string_view s) {
    int n = 0;
    for (unsigned char c : s) n += !is_code_char(c);
    return n;
}

}  // namespace

bool repair_line(std::string_view raw, LineRange want, uint8_t* out, unsigned& line_no) {
    const auto* r = reinterpret_cast<const uint8_t*>(raw.data());
    // A line with several non-code characters cannot be one edit away.
    if (bad_chars(raw) > 1) return false;
    if (raw.size() == kLineChars) {
        for (int i = 0; i < kLineChars; ++i) {
            std::memcpy(out, r, kLineChars);
            if (fill_hole(out, i, want, line_no)) return true;
        }
    } else if (raw.size() == kLineChars - 1) {
        for (int i = 0; i < kLineChars; ++i) {
            std::memcpy(out, r, i);
            std::memcpy(out + i + 1, r + i, kLineChars - 1 - i);
            if (fill_hole(out, i, want, line_no)) return true;
        }
    } else if (raw.size() == kLineChars + 1) {
        for (int i = 0; i <= kLineChars; ++i) {
            std::memcpy(out, r, i);
            std::memcpy(out + i, r + i + 1, kLineChars - i);
            if (check_line(out, line_no) && line_no >= want.first && line_no <= want.last) return true;
        }
    }
    return false;
}

}  // namespace sevenplus
