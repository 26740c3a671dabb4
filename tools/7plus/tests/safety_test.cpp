// Bad or hostile input: the program answers with a message and an exit code,
// writes nothing outside the current directory and never leaves a partial
// file under the final name.
#include <gtest/gtest.h>

#include <random>

#include "part_edit.hpp"
#include "test_support.hpp"

namespace sevenplus::test {
namespace {

const fs::path kOne = kVectors / "encode/one/sb1000/whole/one.7pl";

TEST(SevenPlusSafety, UnsafeLongNamesFallBackToThe83Name) {
    for (const std::string bad : {"../escape.bin", "sub/dir.bin", "C:evil.bin", "a\\b.bin", "x,y.bin", "it's.bin",
                                  "bell\x07.bin", "..", "/etc/passwd"}) {
        TempDir t;
        fs::create_directory(t / "rx");
        auto lines = lines_of(read_file(kOne));
        lines[1] = long_name_line(bad);
        write_file(t / "rx/one.7pl", join(lines));
        RunResult r = run(t / "rx", {"-k", "one"});
        EXPECT_EQ(r.rc, 0) << bad << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Decoding successful! 'one.bin', 1 bytes.")) << bad << "\n" << r.out;
        EXPECT_EQ(files_in(t / "rx"), std::vector<std::string>{"one.bin"}) << bad;
        EXPECT_EQ(files_in(t.path()), std::vector<std::string>{}) << bad;
    }
}

// Extraction replaces existing files when a program runs it, so a text block
// from the air is written only as the error report or correction it claims.
TEST(SevenPlusSafety, ExtractionWritesOnlyReportsAndCorrectionsFromTextBlocks) {
    TempDir t;
    write_file(t / "mail.in", "the station's import file\n");
    std::string mail;
    for (const char* title : {"MAIL.IN", "ZEB-7.CFG", "X.ERR", "X.C01", "../X.COR"})
        mail += std::string(" go_text. ") + title + "\nbody\nCRC 0000\n stop_text.\n";
    write_file(t / "log.txt", mail);
    RunResult r = run(t.path(), {"log.txt", "-x"});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(read_file(t / "mail.in"), "the station's import file\n");
    EXPECT_EQ(files_in(t.path()), (std::vector<std::string>{"___x.cor", "log.txt", "mail.in", "x.c01", "x.err"}));
}

TEST(SevenPlusSafety, HostileDosNameInHeaderStaysInCurrentDirectory) {
    TempDir t;
    fs::create_directory(t / "rx");
    auto lines = lines_of(read_file(kOne));
    lines.erase(lines.begin() + 1);
    lines[0].replace(19, 12, "../../X.BIN ");
    lines[0][65] = '\xDB';
    reseal_meta_line(lines[0]);
    write_file(t / "rx/one.7pl", join(lines));
    RunResult r = run(t / "rx", {"one"});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(r.has_line("Decoding successful! '______x.bin', 1 bytes.")) << r.out;
    EXPECT_EQ(files_in(t / "rx"), (std::vector<std::string>{"______x.bin", "one.7pl"}));
    EXPECT_EQ(files_in(t.path()), std::vector<std::string>{});
}

TEST(SevenPlusSafety, JunkInputsEndWithMessageAndNoOutput) {
    std::mt19937 rng(5);
    std::string binary(70000, '\0');
    for (char& c : binary) c = static_cast<char>(rng());
    const std::string good = read_file(kVectors / "encode/text5k/sb1000/whole/text5k.p01");
    struct Case { const char* what; std::string content; };
    const Case cases[] = {
        {"empty", ""},
        {"binary junk", binary},
        {"header only", good.substr(0, 70)},
        {"cut in the middle of a line", good.substr(0, 500)},
        {"junk after a header", good.substr(0, 140) + binary},
        {"no line ends at all", std::string(200000, 'x')},
    };
    for (const Case& c : cases) {
        TempDir t;
        write_file(t / "text5k.p01", c.content);
        RunResult r = run(t.path(), {"-sysop", "text5k"});
        EXPECT_NE(r.rc, 0) << c.what;
        EXPECT_LT(r.rc, 128) << c.what << ": crashed";
        EXPECT_FALSE(r.out.empty()) << c.what;
        EXPECT_FALSE(fs::exists(t / "text5k.txt")) << c.what;
        for (const auto& n : files_in(t.path())) EXPECT_NE(n.rfind(".7plus-", 0), 0u) << c.what << ": temp file left";
    }
}

TEST(SevenPlusSafety, AbsurdHeaderCountsAreNotTrusted) {
    struct Case { int pos; const char* field; };
    for (Case c : {Case{15, "999"}, {8, "000"}, {32, "9999999"}, {45, "FFF"}, {45, "000"}}) {
        TempDir t;
        auto lines = lines_of(read_file(kOne));
        lines[0].replace(size_t(c.pos), std::string(c.field).size(), c.field);
        reseal_meta_line(lines[0]);
        write_file(t / "one.7pl", join(lines));
        RunResult r = run(t.path(), {"one"});
        EXPECT_EQ(r.rc, 2) << c.field << "\n" << r.out;
        EXPECT_FALSE(fs::exists(t / "one.bin"));
    }
}

TEST(SevenPlusSafety, HugePartIsRefusedWithoutReadingIt) {
    TempDir t;
    {
        std::ofstream f(t / "big.p01", std::ios::binary);
        f << read_file(kVectors / "encode/text5k/sb1000/whole/text5k.p01");
    }
    fs::resize_file(t / "big.p01", 2'147'483'648ull);  // sparse
    RunResult r = run(t.path(), {"-k", "big"});
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_TRUE(fs::exists(t / "big.p01"));
}

TEST(SevenPlusSafety, DamagedErrorReportIsRefused) {
    TempDir t;
    std::string err = read_file(kVectors / "errcor/B-corrupt-lines/capture/text5k.err");
    err.replace(err.find("003 007"), 7, "003 008");  // CRC no longer matches
    write_file(t / "text5k.err", err);
    copy_into(kVectors / "inputs/text5k.txt", t.path());
    RunResult r = run(t.path(), {"text5k.err"});
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_FALSE(fs::exists(t / "text5k.cor"));
}

}  // namespace
}  // namespace sevenplus::test
