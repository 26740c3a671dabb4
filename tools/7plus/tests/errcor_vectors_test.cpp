// Error reports, correction files and their use, against the reference's
// errcor vectors: each test replays one scenario step by step.
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// The scenario folders under here hold the expected file of each stage: capture/ holds reports,
// orig/ correction files and rx/ final outputs.
const fs::path kErrcor = kVectors / "errcor";

// Takes the parts from a vector folder, meaning names containing ".p" or ".7pl". Every other file
// there is skipped.
void copy_parts(const std::string& from, const fs::path& to) {
    for (const auto& n : files_in(kVectors / from))
        if (n.find(".p") != std::string::npos || n.find(".7pl") != std::string::npos) copy_into(kVectors / from / n, to);
}

// Returns the copy's path so a test can name the original on the command line.
fs::path stage_original(const fs::path& dir, const std::string& name) {
    copy_into(kVectors / "inputs" / name, dir);
    set_time(dir / name);
    return dir / name;
}

// Replaces one code line of a part (line_no counts code lines, from 0).
void destroy_line(const fs::path& part, int line_no, bool has_long_name) {
    std::istringstream in(read_file(part));
    std::string out, l;
    for (int i = 0; std::getline(in, l); ++i) {
        if (i == line_no + 1 + (has_long_name ? 1 : 0)) l = "this line was destroyed by noise on the channel";
        // Every line is rewritten ending in "\n", whatever its original line end was.
        out += l + "\n";
    }
    write_file(part, out);
}

TEST(SevenPlusErrcorVectors, MissingPartStopsWithoutReportThenSysopReportAndSplitCorrectionComplete) {
    const fs::path v = kErrcor / "A-missing-part";
    TempDir rx, orig;
    copy_parts("encode/rand40k/sb10000/whole", rx.path());
    // Removing part 3 leaves a whole part's lines missing.
    fs::remove(rx / "rand40k.p03");

    RunResult plain = run(rx.path(), {"-k", "rand40k"});
    EXPECT_EQ(plain.rc, 2);
    EXPECT_TRUE(plain.has_line("'rand40k.p03': Not found. Break.")) << plain.out;
    // Without -sysop, a missing part stops the run before any report is written.
    EXPECT_FALSE(fs::exists(rx / "rand40k.err"));
    EXPECT_TRUE(fs::exists(rx / "rand40k.p01")) << "parts must stay when nothing was decoded";

    // With -sysop the run goes on, treats the missing part's lines as corrupted and writes
    // rand40k.err with exit code 11.
    RunResult sysop = run(rx.path(), {"-k", "-sysop", "rand40k"});
    EXPECT_EQ(sysop.rc, 11);
    EXPECT_TRUE(sysop.has_line("Decoding of 'rand40k.bin' not successful.")) << sysop.out;
    EXPECT_TRUE(sysop.has_line("138 lines corrupted, 0 lines rebuilt.")) << sysop.out;
    EXPECT_EQ(read_file(rx / "rand40k.err"), read_file(v / "capture/rand40k.err"));

    stage_original(orig.path(), "rand40k.bin");
    // Run in the sender's directory with the report's path as its only argument, the program
    // writes correction files, here split into .cor and .c01.
    RunResult make = run(orig.path(), {(rx / "rand40k.err").string()});
    EXPECT_EQ(make.rc, 0);
    EXPECT_TRUE(make.has_line("Compiled correction file 'rand40k.cor' through 'rand40k.c01'.")) << make.out;
    EXPECT_EQ(read_file(orig / "rand40k.cor"), read_file(v / "orig/rand40k.cor"));
    EXPECT_EQ(read_file(orig / "rand40k.c01"), read_file(v / "orig/rand40k.c01"));

    copy_into(orig / "rand40k.cor", rx.path());
    copy_into(orig / "rand40k.c01", rx.path());
    // With both pieces present, naming the .cor finishes the correction in one run.
    RunResult apply = run(rx.path(), {"-k", "rand40k.cor"});
    EXPECT_EQ(apply.rc, 0);
    EXPECT_TRUE(apply.has_line("Correction successful! 'rand40k.bin', 40000 bytes.")) << apply.out;
    EXPECT_EQ(read_file(rx / "rand40k.bin"), read_file(v / "rx/rand40k.bin"));
    EXPECT_EQ(mtime_of(rx / "rand40k.bin"), kVectorTime);
    // The report, the decode state and both correction files are all gone afterwards.
    EXPECT_EQ(files_in(rx.path()), std::vector<std::string>{"rand40k.bin"});
}

TEST(SevenPlusErrcorVectors, SplitCorrectionAppliedOnePieceAtATime) {
    const fs::path v = kErrcor / "A2-split-cor-one-at-a-time";
    TempDir rx;
    copy_parts("encode/rand40k/sb10000/whole", rx.path());
    fs::remove(rx / "rand40k.p03");
    ASSERT_EQ(run(rx.path(), {"-k", "-sysop", "rand40k"}).rc, 11);
    copy_into(kErrcor / "A-missing-part/orig/rand40k.cor", rx.path());

    // With only the .cor present, the correction is partial: exit code 16, 9 lines still missing,
    // and a report rewritten to list only those.
    RunResult first = run(rx.path(), {"-k", "rand40k.cor"});
    EXPECT_EQ(first.rc, 16);
    EXPECT_TRUE(first.has_line("9 corrupted lines left.")) << first.out;
    EXPECT_EQ(read_file(rx / "rand40k.err"), read_file(v / "rand40k.err.after-partial"));

    copy_into(kErrcor / "A-missing-part/orig/rand40k.c01", rx.path());
    // The second piece can be named by itself and finishes the job.
    RunResult second = run(rx.path(), {"-k", "rand40k.c01"});
    EXPECT_EQ(second.rc, 0);
    EXPECT_TRUE(second.has_line("Correction successful! 'rand40k.bin', 40000 bytes.")) << second.out;
    EXPECT_EQ(read_file(rx / "rand40k.bin"), read_file(v / "rx/rand40k.bin"));
}

TEST(SevenPlusErrcorVectors, CorruptLinesGiveReportAndCorrectionCompletes) {
    const fs::path v = kErrcor / "B-corrupt-lines";
    TempDir rx, orig;
    // These parts come already damaged from the vector folder.
    copy_parts("errcor/B-corrupt-lines/damaged-parts", rx.path());

    RunResult dec = run(rx.path(), {"-k", "text5k"});
    EXPECT_EQ(dec.rc, 11);
    EXPECT_TRUE(dec.has_line("3 lines corrupted, 0 lines rebuilt.")) << dec.out;
    EXPECT_EQ(read_file(rx / "text5k.err"), read_file(v / "capture/text5k.err"));
    // A failed decode must leave no partial output under the final name.
    EXPECT_FALSE(fs::exists(rx / "text5k.txt")) << "no partial output under the final name";

    stage_original(orig.path(), "text5k.txt");
    RunResult make = run(orig.path(), {(rx / "text5k.err").string()});
    EXPECT_EQ(make.rc, 0);
    // This correction fits one file, so no .c01 piece is named.
    EXPECT_TRUE(make.has_line("Compiled correction file 'text5k.cor'.")) << make.out;
    EXPECT_EQ(read_file(orig / "text5k.cor"), read_file(v / "orig/text5k.cor"));

    copy_into(orig / "text5k.cor", rx.path());
    RunResult apply = run(rx.path(), {"-k", "text5k.cor"});
    EXPECT_EQ(apply.rc, 0);
    EXPECT_TRUE(apply.has_line("Correction successful! 'text5k.txt', 5032 bytes.")) << apply.out;
    EXPECT_EQ(read_file(rx / "text5k.txt"), read_file(v / "rx/text5k.txt"));
    EXPECT_EQ(mtime_of(rx / "text5k.txt"), kVectorTime);
}

TEST(SevenPlusErrcorVectors, SingleChangedCharacterIsRebuiltSilently) {
    const fs::path v = kErrcor / "C-single-byte";
    TempDir rx;
    copy_parts("encode/rand40k/sb3000/whole", rx.path());
    // Replaces part 2 with a copy that has one byte changed, stored under the part's own name.
    copy_into(v / "damaged-rand40k.p02", rx.path(), "rand40k.p02");
    // The byte is rebuilt without -sysop or any report, and the run ends with 0.
    RunResult dec = run(rx.path(), {"-k", "rand40k"});
    EXPECT_EQ(dec.rc, 0);
    EXPECT_TRUE(dec.has_line("Decoding successful! 'rand40k.bin', 40000 bytes.")) << dec.out;
    EXPECT_EQ(read_file(rx / "rand40k.bin"), read_file(v / "rx/rand40k.bin"));
}

TEST(SevenPlusErrcorVectors, FirstPartMissingLosesLongNameUntilOriginalNamed) {
    const fs::path v = kErrcor / "D-lfn-part1-missing";
    TempDir rx, orig;
    copy_parts("encode/lfn/sb1000/whole", rx.path());
    fs::remove(rx / "long_fil.p01");
    // With part 1 missing, the long name never arrives.
    RunResult dec = run(rx.path(), {"-k", "-sysop", "long_fil"});
    EXPECT_EQ(dec.rc, 11);
    EXPECT_TRUE(dec.has_line("12 lines corrupted, 0 lines rebuilt.")) << dec.out;
    EXPECT_EQ(read_file(rx / "long_fil.err"), read_file(v / "capture/long_fil.err"));

    const fs::path original = stage_original(orig.path(), "Long File Name.data.bin");
    // Given only the report, the program looks for the short name long_fil.bin, which doesn't
    // exist in orig, and exits with 2.
    RunResult fails = run(orig.path(), {(rx / "long_fil.err").string()});
    EXPECT_EQ(fails.rc, 2);
    EXPECT_NE(fails.out.find("'long_fil.bin' not found. Break."), std::string::npos) << fails.out;

    // Naming the original as a second argument lets the correction be made from it.
    RunResult make = run(orig.path(), {(rx / "long_fil.err").string(), original.string()});
    EXPECT_EQ(make.rc, 0);
    EXPECT_EQ(read_file(orig / "long_fil.cor"), read_file(v / "orig/long_fil.cor"));

    copy_into(orig / "long_fil.cor", rx.path());
    RunResult apply = run(rx.path(), {"-k", "long_fil.cor"});
    EXPECT_EQ(apply.rc, 0);
    // The output keeps the short name, since the long one was never received.
    EXPECT_TRUE(apply.has_line("Correction successful! 'long_fil.bin', 2500 bytes.")) << apply.out;
    EXPECT_EQ(read_file(rx / "long_fil.bin"), read_file(v / "rx/long_fil.bin"));
}

TEST(SevenPlusErrcorVectors, DestroyedLineWithLongNameCarriesNameThroughReport) {
    const fs::path v = kErrcor / "E-lfn-corrupt";
    TempDir rx, orig;
    copy_parts("encode/lfn/sb1000/whole", rx.path());
    destroy_line(rx / "long_fil.p02", 2, false);
    RunResult dec = run(rx.path(), {"-k", "long_fil"});
    EXPECT_EQ(dec.rc, 11);
    // The long name from part 1 is already known and is used in the failure message.
    EXPECT_TRUE(dec.has_line("Decoding of 'Long File Name.data.bin' not successful.")) << dec.out;
    EXPECT_TRUE(dec.has_line("1 line corrupted, 0 lines rebuilt.")) << dec.out;
    EXPECT_EQ(read_file(rx / "long_fil.err"), read_file(v / "capture/long_fil.err"));

    stage_original(orig.path(), "Long File Name.data.bin");
    RunResult make = run(orig.path(), {(rx / "long_fil.err").string()});
    EXPECT_EQ(make.rc, 0);
    EXPECT_EQ(read_file(orig / "long_fil.cor"), read_file(v / "orig/long_fil.cor"));

    copy_into(orig / "long_fil.cor", rx.path());
    RunResult apply = run(rx.path(), {"-k", "long_fil.cor"});
    EXPECT_EQ(apply.rc, 0);
    // After correction the output gets the long name, the input's bytes and the vectors' time.
    EXPECT_TRUE(apply.has_line("Correction successful! 'Long File Name.data.bin', 2500 bytes.")) << apply.out;
    EXPECT_EQ(read_file(rx / "Long File Name.data.bin"), read_file(kVectors / "inputs/Long File Name.data.bin"));
    EXPECT_EQ(mtime_of(rx / "Long File Name.data.bin"), kVectorTime);
}

}  // namespace
}  // namespace sevenplus::test
