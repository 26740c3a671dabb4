// Bad or hostile input: the program answers with a message and an exit code,
// writes nothing outside the current directory and never leaves a partial
// file under the final name.
#include <gtest/gtest.h>

#include <random>

#include "part_edit.hpp"
#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// One reference part from the encode vectors; several tests below edit its lines and decode the
// result.
const fs::path kOne = kVectors / "encode/one/sb1000/whole/one.7pl";

TEST(SevenPlusSafety, UnsafeLongNamesFallBackToThe83Name) {
    // Each name has a path separator, a drive colon, a backslash, a comma, a quote or a control
    // character, or is ".." or an absolute path; the string is copied per iteration so the loop
    // can name it in messages.
    for (const std::string bad : {"../escape.bin", "sub/dir.bin", "C:evil.bin", "a\\b.bin", "x,y.bin", "it's.bin",
                                  "bell\x07.bin", "..", "/etc/passwd"}) {
        TempDir t;
        fs::create_directory(t / "rx");
        auto lines = lines_of(read_file(kOne));
        // The second line of the part is replaced with a long-name line carrying the unsafe name.
        lines[1] = long_name_line(bad);
        write_file(t / "rx/one.7pl", join(lines));
        // With -k the part is removed after a successful decode, so rx should then hold only the
        // output.
        RunResult r = run(t / "rx", {"-k", "one"});
        EXPECT_EQ(r.rc, 0) << bad << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Decoding successful! 'one.bin', 1 bytes.")) << bad << "\n" << r.out;
        EXPECT_EQ(files_in(t / "rx"), std::vector<std::string>{"one.bin"}) << bad;
        // An empty parent directory shows that no name escaped rx.
        EXPECT_EQ(files_in(t.path()), std::vector<std::string>{}) << bad;
    }
}

TEST(SevenPlusSafety, HostileDosNameInHeaderStaysInCurrentDirectory) {
    TempDir t;
    fs::create_directory(t / "rx");
    auto lines = lines_of(read_file(kOne));
    // Dropping the long-name line leaves the header line as the only source of the name.
    lines.erase(lines.begin() + 1);
    // The replacement is exactly 12 characters, so the header keeps its length and layout.
    lines[0].replace(19, 12, "../../X.BIN ");
    lines[0][65] = '\xDB';
    // reseal_meta_line is called after both edits, and the test expects the edited header to be
    // accepted.
    reseal_meta_line(lines[0]);
    write_file(t / "rx/one.7pl", join(lines));
    RunResult r = run(t / "rx", {"one"});
    EXPECT_EQ(r.rc, 0) << r.out;
    // The expected name shows what happens to "../../X.BIN ": the six characters of "../../"
    // become underscores and the rest is lower-cased.
    EXPECT_TRUE(r.has_line("Decoding successful! '______x.bin', 1 bytes.")) << r.out;
    // Without -k the part stays next to the output.
    EXPECT_EQ(files_in(t / "rx"), (std::vector<std::string>{"______x.bin", "one.7pl"}));
    EXPECT_EQ(files_in(t.path()), std::vector<std::string>{});
}

TEST(SevenPlusSafety, JunkInputsEndWithMessageAndNoOutput) {
    std::mt19937 rng(5);
    std::string binary(70000, '\0');
    for (char& c : binary) c = static_cast<char>(rng());
    // A real first part; the truncated cases are cut from it.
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
        // A shell reports a process killed by a signal as 128 plus the signal number, so a code
        // below 128 rules out a crash.
        EXPECT_NE(r.rc, 0) << c.what;
        EXPECT_LT(r.rc, 128) << c.what << ": crashed";
        EXPECT_FALSE(r.out.empty()) << c.what;
        // No output may exist under the final name, not even a partial one.
        EXPECT_FALSE(fs::exists(t / "text5k.txt")) << c.what;
        // rfind with position 0 tests for the ".7plus-" prefix, so any temporary file left behind
        // fails the test.
        for (const auto& n : files_in(t.path())) EXPECT_NE(n.rfind(".7plus-", 0), 0u) << c.what << ": temp file left";
    }
}

TEST(SevenPlusSafety, AbsurdHeaderCountsAreNotTrusted) {
    struct Case { int pos; const char* field; };
    // Each case overwrites one header field at a fixed offset, and the header is then resealed.
    for (Case c : {Case{15, "999"}, {8, "000"}, {32, "9999999"}, {45, "FFF"}, {45, "000"}}) {
        TempDir t;
        auto lines = lines_of(read_file(kOne));
        // The field's own length sets how many characters are replaced.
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
    // 2,147,483,648 bytes is one past the largest signed 32-bit value; only the copied part is
    // real data and the rest is a hole.
    fs::resize_file(t / "big.p01", 2'147'483'648ull);  // sparse
    RunResult r = run(t.path(), {"-k", "big"});
    EXPECT_EQ(r.rc, 2) << r.out;
    // Even with -k, a refused part must not be deleted.
    EXPECT_TRUE(fs::exists(t / "big.p01"));
}

TEST(SevenPlusSafety, DamagedErrorReportIsRefused) {
    TempDir t;
    std::string err = read_file(kVectors / "errcor/B-corrupt-lines/capture/text5k.err");
    err.replace(err.find("003 007"), 7, "003 008");  // CRC no longer matches
    write_file(t / "text5k.err", err);
    // The original text is present, so only the damaged report can cause the refusal.
    copy_into(kVectors / "inputs/text5k.txt", t.path());
    RunResult r = run(t.path(), {"text5k.err"});
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_FALSE(fs::exists(t / "text5k.cor"));
}

// An index in the shared layout: names, DOS time, lines per part, count,
// [first, end) ranges, the end mark, the size.
std::string index_file(const std::string& name1, const std::string& name2, uint16_t block,
                       const std::vector<std::pair<uint32_t, uint32_t>>& ranges, uint32_t size) {
    // Little-endian, low byte first: 0x58221883 becomes the bytes 0x83, 0x18, 0x22, 0x58.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string s = "7PLUS-index\n" + name1 + "\n" + name2 + "\n" + u32(0x58221883) +
                    std::string{char(block), char(block >> 8)} + u32(1);
    for (auto [a, b] : ranges) s += u32(a) + u32(b);
    // The 0xFFFFFFFF end mark follows the ranges, then the file size.
    return s + u32(0xFFFFFFFF) + u32(size);
}

TEST(SevenPlusSafety, HostileIndexIsRefusedOrWritesOnlyASafeReportHere) {
    struct Case { const char* what; std::string index; int rc; const char* report; };
    const std::string good = index_file("text5k.txt", "text5k.txt", 12, {{15, 16}}, 5032);
    // The last 9 bytes of the good index are one byte of the range end, the 4-byte end mark and
    // the 4-byte size, so "cut before the end mark" removes them.
    const Case cases[] = {
        {"ranges up to 4 G lines", index_file("text5k.txt", "text5k.txt", 12, {{0, 0xFFFFFFF0}}, 5032), 2, nullptr},
        {"cut before the end mark", good.substr(0, good.size() - 9), 2, nullptr},
        {"block size 0", index_file("text5k.txt", "text5k.txt", 0, {{1, 2}}, 5032), 2, nullptr},
        {"binary after the mark", "7PLUS-index\n" + std::string(3000, '\xFF'), 2, nullptr},
        {"path in the 8.3 name", index_file("../../evil.txt", "x", 12, {{1, 2}}, 5032), 0, "______ev.err"},
        {"line break in the full name", index_file("a.txt", "x\ry", 12, {{1, 2}}, 5032), 0, "a.err"},
    };
    for (const Case& c : cases) {
        TempDir t;
        fs::create_directory(t / "rx");
        write_file(t / "rx/x.7ix", c.index);
        RunResult r = run(t / "rx", {"x.7ix"});
        EXPECT_EQ(r.rc, c.rc) << c.what << "\n" << r.out;
        std::vector<std::string> want{"x.7ix"};
        // The report name goes first because both expected reports sort before "x.7ix", which
        // keeps want in the sorted order files_in returns.
        if (c.report) want.insert(want.begin(), c.report);
        EXPECT_EQ(files_in(t / "rx"), want) << c.what;
        EXPECT_EQ(files_in(t.path()), std::vector<std::string>{}) << c.what;
        if (c.report) {
            // The carriage return from the full name must not reach the report.
            EXPECT_EQ(read_file(t / "rx" / c.report).find('\r'), std::string::npos) << c.what;
        }
    }
}

TEST(SevenPlusSafety, UnusableDecodeStateDoesNotStopAFreshDecode) {
    // Each junk state file sits beside three good parts, which must still decode.
    for (const std::string& junk : {std::string("7PLUS-index\n") + std::string(100, '\x01'), std::string("garbage")}) {
        TempDir t;
        for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"})
            copy_into(kVectors / "encode/text5k/sb3000/whole" / n, t.path());
        write_file(t / "text5k.7ix", junk);
        RunResult r = run(t.path(), {"-k", "text5k"});
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_TRUE(r.has_line("Decoding successful! 'text5k.txt', 5032 bytes.")) << r.out;
    }
}

TEST(SevenPlusSafety, JoiningAMissingReportChangesNothing) {
    TempDir t;
    const std::string err = read_file(kVectors / "errcor/B-corrupt-lines/capture/text5k.err");
    write_file(t / "a.err", err);
    RunResult r = run(t.path(), {"a.err", "absent.err", "-j"});
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_TRUE(r.has_line("\a'absent.err': Can't open. Break.")) << r.out;
    // The existing report must be left byte for byte as it was.
    EXPECT_EQ(read_file(t / "a.err"), err);
}

}  // namespace
}  // namespace sevenplus::test
