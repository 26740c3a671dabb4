// 8.3 names, plain-name rules, DOS timestamps, header lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include "dos_name.hpp"
#include "dos_time.hpp"
#include "meta_index.hpp"
#include "meta_lines.hpp"

namespace sevenplus {
namespace {

// Each case compares make_dos_name(...).full(). A stem keeps its first eight characters and the
// extension comes from the last dot, cut to three. Earlier dots, spaces, commas, apostrophes and
// each non-ASCII byte become '_', and the result is upper-cased. An empty name, or one that is
// only an extension, gets the stem "_".
TEST(SevenPlusDosName, ObservedExamples) {
    struct Case { const char* original; const char* dos; };
    for (Case c : {Case{"Long File Name.data.bin", "LONG_FIL.BIN"}, {"a.b.c.d", "A_B_C.D"}, {"x.toolong", "X.TOO"},
                   {"My,File's.txt", "MY_FILE_.TXT"}, {"\xC3\x9Cmlaut.txt", "__MLAUT.TXT"}, {"noext", "NOEXT"},
                   {"Hyper_Term_Plus", "HYPER_TE"}, {"rand40k.bin", "RAND40K.BIN"}, {"a!#$%-_`.x", "A!#$%-_`.X"},
                   {".profile", "_.PRO"}, {"", "_"}})
        EXPECT_EQ(make_dos_name(c.original).full(), c.dos) << c.original;
}

// A UTF-8 byte sequence and embedded dots still count as plain. Refused are empty and dot names,
// either slash, a drive colon, a tab or DEL, a comma, an apostrophe, a doubled dot and absolute
// paths.
TEST(SevenPlusDosName, PlainNamesOnly) {
    for (const char* ok : {"rand40k.bin", "Long File Name.data.bin", "a", "x.y.z", "\xC3\x9Cmlaut.txt"})
        EXPECT_TRUE(is_plain_name(ok)) << ok;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "c:\\x", "x\ty", "a,b", "it's", "a..b",
                            "/etc/passwd", "x\x7f"})
        EXPECT_FALSE(is_plain_name(bad)) << bad;
}

// 72 bytes plus ".zip" is 76. The cut keeps 56 bytes of stem so that, with the 4-byte extension,
// the result is exactly 60; a name already under the limit comes back unchanged.
TEST(SevenPlusDosName, LongNamesAreCutTo60KeepingTheExtension) {
    std::string name(72, 'n');
    name += ".zip";
    std::string cut = shorten_long_name(name);
    EXPECT_EQ(cut.size(), 60u);
    EXPECT_EQ(cut.substr(56), ".zip");
    EXPECT_EQ(shorten_long_name("short.txt"), "short.txt");
}

// SetUp forces UTC and calls tzset, so conversions between time_t and the DOS stamp do not depend
// on the host's zone. TearDown puts the zone back.
class SevenPlusDosTime : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        old_ = tz ? tz : "";
        had_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string old_;
    // had_ separates an unset TZ from one set to the empty string, so TearDown can unset it rather
    // than leave it set empty.
    bool had_ = false;
};

TEST_F(SevenPlusDosTime, KnownStampBothWaysAlwaysEightDigits) {
    const std::time_t t = 1704164646;  // 2024-01-02 03:04:06 UTC
    EXPECT_EQ(to_dos_time(t), 0x58221883u);
    EXPECT_EQ(from_dos_time(0x58221883u), t);
    // The hex form is zero-padded to eight digits even when the high digits are zero.
    EXPECT_EQ(dos_time_hex(0x00210000u), "00210000");
    EXPECT_FALSE(from_dos_time(0x58001883u).has_value()) << "month 0 is not a date";
}

// The stamp is read from between brackets anywhere in the line. Twelve digits are accepted and
// only the last eight kept. Missing or reversed brackets, a non-hex digit, an empty pair or
// eighteen digits give no value.
TEST(SevenPlusStamp, EightDigitsAndTheTwelveOf64BitBuilds) {
    EXPECT_EQ(parse_stamp("[58221883]"), 0x58221883u);
    EXPECT_EQ(parse_stamp(" stop_7+. (X.7PL) [FE0058221883]  "), 0x58221883u);
    for (const char* bad : {"[]", "[5822188Z]", "58221883", "[1234567890ABCDEF01]", "]["})
        EXPECT_FALSE(parse_stamp(bad).has_value()) << bad;
}

TEST(SevenPlusHeader, BuildsAndParsesAndRefusesAbsurdCounts) {
    Header h;
    h.part = 3;
    h.parts = 5;
    h.dos_name = "RAND40K.BIN";
    h.file_size = 40000;
    h.block_lines = 138;
    std::string line = make_header(h, 138);
    // make_header yields a 69-byte line, the same length long_name_line builds before resealing;
    // its first 48 bytes are fixed text here.
    ASSERT_EQ(line.size(), 69u);
    EXPECT_EQ(line.substr(0, 48), " go_7+. 003 of 005 RAND40K.BIN  0040000 2280 08A");
    auto back = parse_header(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->part, 3);
    EXPECT_EQ(back->parts, 5);
    EXPECT_EQ(back->dos_name, "RAND40K.BIN");
    EXPECT_EQ(back->block_lines, 138);

    Header bad = h;
    bad.parts = 9;  // does not fit size and block size
    EXPECT_FALSE(parse_header(make_header(bad, 138)));
    bad = h;
    bad.file_size = 9999999;  // over the format's limit
    EXPECT_FALSE(parse_header(make_header(bad, 138)));
    // One byte changed after building leaves the line's check fields stale, so the whole line is
    // refused.
    line[30] = 'X';  // checks no longer hold
    EXPECT_FALSE(parse_header(line));
}

}  // namespace
}  // namespace sevenplus

// An index kept without the long name (part 1 never came) must name the file
// the same when a later run reads it back: the 8.3 form stands in for the
// long name, never a header's raw name that the 8.3 form would have cut.
TEST(SevenPlusDosName, IndexWithoutLongNameReadsBackUnderTheSameName) {
    // mkdtemp fills in the XXXXXX of this writable array in place; each index file is removed
    // inside the loop so rmdir can take the directory at the end.
    char dir[] = "/tmp/7plus-index-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    for (const char* dos : {"SMALL.TXT", "SMAL.7PLT", "LONGNAMEX.BIN"}) {
        SCOPED_TRACE(dos);
        sevenplus::MetaIndex idx;
        idx.info.dos_name = dos;
        idx.info.size = 1000;
        idx.info.block = 10;
        // Seventeen entries with only entry 3 set; the bitmap must come back identical through
        // index_bytes and read_index.
        idx.missing.assign(17, 0);
        idx.missing[3] = 1;
        const std::string path = std::string(dir) + "/x.7ix";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = sevenplus::index_bytes(idx);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        auto back = sevenplus::read_index(path);
        ASSERT_TRUE(back.has_value());
        // With no long name stored, both sides derive output_name from dos_name alone.
        EXPECT_EQ(back->info.output_name(), idx.info.output_name());
        EXPECT_EQ(back->missing, idx.missing);
        std::remove(path.c_str());
    }
    ::rmdir(dir);
}
