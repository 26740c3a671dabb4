// What the decoder accepts and how it reports: line ends, junk, older
// headers, case of part names, damaged lines, existing files.
#include <gtest/gtest.h>
#include <pty.h>

#include "part_edit.hpp"
#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// kText5kData is the expected output of every decode in this file, read once at start-up and
// compared byte for byte.
const fs::path kText5k3 = kVectors / "encode/text5k/sb3000/whole";  // text5k.p01..p03, 40 code lines a part
const std::string kText5kData = read_file(kVectors / "inputs/text5k.txt");

// Copies all three parts into dir unchanged. Tests then damage the copies, never the vectors.
void stage_text5k(const fs::path& dir) {
    for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"}) copy_into(kText5k3 / n, dir);
}

// Every run through this helper passes -k, so a successful decode also removes the parts it used.
// The default name is the base name with no extension.
RunResult decode(const fs::path& dir, const std::string& name = "text5k") { return run(dir, {"-k", name}); }

// Success means four things: exit code 0, the exact report line with name and size, content equal
// to the input, and the modification time kVectorTime. A decode must therefore set the stored
// time, not leave the time of writing.
void expect_text5k_decoded(const fs::path& dir, const RunResult& r) {
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_TRUE(r.has_line("Decoding successful! 'text5k.txt', 5032 bytes.")) << r.out;
    EXPECT_EQ(read_file(dir / "text5k.txt"), kText5kData);
    EXPECT_EQ(mtime_of(dir / "text5k.txt"), kVectorTime);
}

TEST(SevenPlusDecode, AnyLineEndAndJunkAroundParts) {
    // Each line end gets its own directory. Every part is wrapped in mail headers and a greeting,
    // and followed by a sign-off and a 0x1A byte.
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        TempDir t;
        for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"}) {
            auto lines = lines_of(read_file(kText5k3 / n));
            lines.insert(lines.begin(), {"From: DL1ABC@DB0XYZ", "Subject: text5k", "", "de DL1ABC, here it is:"});
            lines.insert(lines.end(), {"", "73 de DL1ABC", "\x1a"});
            write_file(t / n, join(lines, eol));
        }
        // For "\r\n" the trace reads "line end 2 byte(s), first 13", which tells the three rounds
        // apart.
        SCOPED_TRACE("line end " + std::to_string(eol.size()) + " byte(s), first " + std::to_string(int(eol[0])));
        expect_text5k_decoded(t.path(), decode(t.path()));
    }
}

TEST(SevenPlusDecode, OlderHeaderWithoutLongNameLine) {
    TempDir t;
    // Starts from the one-part encoding, whose second line is the long-name line.
    auto lines = lines_of(read_file(kVectors / "encode/text5k/sb10000/whole/text5k.7pl"));
    // Erasing element 1 puts the first code line directly after the header.
    lines.erase(lines.begin() + 1);  // no long-name line
    // The replacement text is exactly 14 characters, and the marker at 65 is overwritten, not
    // inserted, so the header keeps its length and its later positions.
    lines[0].replace(48, 14, " (7PLUS v2.1) ");
    lines[0][65] = '\xDB';
    reseal_meta_line(lines[0]);
    write_file(t / "text5k.7pl", join(lines, "\r\n"));
    expect_text5k_decoded(t.path(), decode(t.path()));
}

TEST(SevenPlusDecode, PartNamesFoundWithoutRegardToCase) {
    struct Case { const char* arg; bool upper_files; };
    // The cases cross the name given on the command line (lower or upper case, with or without
    // .p01) with the case of the files on disk. Every combination must find all three parts.
    for (Case c : {Case{"text5k", true}, {"TEXT5K", false}, {"TEXT5K", true}, {"text5k.p01", false},
                   {"TEXT5K.P01", true}}) {
        TempDir t;
        for (const char* n : {"text5k.p01", "text5k.p02", "text5k.p03"})
            copy_into(kText5k3 / n, t.path(), c.upper_files ? std::string("TEXT5K.P0") + n[9] : std::string(n));
        SCOPED_TRACE(std::string(c.arg) + (c.upper_files ? " upper" : " lower"));
        RunResult r = decode(t.path(), c.arg);
        expect_text5k_decoded(t.path(), r);
        // Only the output is left, so the parts were found and deleted under whatever case they
        // were stored in.
        EXPECT_EQ(files_in(t.path()), std::vector<std::string>{"text5k.txt"}) << "-k deletes the parts";
    }
}

// A part reached through a link is read; a directory with a part's name is
// no part: the part counts as missing until its file comes, here under
// another case.
TEST(SevenPlusDecode, PartsThroughLinksAndNotDirectories) {
    TempDir t;
    fs::create_directory(t / "rx");
    fs::create_directory(t / "store");
    copy_into(kText5k3 / "text5k.p01", t / "rx");
    copy_into(kText5k3 / "text5k.p02", t / "store");
    // Part 2 exists in rx only as a symbolic link into store.
    fs::create_symlink(t / "store" / "text5k.p02", t / "rx" / "text5k.p02");
    // A directory carrying part 3's exact name must not be taken for the part.
    fs::create_directory(t / "rx" / "text5k.p03");
    const RunResult missing = decode(t / "rx");
    // The directory counts as missing: exit code 2 and the "Not found" line, with no output.
    EXPECT_EQ(missing.rc, 2) << missing.out;
    EXPECT_TRUE(missing.has_line("'text5k.p03': Not found. Break.")) << missing.out;
    // Part 3 now arrives in upper case beside the lower-case directory, and the second decode has
    // to pick the file.
    copy_into(kText5k3 / "text5k.p03", t / "rx", "TEXT5K.P03");
    expect_text5k_decoded(t / "rx", decode(t / "rx"));
}

TEST(SevenPlusDecode, OnePartFileByItsOwnName) {
    TempDir t;
    // The file is stored and named in upper case with its extension. The reported output name
    // "one.bin" comes from the part, not from the argument.
    copy_into(kVectors / "encode/one/sb1000/whole/one.7pl", t.path(), "ONE.7PL");
    RunResult r = decode(t.path(), "ONE.7PL");
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.has_line("Decoding successful! 'one.bin', 1 bytes.")) << r.out;
}

TEST(SevenPlusDecode, OneDamagedCharacterPerLineIsRepaired) {
    struct Damage { int line; int pos; const char* kind; };
    // Line 2 of part 1 is the first code line (after header and long name).
    for (Damage d : {Damage{2, 0, "change"}, {3, 64, "change"}, {4, 68, "change"}, {5, 10, "drop"}, {6, 68, "drop"},
                     {7, 30, "insert"}, {8, 69, "insert"}}) {
        TempDir t;
        stage_text5k(t.path());
        auto lines = lines_of(read_file(t / "text5k.p01"));
        // d.line indexes the lines of the whole file: the header is 0 and the long-name line is 1.
        std::string& l = lines[size_t(d.line)];
        // Swapping between '!' and '"' guarantees the character really changes, whatever it was.
        if (std::string(d.kind) == "change") l[size_t(d.pos)] = l[size_t(d.pos)] == '!' ? '"' : '!';
        if (std::string(d.kind) == "drop") l.erase(size_t(d.pos), 1);
        // A drop makes the line one character shorter and an insert one longer. Only one line of
        // part 1 is touched in each round.
        if (std::string(d.kind) == "insert") l.insert(size_t(d.pos), 1, 'Z');
        write_file(t / "text5k.p01", join(lines));
        SCOPED_TRACE(std::string(d.kind) + " at " + std::to_string(d.pos));
        // Each single-character fault must end in the same full success as an undamaged decode.
        expect_text5k_decoded(t.path(), decode(t.path()));
    }
}

TEST(SevenPlusDecode, DamagedHeaderCharacterIsRepaired) {
    // Inside the 8.3 name, the block size, the check character and the
    // last check digit.
    for (size_t pos : {20, 46, 66, 68}) {
        TempDir t;
        stage_text5k(t.path());
        auto lines = lines_of(read_file(t / "text5k.p02"));
        // The Q/R swap guarantees a real change, as with '!' and '"' above.
        lines[0][pos] = lines[0][pos] == 'Q' ? 'R' : 'Q';
        write_file(t / "text5k.p02", join(lines));
        SCOPED_TRACE("at " + std::to_string(pos));
        expect_text5k_decoded(t.path(), decode(t.path()));
    }
}

TEST(SevenPlusDecode, TruncatedPartGivesReportAndNoOutputFile) {
    TempDir t;
    stage_text5k(t.path());
    auto lines = lines_of(read_file(t / "text5k.p02"));
    lines.resize(20);  // header and 19 of 40 code lines, no footer
    write_file(t / "text5k.p02", join(lines));
    // Runs without -k, so the parts must survive the failure.
    RunResult r = run(t.path(), {"text5k"});
    EXPECT_EQ(r.rc, 11);
    // 21 is the 40 code lines of the part minus the 19 kept.
    EXPECT_TRUE(r.has_line("21 lines corrupted, 0 lines rebuilt.")) << r.out;
    EXPECT_FALSE(fs::exists(t / "text5k.txt"));
    const std::string err = read_file(t / "text5k.err");
    // The report names part 02 and lists its missing lines in hex. 013 to 027 is 19 to 39, which
    // is 21 lines, and the list ends with FFF.
    EXPECT_NE(err.find("\n02\n013 014 015 016 017 018 019 01A 01B 01C 01D 01E 01F 020 021 022 023 024\n"
                       "025 026 027 FFF\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(t / "text5k.p01")) << "without -k the parts stay";
}

// Runs the program with stdout (and stdin) on a pseudo-terminal, as an
// operator at the console would.
RunResult run_on_terminal(const fs::path& cwd, const std::vector<std::string>& args) {
    int master = -1;
    // forkpty gives the child a new terminal as its standard streams. The parent reads the other
    // end through master.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Exit codes 126 and 127 mark a failed chdir or a failed exec, so they are not mistaken
        // for a silent success.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::setenv("TZ", "UTC", 1);
        // argv[0] is the binary's path, and the list ends with nullptr as execv requires.
        std::vector<char*> argv{const_cast<char*>(kBinary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kBinary.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult r;
    char buf[4096];
    // Reads until read returns 0 or fails, which happens once the child has closed its side of the
    // terminal, so all output is collected.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
    ::close(master);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child ended by a signal gives rc -1.
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(SevenPlusDecode, ExistingOutputReplacedUnlessSomeoneAtTheTerminalCanBeAsked) {
    TempDir t;
    stage_text5k(t.path());
    write_file(t / "text5k.txt", "precious");
    // Here stdout and stdin are a terminal and nobody types an answer. The run must end non-zero
    // and leave the old content alone.
    RunResult r = run_on_terminal(t.path(), {"-k", "text5k"});
    EXPECT_NE(r.rc, 0) << r.out;
    EXPECT_EQ(read_file(t / "text5k.txt"), "precious");
    EXPECT_TRUE(fs::exists(t / "text5k.p01")) << "parts are kept when nothing was written";

    // A program reading our stdout (zeb-7) gets the new file and the line
    // telling it so, with or without -y.
    for (const bool y : {false, true}) {
        // Re-staged every round because a successful -k run deletes the parts.
        stage_text5k(t.path());
        // The previous round replaced this file with the decoded text.
        write_file(t / "text5k.txt", "precious");
        r = run(t.path(), y ? std::vector<std::string>{"-k", "-y", "text5k"} : std::vector<std::string>{"-k", "text5k"});
        expect_text5k_decoded(t.path(), r);
        // The notice is preceded by a bell character and a newline.
        EXPECT_NE(r.out.find("\a\nExisting 'text5k.txt' overwritten with new file.\n"), std::string::npos) << r.out;
    }
}

TEST(SevenPlusDecode, PartsInAnotherDirectoryNamedDosStyle) {
    TempDir t;
    stage_text5k(t / "capture");
    fs::create_directory(t / "work");
    // The argument uses backslashes and ".." relative to work. The output must land in the current
    // directory, not beside the parts.
    RunResult r = run(t / "work", {"-k", "..\\capture\\text5k"});
    expect_text5k_decoded(t / "work", r);
    // -k also removes parts that were found in another directory.
    EXPECT_TRUE(files_in(t / "capture").empty());
}

TEST(SevenPlusDecode, NothingToDecode) {
    TempDir t;
    RunResult r = decode(t.path(), "nothing");
    EXPECT_EQ(r.rc, 2);
    // The message names both names tried: the single-part .7pl and the first part .p01.
    EXPECT_NE(r.out.find("'nothing.7pl or nothing.p01': Can't open. Break."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace sevenplus::test

namespace sevenplus::test {
namespace {

TEST(SevenPlusDecode, ResentPartCompletesAnEarlierIncompleteDecode) {
    TempDir t;
    stage_text5k(t.path());
    auto lines = lines_of(read_file(t / "text5k.p02"));
    // Two code lines of part 2 are overwritten, which makes the decode fail with 11.
    lines[3] = lines[7] = "static";
    write_file(t / "text5k.p02", join(lines));
    ASSERT_EQ(decode(t.path()).rc, 11);
    // Even though the decode failed, -k removed the parts. The .7ix and .7mf files keep the decode
    // state beside the report.
    EXPECT_EQ(files_in(t.path()), (std::vector<std::string>{"text5k.7ix", "text5k.7mf", "text5k.err"}));

    // With the decode state kept, the part sent again serves as a correction.
    copy_into(kText5k3 / "text5k.p02", t.path());
    RunResult r = decode(t.path());
    EXPECT_EQ(r.rc, 0) << r.out;
    // The line says "Correction" rather than "Decoding" because the kept state was completed.
    EXPECT_TRUE(r.has_line("Correction successful! 'text5k.txt', 5032 bytes.")) << r.out;
    EXPECT_EQ(read_file(t / "text5k.txt"), kText5kData);
    EXPECT_EQ(mtime_of(t / "text5k.txt"), kVectorTime);
    // Once the output is complete, the state files and the report are removed as well.
    EXPECT_EQ(files_in(t.path()), std::vector<std::string>{"text5k.txt"});
}

}  // namespace
}  // namespace sevenplus::test

namespace sevenplus::test {
namespace {

TEST(SevenPlusDecode, DamagedLongNameLineIsRepaired) {
    TempDir t;
    for (const char* n : {"long_fil.p01", "long_fil.p02", "long_fil.p03", "long_fil.p04"})
        copy_into(kVectors / "encode/lfn/sb1000/whole" / n, t.path());
    auto lines = lines_of(read_file(t / "long_fil.p01"));
    // Changes index 6 of the long-name line in part 1.
    lines[1][6] = 'X';  // "/Long FXle Name.data.bin/..."
    write_file(t / "long_fil.p01", join(lines));
    RunResult r = run(t.path(), {"-k", "long_fil"});
    EXPECT_EQ(r.rc, 0) << r.out;
    // The long name comes out intact, so the damaged character was rebuilt.
    EXPECT_TRUE(r.has_line("Decoding successful! 'Long File Name.data.bin', 2500 bytes.")) << r.out;
}

// A code line may begin with '/' like a long-name line; without a long-name
// line it must still count as code, whatever the header's marker says.
TEST(SevenPlusDecode, FirstCodeLineStartingWithSlashIsCode) {
    // Both marker values must give the same result, since the header's marker is not what decides.
    for (const char marker : {'*', '\xDB'}) {
        TempDir t;
        // The data starts with NUL and 0x1A bytes. Whether the first code character is '/' is
        // checked after encoding, not assumed.
        std::string data = std::string("\x00\x00\x00\x1A", 4) + "rest of a file whose first code character is a slash";
        write_file(t / "slash.bin", data);
        // Given a file that is not a part, the program encodes it into slash.7pl.
        ASSERT_EQ(run(t.path(), {"slash.bin"}).rc, 0);
        // The input is removed so the decode has to recreate it.
        fs::remove(t / "slash.bin");
        auto lines = lines_of(read_file(t / "slash.7pl"));
        ASSERT_EQ(lines[2][0], '/');
        // After the erase, the '/' line sits right after the header, where a long-name line would
        // otherwise be.
        lines.erase(lines.begin() + 1);
        lines[0][65] = marker;
        reseal_meta_line(lines[0]);
        write_file(t / "slash.7pl", join(lines));
        RunResult r = run(t.path(), {"slash"});
        EXPECT_EQ(r.rc, 0) << r.out;
        // A byte-exact comparison, including the NUL bytes.
        EXPECT_EQ(read_file(t / "slash.bin"), data);
    }
}

}  // namespace
}  // namespace sevenplus::test
