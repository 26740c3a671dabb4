// The building blocks: CRC, alphabet, 31-byte groups, code line checks and
// one-character repairs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "code_line.hpp"
#include "crc.hpp"
#include "meta_lines.hpp"
#include "radix.hpp"

namespace sevenplus {
namespace {

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(SevenPlusCrc, CheckValuesAndLineChecksAgree) {
    const std::string digits = "123456789";
    EXPECT_EQ(crc(u8(digits), digits.size()), 0xBEEF);
    const std::string augmented = digits + std::string(2, '\0');
    EXPECT_EQ(crc(u8(augmented), augmented.size()), 0x31C3);  // the XMODEM check value
    EXPECT_EQ(kCrcTable[1], 0x1021);
    EXPECT_EQ(kCrcTable[255], 0x1EF0);

    // The code lines compute their checks from a table by place; they must
    // be the plain CRCs: over the first 64 characters, and backwards over 67.
    std::mt19937 rng(7);
    uint8_t data[kLineBytes], line[kLineChars];
    for (int k = 0; k < 100; ++k) {
        for (auto& b : data) b = static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 0xFF : rng());
        encode_line(data, static_cast<unsigned>(k), line);
        EXPECT_EQ(get_digits(line + 64, 3), (k << 14) | (crc(line, 64) & 0x3FFF)) << k;
        EXPECT_EQ(get_digits(line + 67, 2), crc_reverse(line, 67) & 0x7FFF) << k;
    }
}

// The repair of header and long-name lines tries every byte at every place
// by updating the line's checks instead of computing them again: it must
// agree with the whole computation on every one of those changes, of good
// lines, of a damaged one that a single change mends, and of junk.
TEST(SevenPlusCrc, OneByteChangesCheckAsTheWholeLineDoes) {
    const Header h{.part = 2, .parts = 3, .dos_name = "TEXT5K.TXT", .file_size = 5032, .block_lines = 0x28};
    std::string damaged = make_header(h, 40);
    damaged[20] = 'Q';
    std::mt19937 rng(3);
    std::string junk(kLineChars, ' ');
    for (char& c : junk) c = static_cast<char>(rng());
    for (const std::string& line : {make_header(h, 40), make_long_name_line("Long File Name.data.bin"),
                                    make_footer("TEXT5K", 2, 3, 0x58221234), damaged, junk}) {
        const MetaChecks checks(line);
        int passing = 0;
        for (size_t at = 0; at < line.size(); ++at)
            for (int c = 0; c < 256; ++c) {
                std::string changed = line;
                changed[at] = static_cast<char>(c);
                const bool whole = meta_checks_ok(changed);
                ASSERT_EQ(checks.ok_with(at, static_cast<uint8_t>(c)), whole) << line << " at " << at << " byte " << c;
                passing += whole;
            }
        if (line == damaged) {
            EXPECT_GE(passing, 1);  // at least the mend itself
        }
    }
}

// Where the processor multiplies without carry, the checks come from that;
// the place table serves every other processor. Both are linear over GF(2),
// so agreeing on each single bit of the 64 characters means agreeing on
// every line; random lines check that the multiplication is linear.
TEST(SevenPlusCrc, TableAndMultiplicationAgree) {
    uint8_t line[64] = {};
    uint32_t by_clmul = 0;
    if (!checks_by_clmul(line, by_clmul)) GTEST_SKIP() << "no carry-less multiplication here";
    for (int place = 0; place < 64; ++place)
        for (int bit = 0; bit < 8; ++bit) {
            line[place] = static_cast<uint8_t>(1 << bit);
            ASSERT_TRUE(checks_by_clmul(line, by_clmul));
            ASSERT_EQ(by_clmul, checks_by_table(line)) << "place " << place << ", bit " << bit;
            line[place] = 0;
        }
    std::mt19937 rng(11);
    for (int k = 0; k < 1000; ++k) {
        for (auto& b : line) b = static_cast<uint8_t>(rng());
        ASSERT_TRUE(checks_by_clmul(line, by_clmul));
        ASSERT_EQ(by_clmul, checks_by_table(line)) << k;
    }
}

TEST(SevenPlusAlphabet, DigitsAreTheUsableBytesInOrder) {
    struct Case { int value; int byte; };
    for (Case c : {Case{0, 0x21}, {8, 0x29}, {9, 0x2B}, {92, 0x7E}, {93, 0x80}, {109, 0x90}, {110, 0x92},
                   {111, 0x94}, {215, 0xFC}}) {
        EXPECT_EQ(kDigitChar[c.value], c.byte) << c.value;
        EXPECT_EQ(kCharValue[c.byte], c.value) << c.value;
    }
    for (int never : {0x00, 0x0A, 0x0D, 0x20, 0x2A, 0x7F, 0x91, 0x93, 0xFD, 0xFF})
        EXPECT_FALSE(is_code_char(static_cast<uint8_t>(never))) << never;
}

TEST(SevenPlusGroup, RoundTripsAndRejectsValuesOver31Bits) {
    std::mt19937 rng(1);
    uint8_t in[31], enc[32], out[31];
    for (int k = 0; k < 200; ++k) {
        for (auto& b : in) b = static_cast<uint8_t>(rng());
        encode_group(in, enc);
        ASSERT_TRUE(decode_group(enc, out));
        ASSERT_EQ(0, std::memcmp(in, out, 31));
    }
    // All ones: the first 4 characters hold 2^31-1, the largest value.
    std::memset(in, 0xFF, 31);
    encode_group(in, enc);
    EXPECT_EQ(get_digits(enc, 4), 0x7FFFFFFF);
    put_digits(enc, 0x80000000u, 4);  // one more does not fit in 31 bits
    EXPECT_FALSE(decode_group(enc, out));
}

class SevenPlusLine : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(3);
        for (auto& b : data_) b = static_cast<uint8_t>(rng());
        encode_line(data_, 0x123, line_);
    }
    std::string line() const { return std::string(reinterpret_cast<const char*>(line_), kLineChars); }
    uint8_t data_[kLineBytes];
    uint8_t line_[kLineChars];
};

TEST_F(SevenPlusLine, ChecksHoldAndCarryLineNumber) {
    unsigned no = 0;
    ASSERT_TRUE(check_line(line_, no));
    EXPECT_EQ(no, 0x123u);
    uint8_t out[kLineBytes];
    ASSERT_TRUE(decode_line(line_, out));
    EXPECT_EQ(0, std::memcmp(out, data_, kLineBytes));
}

TEST_F(SevenPlusLine, OneWrongMissingOrExtraCharacterIsRepaired) {
    struct Damage { const char* what; int pos; };
    const Damage cases[] = {{"change", 0},  {"change", 31}, {"change", 63}, {"change", 64}, {"change", 66},
                            {"change", 67}, {"change", 68}, {"drop", 0},    {"drop", 40},   {"drop", 65},
                            {"drop", 68},   {"insert", 0},  {"insert", 33}, {"insert", 66}, {"insert", 69}};
    for (const Damage& d : cases) {
        std::string s = line();
        if (std::string(d.what) == "change") s[d.pos] = s[d.pos] == '!' ? '#' : '!';
        if (std::string(d.what) == "drop") s.erase(d.pos, 1);
        if (std::string(d.what) == "insert") s.insert(s.begin() + d.pos, 'x');
        uint8_t fixed[kLineChars];
        unsigned no = 0;
        ASSERT_TRUE(repair_line(s, {0x123, 0x123}, fixed, no)) << d.what << " at " << d.pos;
        EXPECT_EQ(0, std::memcmp(fixed, line_, kLineChars)) << d.what << " at " << d.pos;
        EXPECT_EQ(no, 0x123u);
    }
}

TEST_F(SevenPlusLine, TwoDamagedCharactersAreNotGuessed) {
    std::string s = line();
    s[5] = s[5] == '!' ? '#' : '!';
    s[50] = s[50] == '!' ? '#' : '!';
    uint8_t fixed[kLineChars];
    unsigned no = 0;
    EXPECT_FALSE(check_line(u8(s), no));
    EXPECT_FALSE(repair_line(s, {0, 511}, fixed, no));
    EXPECT_FALSE(repair_line("junk", {0, 511}, fixed, no));
    EXPECT_FALSE(repair_line(std::string(69, ' '), {0, 511}, fixed, no));
}

TEST_F(SevenPlusLine, RepairOnlyWhereTheLineCanStand) {
    std::string s = line();
    s[10] = s[10] == '!' ? '#' : '!';
    uint8_t fixed[kLineChars];
    unsigned no = 0;
    EXPECT_FALSE(repair_line(s, {0, 0x122}, fixed, no));
    EXPECT_FALSE(repair_line(s, {0x124, 511}, fixed, no));
    EXPECT_TRUE(repair_line(s, {0x120, 0x123}, fixed, no));
}

}  // namespace
}  // namespace sevenplus
