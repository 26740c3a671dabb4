// The encoder's command line against the reference program's files: each
// folder of vectors/options/ is run as it was made (its in/ as the current
// directory, its argument vector, stdin from its stdin file or /dev/null,
// stdout to a file) and must leave exactly the files the reference left,
// byte for byte, with the same exit code.
//
// Of the console (stdout, and 7plus.out for -q) these lines are compared, in
// order: "Encoded ...", "Encoding successful!", "Combined output written
// to ...", "Existing '...' overwritten with new file." with the BEL line
// before it, "Blocksize limited to 512 lines per file.", "Number of
// parts: ...", and the -x table rows, its total and "No matching files
// found....". Every other line (banner, errors) is in our own words.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "test_support.hpp"

namespace sevenplus::test {
namespace {

const fs::path kOptions = kVectors / "options";

std::vector<std::string> compared_console_lines(const std::string& console) {
    static const char* const kKeys[] = {"Encoded '", "Encoding successful!", "Combined output written to '",
                                        "Existing '", "Blocksize limited to 512 lines per file.",
                                        "Number of parts: ", "No matching files found....", "      Total:"};
    static const std::regex kTableRow(R"(\S+ +(\d+ +\d+|------ -----))");
    const std::vector<std::string> lines = lines_of(console);
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        bool keep = std::regex_match(l, kTableRow);
        for (const char* k : kKeys) keep = keep || l.rfind(k, 0) == 0;
        if (l == "\a" && i + 1 < lines.size() && lines[i + 1].rfind("Existing '", 0) == 0) keep = true;
        if (keep) out.push_back(l);
    }
    return out;
}

// Every regular file under `dir` and what it holds.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& f : files_under(dir)) out[f] = read_file(dir / f);
    return out;
}

class SevenPlusEncodeOptions : public testing::TestWithParam<std::string> {};

TEST_P(SevenPlusEncodeOptions, FilesExitCodeAndConsoleMatch) {
    const fs::path ref = kOptions / GetParam();
    TempDir t;
    const fs::path cwd = t / "cwd";
    const auto before = tree(ref / "in");
    const RunResult r = run_option_vector(ref, cwd);
    const std::string& console = r.out;

    EXPECT_EQ(r.rc, std::stoi(read_file(ref / "exit"))) << console;
    auto want = before;
    for (const auto& gone : lines_of(fs::exists(ref / "deleted") ? read_file(ref / "deleted") : ""))
        want.erase(gone);
    for (const auto& [name, data] : tree(ref / "out")) want[name] = data;
    auto got = tree(cwd);
    // 7plus.out is console text: it is compared as the console is.
    if (want.count("7plus.out") || got.count("7plus.out")) {
        ASSERT_EQ(got.count("7plus.out"), want.count("7plus.out"));
        EXPECT_EQ(compared_console_lines(got["7plus.out"]), compared_console_lines(want["7plus.out"]));
        want.erase("7plus.out");
        got.erase("7plus.out");
    }
    std::vector<std::string> want_names, got_names;
    for (const auto& [n, d] : want) want_names.push_back(n);
    for (const auto& [n, d] : got) got_names.push_back(n);
    ASSERT_EQ(got_names, want_names) << console;
    for (const auto& [n, d] : want) EXPECT_TRUE(got[n] == d) << n << " differs";
    EXPECT_EQ(compared_console_lines(console), compared_console_lines(read_file(ref / "stdout")));
}

const std::vector<std::string> kFolders = {
    "t-append-text", "t-with-r", "t-one-part", "t-empty-text", "t-takes-next-arg", "t-last-wins", "t-missing-value",
    "send", "send-with-sb-long-name", "send-hex-part-numbers", "send-path-stripped", "send-one-part-with-t",
    "send2-with-t", "send-then-send2", "send2-then-send", "send-empty-text",
    "p-cr-line-ends", "p-cr-with-send2-t",
    "j-three-parts", "j-one-part", "j-outdir", "j-with-send-t", "j-with-send", "j-with-r", "j-cr", "j-existing-upl",
    "j-existing-parts-untouched",
    "tb-placeholders", "tb-13-parts", "tb-long-name", "tb-mixed-case", "tb-one-part", "tb-with-send-and-t",
    "tb-with-send", "tb-with-t", "tb-with-j", "tb-with-p", "tb-default-format-def", "tb-default-before-option",
    "tb-missing-file", "tb-outdir-lookup", "tb-outdir-found", "tb-outdir-with-path", "tb-no-top-line",
    "tb-section-rules", "tb-foot-dropped", "tb-head-ends-at-at-line", "tb-crlf-no-final-newline",
    "tb-255-byte-limit",
    "r-list-and-ranges", "r-open-end", "r-open-start", "r-reversed-range", "r-zero-means-one",
    "r-out-of-range-ignored", "r-all-out-of-range",
    "s-over-512", "s-over-512-small-file", "sb-over-limit",
    "unknown-option", "options-any-case", "options-after-file", "usage-no-file",
    "u-output-name", "u-one-part",
    "q-quiet-encode", "q-quiet-error", "q-quiet-existing",
    "hash-fls-encode", "hash-fls-encode-long-name", "sim-encode", "sim-outdir",
    "encode-existing-no-y",
    "x-extract-all", "x-filter-small", "x-filter-7pl", "x-filter-long-fil", "x-filter-name-not-long-name",
    "x-filter-no-match", "x-existing-file", "x-split-upl",
    "part-name-without-c",
};

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Vectors, SevenPlusEncodeOptions, testing::ValuesIn(kFolders), test_name);

}  // namespace
}  // namespace sevenplus::test
