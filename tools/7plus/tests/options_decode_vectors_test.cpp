// The decode, correction and error-report side of the command line, against
// the reference program's option vectors: each folder is run as the reference
// was (its in/ as the current directory, stdout to a file, TZ=UTC) and must
// leave the same files, remove the same files and exit the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "test_support.hpp"

namespace sevenplus::test {
namespace {

const fs::path kOptions = kVectors / "options";

// Folders of this side of the command line; the encoder's have their own table.
std::vector<std::string> decode_folders() {
    const char* const prefixes[] = {"7ix-", "auto-", "c-", "cor-", "errdir-", "errjoin-", "hash-fls-decode",
                                    "index-", "sysop-"};
    const char* const exact[] = {"decode-existing-no-y", "ka-like-k", "p-cr-error-report", "p-cr-correction-file"};
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(kOptions)) {
        if (!e.is_directory()) continue;
        const std::string n = e.path().filename().string();
        bool mine = std::find(std::begin(exact), std::end(exact), n) != std::end(exact);
        for (const char* p : prefixes) mine = mine || n.rfind(p, 0) == 0;
        if (mine) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t nl = s.find('\n', i);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(i, nl - i));
        i = nl + 1;
    }
    return out;
}

// Regular files under `dir`, as paths relative to it.
std::set<std::string> tree(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

// The console lines a caller reads; everything else is the program's own words.
std::set<std::string> caller_lines(const std::string& console) {
    const char* const keys[] = {"Decoding successful!", "Correction successful!", "Compiled correction file",
                                "Existing '", "has been joined to", "Error report has been recreated from",
                                "Encoded '", "Encoding successful!"};
    std::set<std::string> out;
    const auto ls = lines_of(console);
    for (size_t i = 0; i < ls.size(); ++i)
        for (const char* k : keys)
            if (ls[i].find(k) != std::string::npos) {
                // "Existing ..." comes after a line holding only BEL.
                const bool after_bel = i > 0 && ls[i - 1] == "\a";
                out.insert((after_bel ? "<BEL>" : "") + ls[i]);
            }
    return out;
}

class SevenPlusOptionDecodeVectors : public testing::TestWithParam<std::string> {};

TEST_P(SevenPlusOptionDecodeVectors, FilesDeletionsExitCodeAndCallerLinesMatch) {
    const fs::path ref = kOptions / GetParam();
    TempDir t;
    const fs::path cwd = t / "cwd";
    fs::create_directories(cwd);
    if (fs::exists(ref / "in")) fs::copy(ref / "in", cwd, fs::copy_options::recursive);
    for (const auto& f : tree(cwd)) set_time(cwd / f);
    const std::set<std::string> before = tree(cwd);

    std::vector<std::string> argv = lines_of(read_file(ref / "cmd"));
    ASSERT_FALSE(argv.empty());
    std::string args;
    for (size_t i = 1; i < argv.size(); ++i) args += quote(argv[i]) + " ";
    const std::string stdin_file = fs::exists(ref / "stdin") ? (ref / "stdin").string() : "/dev/null";
    const fs::path console = t / "console";
    const std::string cmd = "cd " + quote(cwd.string()) + " && TZ=UTC " + quote(kBinary) + " " + args + "< " +
                            quote(stdin_file) + " > " + quote(console.string()) + " 2>&1";
    const int st = std::system(cmd.c_str());
    const int rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    const std::string said = read_file(console);

    EXPECT_EQ(std::to_string(rc), trim(read_file(ref / "exit"))) << said;
    const std::set<std::string> made = tree(ref / "out");
    for (const auto& f : made) EXPECT_EQ(read_file(cwd / f), read_file(ref / "out" / f)) << f << " differs\n" << said;
    std::set<std::string> gone;
    if (fs::exists(ref / "deleted"))
        for (const auto& f : lines_of(read_file(ref / "deleted")))
            if (!f.empty()) gone.insert(f);
    std::set<std::string> want;
    for (const auto& f : before)
        if (!gone.count(f)) want.insert(f);
    want.insert(made.begin(), made.end());
    EXPECT_EQ(tree(cwd), want) << said;

    // Decoded and corrected files carry the footer's time.
    if (fs::exists(ref / "mtimes"))
        for (const auto& l : lines_of(read_file(ref / "mtimes"))) {
            if (l.find("2024-01-02 03:04:06 UTC") == std::string::npos) continue;
            EXPECT_EQ(mtime_of(cwd / l.substr(0, l.find('\t'))), kVectorTime) << l;
        }

    EXPECT_EQ(caller_lines(said), caller_lines(read_file(ref / "stdout"))) << said;
}

std::string folder_name(const testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Options, SevenPlusOptionDecodeVectors, testing::ValuesIn(decode_folders()), folder_name);

// Puts the original of an index case, with the vectors' time, into `dir`.
void stage_original(const std::string& name, const fs::path& dir) {
    std::string data;
    if (name == "r20k.bin") data = read_file(kVectors / "inputs/rand40k.bin").substr(0, 20000);
    else if (name == "Long File Name.data.bin") data = read_file(kVectors / "inputs" / name);
    else data = read_file(kOptions / "cor-pieces-s3/in/small.txt");  // small.txt, MixedCase.TXT
    write_file(dir / name, data);
    set_time(dir / name);
}

// An incomplete decode of ours leaves the same .7ix/.7mf as the reference
// program (so either program can finish it); the report it sends back makes
// a correction that completes the state, whichever of the two programs
// left it.
TEST(SevenPlusDecodeState, IncompleteDecodeCompletedThroughTheSharedIndexLayout) {
    struct Case { const char* folder; const char* base; const char* original; };
    const Case cases[] = {
        {"index-two-lines-two-parts", "small", "small.txt"},
        {"index-across-part-boundary", "small", "small.txt"},
        {"index-part2-missing", "small", "small.txt"},
        {"index-long-name", "long_fil", "Long File Name.data.bin"},
        {"index-mixed-case", "mixedcas", "MixedCase.TXT"},
        {"index-large-blocksize", "r20k", "r20k.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path ref = kOptions / c.folder;
        const std::string base = c.base;
        TempDir ours, theirs, sender;
        fs::copy(ref / "in", ours.path());
        RunResult dec = run(ours.path(), {"-sysop", base});
        ASSERT_EQ(dec.rc, 11) << dec.out;
        for (const char* ext : {".7ix", ".7mf", ".err"})
            EXPECT_EQ(read_file(ours / (base + ext)), read_file(ref / "out" / (base + ext))) << ext;
        // The reference's state, beside none of our files.
        for (const char* ext : {".7ix", ".7mf"}) copy_into(ref / "out" / (base + ext), theirs.path());

        stage_original(c.original, sender.path());
        copy_into(ours / (base + ".err"), sender.path());
        RunResult make = run(sender.path(), {base + ".err"});
        ASSERT_EQ(make.rc, 0) << make.out;
        for (const fs::path& rx : {ours.path(), theirs.path()}) {
            copy_into(sender / (base + ".cor"), rx);
            RunResult apply = run(rx, {"-k", base + ".cor"});
            EXPECT_EQ(apply.rc, 0) << apply.out;
            EXPECT_EQ(read_file(rx / c.original), read_file(sender / c.original));
            EXPECT_EQ(mtime_of(rx / c.original), kVectorTime);
            EXPECT_FALSE(fs::exists(rx / (base + ".7ix")) || fs::exists(rx / (base + ".7mf")));
        }
    }
}

// Two receivers, each missing other lines, send reports with CR line ends;
// the sender joins them and answers both with one correction file.
TEST(SevenPlusDecodeState, JoinedCrReportsMakeOneCorrectionForBothReceivers) {
    TempDir rx1, rx2, sender;
    fs::copy(kOptions / "index-part2-missing/in", rx1.path());
    fs::copy(kOptions / "index-two-lines-two-parts/in", rx2.path());
    ASSERT_EQ(run(rx1.path(), {"-p", "-sysop", "small"}).rc, 11);
    ASSERT_EQ(run(rx2.path(), {"-p", "small"}).rc, 11);
    EXPECT_EQ(read_file(rx1 / "small.err").find('\n'), std::string::npos);

    stage_original("small.txt", sender.path());
    copy_into(rx1 / "small.err", sender.path());
    copy_into(rx2 / "small.err", sender.path(), "small.e01");
    RunResult join = run(sender.path(), {"-p", "small.err", "-j"});
    EXPECT_EQ(join.rc, 0) << join.out;
    EXPECT_TRUE(join.has_line("'small.e01' has been joined to 'small.err'.")) << join.out;
    RunResult make = run(sender.path(), {"-p", "small.err"});
    ASSERT_EQ(make.rc, 0) << make.out;
    const std::string cor = read_file(sender / "small.cor");
    EXPECT_EQ(cor.find('\n'), std::string::npos);
    EXPECT_NE(cor.find("\r L002:\r"), std::string::npos);

    for (const fs::path& rx : {rx1.path(), rx2.path()}) {
        copy_into(sender / "small.cor", rx);
        RunResult apply = run(rx, {"-k", "small.cor"});
        EXPECT_EQ(apply.rc, 0) << apply.out;
        EXPECT_TRUE(apply.has_line("Correction successful! 'small.txt', 1500 bytes.")) << apply.out;
        EXPECT_EQ(read_file(rx / "small.txt"), read_file(sender / "small.txt"));
    }
}

// Stations may still hold a decode state in the text index of our earlier
// versions; a correction completes it as before.
TEST(SevenPlusDecodeState, EarlierTextIndexStillCompleted) {
    const fs::path b = kVectors / "errcor/B-corrupt-lines";
    const std::string original = read_file(kVectors / "inputs/text5k.txt");
    // 82 lines of 12 a part; part 2 lines 3 and 7, part 4 line 5 missing:
    // global lines 15, 19 and 41.
    std::string meta = original;
    std::string bits(82, '0');
    for (int g : {15, 19, 41}) {
        std::fill_n(meta.begin() + g * 62, 62, '\0');
        bits[size_t(g)] = '1';
    }
    std::string hex;
    for (size_t i = 0; i < bits.size(); i += 4) {
        std::string nibble = bits.substr(i, 4);
        nibble.resize(4, '0');
        hex += "0123456789abcdef"[std::stoi(nibble, nullptr, 2)];
    }
    TempDir t;
    write_file(t / "text5k.7ix", "7plus-zeb7-index 1\ndos TEXT5K.TXT\nsize 5032\nblock 12\ntime 58221883\nmissing " +
                                     hex + "\n");
    write_file(t / "text5k.7mf", meta);

    RunResult rebuilt = run(t.path(), {"text5k.7ix"});
    EXPECT_EQ(rebuilt.rc, 0) << rebuilt.out;
    EXPECT_EQ(read_file(t / "text5k.err"), read_file(b / "capture/text5k.err"));

    copy_into(b / "orig/text5k.cor", t.path());
    RunResult r = run(t.path(), {"-k", "text5k.cor"});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(read_file(t / "text5k.txt"), original);
    EXPECT_EQ(files_in(t.path()), std::vector<std::string>{"text5k.txt"});
}

}  // namespace
}  // namespace sevenplus::test
