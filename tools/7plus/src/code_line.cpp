#include "code_line.hpp"

#include <cstring>

#include "radix.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SEVENPLUS_CLMUL 1
#endif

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

#ifdef SEVENPLUS_CLMUL
// The same two checks by carry-less multiplication, where the processor has
// it: each check is the message, as a polynomial over GF(2), modulo the
// polynomial P. The 64 characters are four 128-bit pieces; each is moved to
// its place by multiplying its halves with x^(128k + 64) and x^(128k)
// modulo P, their sum is brought below 64 bits by folding its upper half
// with x^64 modulo P twice, and the remainder of that comes from a product
// with x^64 / P (Barrett). Forwards the first character is the highest, so
// each piece's bytes are reversed; backwards (the outer check) the pieces
// are taken as they lie, last first.
constexpr uint32_t kPoly = 0x11021;
constexpr uint64_t x_pow_mod(int n) {
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= kPoly;
    }
    return r;
}
constexpr uint64_t x64_over_poly() {
    uint64_t q = 0;
    uint32_t r = 0;
    for (int bit = 64; bit >= 0; --bit) {
        r = (r << 1) | (bit == 64);
        q <<= 1;
        if (r & 0x10000) r ^= kPoly, q |= 1;
    }
    return q;
}

// `piece` times x^(128 * n), brought below 80 bits modulo P.
template <int n>
__attribute__((target("pclmul,ssse3"))) __m128i shifted(__m128i piece) {
    const __m128i k = _mm_set_epi64x(static_cast<long long>(x_pow_mod(128 * n + 64)),
                                     static_cast<long long>(x_pow_mod(128 * n)));
    return _mm_xor_si128(_mm_clmulepi64_si128(piece, k, 0x11), _mm_clmulepi64_si128(piece, k, 0x00));
}

__attribute__((target("pclmul,ssse3"))) uint16_t crc_of_pieces(__m128i a, __m128i b, __m128i c, __m128i d) {
    // Each piece is moved to its place on its own: six independent products.
    const __m128i m = _mm_xor_si128(_mm_xor_si128(shifted<3>(a), shifted<2>(b)), _mm_xor_si128(shifted<1>(c), d));
    const __m128i x64 = _mm_cvtsi64_si128(static_cast<long long>(x_pow_mod(64)));
    const __m128i g = _mm_xor_si128(_mm_clmulepi64_si128(m, x64, 0x01), _mm_move_epi64(m));
    const auto t = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_xor_si128(_mm_clmulepi64_si128(g, x64, 0x01), g)));
    const __m128i mu = _mm_cvtsi64_si128(static_cast<long long>(x64_over_poly()));
    // Only the low 16 bits of the quotient reach the remainder's 16 bits.
    const uint64_t q = static_cast<uint64_t>(_mm_cvtsi128_si64(
                           _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(t >> 16)), mu, 0x00))) >>
                       48;
    const __m128i qp = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(q)), _mm_cvtsi64_si128(kPoly), 0x00);
    return static_cast<uint16_t>(t ^ static_cast<uint64_t>(_mm_cvtsi128_si64(qp)));
}

__attribute__((target("pclmul,ssse3"))) uint32_t clmul_checks(const uint8_t* l) {
    __m128i p[4];
    for (int i = 0; i < 4; ++i) p[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + 16 * i));
    const __m128i rev = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const uint16_t forwards = crc_of_pieces(_mm_shuffle_epi8(p[0], rev), _mm_shuffle_epi8(p[1], rev),
                                            _mm_shuffle_epi8(p[2], rev), _mm_shuffle_epi8(p[3], rev));
    const uint16_t backwards = crc_of_pieces(p[3], p[2], p[1], p[0]);
    return forwards | uint32_t{backwards} << 16;
}

const bool kHaveClmul = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}();
#endif

// The checks over places 0 to 63, by multiplication where it is there.
uint32_t checks64(const uint8_t* l) {
#ifdef SEVENPLUS_CLMUL
    if (kHaveClmul) return clmul_checks(l);
#endif
    return checks<64>(l);
}

}  // namespace

uint32_t checks_by_table(const uint8_t* l) { return checks<64>(l); }

bool checks_by_clmul([[maybe_unused]] const uint8_t* l, [[maybe_unused]] uint32_t& out) {
#ifdef SEVENPLUS_CLMUL
    if (!kHaveClmul) return false;
    out = clmul_checks(l);
    return true;
#else
    return false;
#endif
}

void encode_line(const uint8_t* data62, unsigned line_no, uint8_t* out69) {
    encode_group(data62, out69);
    encode_group(data62 + 31, out69 + 32);
    uint32_t c = checks64(out69);
    put_digits(out69 + 64, (uint32_t(line_no & 0x1FF) << 14) | inner(c), 3);
    c ^= kPlace.t[64][out69[64]] ^ kPlace.t[65][out69[65]] ^ kPlace.t[66][out69[66]];
    put_digits(out69 + 67, outer(c), 2);
}

bool check_line(const uint8_t* l, unsigned& line_no) {
    int64_t p = get_digits(l + 64, 3);
    int64_t q = get_digits(l + 67, 2);
    if (p < 0 || q < 0) return false;
    const uint32_t c = checks64(l) ^ kPlace.t[64][l[64]] ^ kPlace.t[65][l[65]] ^ kPlace.t[66][l[66]];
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
