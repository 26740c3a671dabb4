// Command line behaviour: encoder options and paths, usage, correction
// timestamps, extraction from mail files.
#include <gtest/gtest.h>

#include <sstream>

#include "cli.hpp"
#include "part_edit.hpp"
#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// Reference parts of text5k.txt encoded with -sb 3000; several tests compare output byte for byte
// against these three files.
const fs::path kRef3000 = kVectors / "encode/text5k/sb3000/whole";

// Copies the sample input into dir and sets its file time with set_time so that output can match
// the stored references.
void stage_text5k_input(const fs::path& dir) {
    copy_into(kVectors / "inputs/text5k.txt", dir);
    set_time(dir / "text5k.txt");
}

TEST(SevenPlusCli, DosStylePathsAndOutputDirWithOrWithoutSeparator) {
    // Backslash, slash or no separator after the output directory must all give the same files,
    // and the message shows forward slashes each time.
    for (const std::string outdir : {"out\\", "out/", "out"}) {
        TempDir t;
        stage_text5k_input(t / "in");
        fs::create_directory(t / "out");
        // The input path uses a DOS backslash, which must be read as a directory separator.
        RunResult r = run(t.path(), {"-y", "-sb", "3000", "in\\text5k.txt", outdir});
        EXPECT_EQ(r.rc, 0) << r.out;
        EXPECT_TRUE(r.has_line("Encoded 'out/text5k.p01' through 'out/text5k.p03'.")) << r.out;
        for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"})
            EXPECT_EQ(read_file(t / "out" / n), read_file(kRef3000 / n)) << outdir << " " << n;
    }
}

TEST(SevenPlusCli, FirstLineCarriesTotalPartsFromColumn16) {
    TempDir t;
    copy_into(kVectors / "inputs/rand40k.bin", t.path());
    ASSERT_EQ(run(t.path(), {"-y", "rand40k.bin"}).rc, 0);
    // At the default split rand40k.bin makes five parts; characters 16 to 18 (offset 15, length 3)
    // of part 3 hold the total as 005.
    EXPECT_EQ(read_file(t / "rand40k.p03").substr(15, 3), "005");
}

TEST(SevenPlusCli, EncoderRefusals) {
    struct Case { std::vector<std::string> args; int rc; const char* says; };
    // Exit codes: 1 for bad options or an unwritable output directory, 2 for an input that cannot
    // be opened; each case must leave only the input behind.
    const Case cases[] = {
        {{"-y", "text5k.txt", "missing/"}, 1, "Write error"},
        {{"-y", "-r", "9", "-sb", "3000", "text5k.txt"}, 1, "part 9 of 3"},
        {{"-y", "-sb", "100", "text5k.txt"}, 1, "Split size"},
        {{"-y", "-sb", "text5k.txt"}, 1, "-sb"},
        {{"-y", "absent.bin", "out/"}, 2, "Can't open"},
    };
    for (const Case& c : cases) {
        TempDir t;
        stage_text5k_input(t.path());
        RunResult r = run(t.path(), c.args);
        EXPECT_EQ(r.rc, c.rc) << c.says << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(files_in(t.path()), std::vector<std::string>{"text5k.txt"}) << c.says;
    }
}

// A program running us cannot answer, so existing parts are replaced and the
// console says so; an operator at a terminal is asked unless -y is given.
// Three parts are looked up one by one, seven found in a directory listing.
TEST(SevenPlusCli, ExistingPartsReplacedUnlessTheOperatorSaysNo) {
    // A null answer means no terminal: run_cli gets no input stream, so may_replace returns true
    // without asking.
    struct Case { std::optional<std::string> answer; std::vector<std::string> flags; bool replaced; };
    const Case cases[] = {
        {std::nullopt, {}, true},  // stdout not a terminal
        {"y\n", {}, true},
        {"n\n", {}, false},
        {"", {}, false},  // stdin ends: nobody said yes
        {"n\n", {"-y"}, true},
    };
    ::setenv("TZ", "UTC", 1);  // footers carry the local time
    ::tzset();
    // -sb 1000 makes seven parts (see the range test), so each answer case is run through both
    // ways of finding existing parts.
    for (const char* split : {"3000", "1000"})
    for (const Case& c : cases) {
        TempDir t;
        stage_text5k_input(t.path());
        // text5k.p2 is not a name in the set and must stay untouched; only text5k.p02 clashes.
        write_file(t / "out/text5k.p02", "old");
        write_file(t / "out/text5k.p2", "not a part");
        std::vector<std::string> args = c.flags;
        for (const char* a : {"-sb", split}) args.push_back(a);
        args.push_back((t / "text5k.txt").string());
        args.push_back((t / "out").string());
        // An empty string gives a stream that ends at once, which may_replace treats as no.
        std::istringstream answer(c.answer.value_or(""));
        std::ostringstream out;
        // run_cli is called directly instead of run so the answer stream, or its absence, can be
        // chosen.
        const int rc = run_cli(args, out, c.answer ? &answer : nullptr);
        SCOPED_TRACE(c.answer.value_or("no terminal") + (c.flags.empty() ? "" : " -y") + " -sb " + split);
        const std::string part2 = read_file(t / "out/text5k.p02");
        if (c.replaced) {
            EXPECT_EQ(rc, 0) << out.str();
            EXPECT_NE(out.str().find("\a\nExisting '" + (t / "out/text5k.p02").string() + "' overwritten with new file.\n"),
                      std::string::npos) << out.str();
            // A second search after the first Existing must find nothing: the message appears
            // once, since only p02 existed.
            EXPECT_EQ(out.str().find("Existing", out.str().find("Existing") + 1), std::string::npos) << "only one";
            EXPECT_EQ(part2, read_file(kVectors / "encode/text5k" / (std::string("sb") + split) / "whole/text5k.p02"));
        } else {
            // Refusing the overwrite fails the run with code 1 before any other part is written.
            EXPECT_EQ(rc, 1) << out.str();
            EXPECT_EQ(part2, "old");
            EXPECT_EQ(files_in(t / "out"), (std::vector<std::string>{"text5k.p02", "text5k.p2"})) << "nothing else written";
        }
    }
}

TEST(SevenPlusCli, RangeWritesOnlyThosePartsButNamesTheWholeSet) {
    TempDir t;
    stage_text5k_input(t.path());
    // -r 2-3,6 at -sb 1000 writes parts 2, 3 and 6 of seven, yet the message still names p01
    // through p07.
    RunResult r = run(t.path(), {"-y", "-sb", "1000", "-r", "2-3,6", "text5k.txt"});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(r.has_line("Encoded 'text5k.p01' through 'text5k.p07'.")) << r.out;
    EXPECT_EQ(files_in(t.path()), (std::vector<std::string>{"text5k.p02", "text5k.p03", "text5k.p06", "text5k.txt"}));
    EXPECT_EQ(read_file(t / "text5k.p06"), read_file(kVectors / "encode/text5k/sb1000/whole/text5k.p06"));
}

TEST(SevenPlusCli, UsageWithoutArgumentsOrWithH) {
    TempDir t;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-h"}}) {
        RunResult r = run(t.path(), args);
        EXPECT_EQ(r.rc, 0);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos);
    }
    // Every option the program takes is named.
    const std::string usage = run(t.path(), {"-H"}).out;
    // Each option is searched for with a leading space and a trailing space, or a comma for -k, so
    // -s cannot match inside -sb.
    for (const char* o : {"-sb ", "-s ", "-sp ", "-r ", "-t ", "-send ", "-send2 ", "-tb ", "-j ", "-u ", "-sim ",
                          "-k,", "-ka ", "-sysop ", "-c ", "-f ", "-y ", "-p ", "-q ", "-# ", "-x ", "-h "})
        EXPECT_NE(usage.find(std::string(" ") + o), std::string::npos) << o;
}

TEST(SevenPlusCli, CorrectionFromChangedOriginalIsRefusedUnlessForced) {
    TempDir rx, orig;
    for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"}) copy_into(kRef3000 / n, rx.path());
    auto lines = lines_of(read_file(rx / "text5k.p02"));
    // Damaging the sixth line of part 2 makes the decode end with code 11 and leave text5k.err for
    // the sender.
    lines[5] = "noise";
    write_file(rx / "text5k.p02", join(lines));
    ASSERT_EQ(run(rx.path(), {"-k", "text5k"}).rc, 11);

    copy_into(kVectors / "inputs/text5k.txt", orig.path());
    // The original's time is an hour off the vector time, so the report's timestamp no longer
    // matches; the encoder warns but still makes text5k.cor.
    set_time(orig / "text5k.txt", kVectorTime + 3600);
    RunResult make = run(orig.path(), {(rx / "text5k.err").string()});
    EXPECT_EQ(make.rc, 0);
    EXPECT_NE(make.out.find("Warning: Timestamp in error report differs from the original file!"), std::string::npos);

    copy_into(orig / "text5k.cor", rx.path());
    RunResult refused = run(rx.path(), {"-k", "text5k.cor"});
    // Applying that correction is refused with code 18 and writes nothing; -f applies it anyway
    // and leaves only the restored file.
    EXPECT_EQ(refused.rc, 18) << refused.out;
    EXPECT_FALSE(fs::exists(rx / "text5k.txt"));
    RunResult forced = run(rx.path(), {"-k", "-f", "text5k.cor"});
    EXPECT_EQ(forced.rc, 0) << forced.out;
    EXPECT_TRUE(forced.has_line("Correction successful! 'text5k.txt', 5032 bytes.")) << forced.out;
    EXPECT_EQ(read_file(rx / "text5k.txt"), read_file(kVectors / "inputs/text5k.txt"));
    EXPECT_EQ(files_in(rx.path()), std::vector<std::string>{"text5k.txt"});
}

TEST(SevenPlusCli, CorrectionWithoutMetafileSaysWhatIsMissing) {
    TempDir t;
    copy_into(kVectors / "errcor/B-corrupt-lines/orig/text5k.cor", t.path());
    RunResult r = run(t.path(), {"text5k.cor"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.out.find("text5k.7mf"), std::string::npos) << r.out;
}

TEST(SevenPlusCli, ExtractFromCollectedMail) {
    TempDir t;
    std::string mail;
    for (const char* n : {"text5k.p02", "text5k.p01", "text5k.p03"}) {
        // Parts are wrapped in mail headers, out of order and with CRLF line ends; -x must still
        // pull out each one identical to the reference.
        mail += "From DL1ABC  Sat Dec 12 10:00:00 2026\r\nSubject: text5k " + std::string(n) + "\r\n\r\n";
        mail += join(lines_of(read_file(kRef3000 / n)), "\r\n");
        mail += "\r\n73 de DL1ABC\r\n\r\n";
    }
    write_file(t / "mail.txt", mail);
    RunResult r = run(t.path(), {"-x", "mail.txt"});
    EXPECT_EQ(r.rc, 0) << r.out;
    for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"})
        EXPECT_EQ(read_file(t / n), read_file(kRef3000 / n)) << n;
    RunResult dec = run(t.path(), {"-k", "text5k"});
    EXPECT_EQ(dec.rc, 0) << dec.out;
    EXPECT_EQ(read_file(t / "text5k.txt"), read_file(kVectors / "inputs/text5k.txt"));

    write_file(t / "nothing.txt", "no parts in here\n");
    // A file holding no part makes -x fail with code 2.
    EXPECT_EQ(run(t.path(), {"-x", "nothing.txt"}).rc, 2);
}

}  // namespace
}  // namespace sevenplus::test

namespace sevenplus::test {
namespace {

TEST(SevenPlusCli, CorrectionPieceSizeFollowsSb) {
    struct Case { const char* sb; std::vector<std::string> pieces; };
    for (const Case& c : {Case{"3000", {"rand40k.c01", "rand40k.c02", "rand40k.c03", "rand40k.cor"}},
                          Case{"1000000", {"rand40k.cor"}}}) {
        TempDir rx, orig;
        // Part 3 is withheld, so the -sysop decode ends with code 11 and writes rand40k.err for
        // the original's side.
        for (const char* n : {"rand40k.p01", "rand40k.p02", "rand40k.p04", "rand40k.p05"})
            copy_into(kVectors / "encode/rand40k/sb10000/whole" / n, rx.path());
        ASSERT_EQ(run(rx.path(), {"-sysop", "-k", "rand40k"}).rc, 11);
        copy_into(kVectors / "inputs/rand40k.bin", orig.path());
        set_time(orig / "rand40k.bin");
        RunResult make = run(orig.path(), {"-sb", c.sb, (rx / "rand40k.err").string()});
        ASSERT_EQ(make.rc, 0) << make.out;
        std::vector<std::string> made;
        for (const auto& n : files_in(orig.path()))
            if (n != "rand40k.bin") made.push_back(n);
        // At -sb 3000 the correction comes as c01 to c03 plus rand40k.cor; at -sb 1000000 it is
        // one rand40k.cor.
        EXPECT_EQ(made, c.pieces) << "-sb " << c.sb;
        for (const auto& n : made) copy_into(orig / n, rx.path());
        RunResult apply = run(rx.path(), {"-k", "rand40k.cor"});
        EXPECT_EQ(apply.rc, 0) << apply.out;
        EXPECT_EQ(read_file(rx / "rand40k.bin"), read_file(kVectors / "inputs/rand40k.bin"));
        // Once the correction is applied, only the restored file is left in the receive directory.
        EXPECT_EQ(files_in(rx.path()), std::vector<std::string>{"rand40k.bin"});
    }
}

}  // namespace
}  // namespace sevenplus::test
