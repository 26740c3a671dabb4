// Files of many sizes and every split encode and decode back byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "decoder.hpp"
#include "encoder.hpp"
#include "test_support.hpp"

namespace sevenplus::test {
namespace {

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Runs the library in `dir` as the program would run there.
class InDir {
public:
    explicit InDir(const fs::path& d) : old_(fs::current_path()) { fs::current_path(d); }
    ~InDir() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Encodes `data` as "f.bin" with `opt`, decodes it with -k; returns the parts made.
int round_trip(const std::string& data, EncodeOptions opt) {
    TempDir t;
    InDir in(t.path());
    write_file(t / "f.bin", data);
    std::ostringstream log;
    opt.out_dir = "parts/";
    fs::create_directory(t / "parts");
    EXPECT_EQ(encode_file("f.bin", opt, log), 0) << log.str();
    const int parts = static_cast<int>(files_in(t / "parts").size());
    fs::remove(t / "f.bin");
    DecodeOptions dopt;
    dopt.kill = true;
    EXPECT_EQ(decode_parts("parts/f", dopt, log), 0) << log.str();
    EXPECT_EQ(read_file(t / "f.bin"), data) << "size " << data.size();
    EXPECT_TRUE(files_in(t / "parts").empty());
    EXPECT_EQ(files_in(t.path()), std::vector<std::string>{"f.bin"}) << "no leftovers";
    return parts;
}

TEST(SevenPlusRoundTrip, SizesAroundLineAndPartBoundaries) {
    unsigned seed = 1;
    for (size_t n : {1u, 2u, 30u, 31u, 32u, 61u, 62u, 63u, 124u, 125u, 8556u, 8557u, 17112u, 17113u})
        round_trip(random_bytes(n, seed++), {});
    std::mt19937 rng(99);
    for (int i = 0; i < 20; ++i) round_trip(random_bytes(1 + rng() % 300000, seed++), {});
}

TEST(SevenPlusRoundTrip, DefaultSplitCutsAt8557Bytes) {
    EXPECT_EQ(round_trip(random_bytes(8556, 5), {}), 1);
    EXPECT_EQ(round_trip(random_bytes(8557, 6), {}), 2);
}

// Lines per part change only where SIZE/71 does, so both ends of every such
// step between -sb 1000 and -sb 36352 cover all their values.
TEST(SevenPlusRoundTrip, EverySplitSizeFrom1000To36352) {
    std::mt19937 rng(11);
    for (long sb = 1000; sb <= 36352; sb = (sb / 71 + 1) * 71) {
        for (long v : {sb, std::min<long>((sb / 71 + 1) * 71 - 1, 36352)}) {
            const long lines = v / 71 - 2;
            // Two full parts and a partial third.
            const size_t size = size_t(lines) * 62 * 2 + 1 + rng() % size_t(lines * 62);
            EncodeOptions opt;
            opt.split_value = v;
            ASSERT_EQ(round_trip(random_bytes(size, unsigned(v)), opt), 3) << "-sb " << v;
        }
    }
}

TEST(SevenPlusRoundTrip, LinesAndPartsOptions) {
    EncodeOptions lines;
    lines.split = EncodeOptions::Split::Lines;
    lines.split_value = 7;
    EXPECT_EQ(round_trip(random_bytes(62 * 7 * 4, 21), lines), 4);
    EncodeOptions parts;
    parts.split = EncodeOptions::Split::Parts;
    parts.split_value = 5;
    EXPECT_EQ(round_trip(random_bytes(50000, 22), parts), 5);
}

TEST(SevenPlusRoundTrip, LargestFileTheFormatAllows) {
    EncodeOptions opt;
    opt.split = EncodeOptions::Split::Lines;
    opt.split_value = 512;
    EXPECT_EQ(round_trip(random_bytes(8094720, 31), opt), 255);
}

TEST(SevenPlusRoundTrip, OverTheLimitIsRefusedLikeTheReference) {
    TempDir t;
    {
        std::ofstream f(t / "big.bin", std::ios::binary);
        f << std::string(8094721, 'x');
    }
    fs::create_directory(t / "out");
    RunResult r = run(t.path(), {"-y", "-s", "512", "big.bin", "out"});
    EXPECT_EQ(r.rc, 8);
    EXPECT_TRUE(r.has_line("\aNot more than 255 parts allowed.")) << r.out;
    EXPECT_TRUE(r.has_line("Choose different blocksize. Break.")) << r.out;
    EXPECT_TRUE(files_in(t / "out").empty());
    // At the default split the limit is 255 parts of 138 lines.
    write_file(t / "mid.bin", std::string(2181781, 'y'));
    EXPECT_EQ(run(t.path(), {"-y", "mid.bin", "out"}).rc, 8);
}

// Whatever an option adds around the parts, our own decoder still reads them
// (a joined file after -x has split it again), and the file comes back.
TEST(SevenPlusRoundTrip, EveryOptionThatShapesThePartsDecodesBack) {
    struct Case { std::vector<std::string> args; const char* decode_as; bool joined; };
    const Case cases[] = {
        {{"-t", "/ex"}, "f", false},
        {{"-send", "sp all @ww"}, "f", false},
        {{"-send2", "sp all @ww", "-t", "73 de x"}, "f", false},
        {{"-p"}, "f", false},
        {{"-tb", "fmt.def"}, "f", false},
        {{"-tb", "fmt.def", "-p", "-send", "sp"}, "f", false},
        {{"-u", "Renamed"}, "Renamed", false},
        {{"-j"}, "f", true},
        {{"-j", "-p", "-send2", "sp all", "-t", "/ex"}, "f", true},
        {{"-j", "-tb", "fmt.def"}, "f", true},
    };
    const std::string data = random_bytes(5000, 41);  // 81 lines: 5 parts of 20
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        TempDir t;
        write_file(t / "f.bin", data);
        write_file(t / "out/fmt.def", "@@top\nTo: %O part %p of %q\n@@bottom\n@@ end %n\n");
        std::vector<std::string> args = c.args;
        for (const char* a : {"-s", "20", "f.bin", "out"}) args.push_back(a);
        ASSERT_EQ(run(t.path(), args).rc, 0);
        fs::remove(t / "f.bin");
        fs::remove(t / "out/fmt.def");
        if (c.joined) {
            RunResult x = run(t / "out", {"f.upl", "-x"});
            ASSERT_EQ(x.rc, 0) << x.out;
            fs::remove(t / "out/f.upl");
        }
        RunResult r = run(t / "out", {"-k", c.decode_as});
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_EQ(read_file(t / "out/f.bin"), data);
        EXPECT_EQ(files_in(t / "out"), std::vector<std::string>{"f.bin"});
    }
}

}  // namespace
}  // namespace sevenplus::test
