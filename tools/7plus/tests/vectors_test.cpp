// Our output against every file the reference program produced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// Files the reference run left in each vector folder that are not program output: its console
// capture, its command and its exit code.
const std::vector<std::string> kNotOutputs = {"7presu", "cmd.txt", "rc.txt"};
bool is_output(const std::string& n) { return std::find(kNotOutputs.begin(), kNotOutputs.end(), n) == kNotOutputs.end(); }

// Vector folders (relative to the vector root) that hold a cmd.txt.
std::vector<std::string> vector_dirs(const std::string& top) {
    std::vector<std::string> out;
    // Every folder holding a cmd.txt counts, however deep it is.
    for (const auto& e : fs::recursive_directory_iterator(kVectors / top))
        if (e.path().filename() == "cmd.txt") out.push_back(fs::relative(e.path().parent_path(), kVectors).string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    // Gtest parameter names allow only letters, digits and underscores, so
    // "encode/one/sb1000/whole" becomes "encode_one_sb1000_whole".
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// The reference ran with absolute paths, shown as "/abs/".
std::string encoded_line(const std::string& presu) {
    std::istringstream in(presu);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("Encoded '", 0) == 0) {
            // Every "/abs/" is removed, so "Encoded '/abs/x'" compares as "Encoded 'x'".
            for (size_t p; (p = l.find("/abs/")) != std::string::npos;) l.erase(p, 5);
            return l;
        }
    // When there is no Encoded line the result is empty, so two runs without one compare equal.
    return "";
}

// The inputs as the reference saw them: same names, same modification time.
void stage_inputs(const fs::path& root) {
    for (const auto& e : fs::directory_iterator(kVectors / "inputs")) {
        copy_into(e.path(), root / "inputs");
        // Each input gets kVectorTime, the time the reference saw.
        set_time(root / "inputs" / e.path().filename());
    }
}

class SevenPlusEncodeVectors : public testing::TestWithParam<std::string> {};

TEST_P(SevenPlusEncodeVectors, PartsConsoleAndExitCodeMatch) {
    const fs::path ref = kVectors / GetParam();
    TempDir t;
    stage_inputs(t.path());
    // The command names this folder as its output directory, so it has to exist before the run.
    fs::create_directories(t / GetParam());
    std::string cmd = trim(read_file(ref / "cmd.txt"));
    // Only the text after "7plus " is passed to the shell, after kBinary.
    ASSERT_EQ(cmd.rfind("7plus ", 0), 0u);
    RunResult r = run_shell(t.path(), cmd.substr(6));

    EXPECT_EQ(std::to_string(r.rc), trim(read_file(ref / "rc.txt"))) << r.out;
    std::vector<std::string> want;
    for (const auto& n : files_in(ref))
        if (is_output(n)) want.push_back(n);
    // The output names must match exactly, with nothing missing and nothing extra.
    EXPECT_EQ(files_in(t / GetParam()), want);
    for (const auto& n : want)
        EXPECT_EQ(read_file(t / GetParam() / n), read_file(ref / n)) << n << " differs";
    const std::string ref_presu = read_file(ref / "7presu");
    EXPECT_EQ(encoded_line(r.out), encoded_line(ref_presu));
    // Only whether each of these lines appears is compared, not the rest of the console text.
    for (const char* key : {"Encoding successful!", "Sorry. Can't encode files with zero filelength!"})
        EXPECT_EQ(r.has_line(key), (RunResult{0, ref_presu}.has_line(key))) << key;
}

INSTANTIATE_TEST_SUITE_P(All, SevenPlusEncodeVectors, testing::ValuesIn(vector_dirs("encode")), test_name);

class SevenPlusDecodeVectors : public testing::TestWithParam<std::string> {};

// decode/<label>/<sb> decodes the parts of encode/<label>/<sb>/whole.
TEST_P(SevenPlusDecodeVectors, DecodedFileTimeAndSuccessLineMatch) {
    const fs::path ref = kVectors / GetParam();
    // For example, decode/one/sb1000 reads its parts from encode/one/sb1000/whole.
    const fs::path parts = kVectors / "encode" / fs::relative(ref, kVectors / "decode") / "whole";
    TempDir t;
    for (const auto& n : files_in(parts))
        if (is_output(n)) copy_into(parts / n, t.path());
    std::string cmd = trim(read_file(ref / "cmd.txt"));
    RunResult r = run_shell(t.path(), cmd.substr(6));

    EXPECT_EQ(std::to_string(r.rc), trim(read_file(ref / "rc.txt"))) << r.out;
    std::vector<std::string> want;
    for (const auto& n : files_in(ref))
        if (is_output(n)) want.push_back(n);
    // -k leaves only the decoded file.
    EXPECT_EQ(files_in(t.path()), want);
    for (const auto& n : want) {
        EXPECT_EQ(read_file(t / n), read_file(ref / n)) << n;
        // The decoded file must carry the vectors' modification time.
        EXPECT_EQ(mtime_of(t / n), kVectorTime) << n;
    }
    std::string success;
    std::istringstream in(read_file(ref / "7presu"));
    // When the reference printed more than one success line, the last one is used.
    for (std::string l; std::getline(in, l);)
        if (l.find("Decoding successful!") != std::string::npos) success = l;
    EXPECT_TRUE(r.has_line(success)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(All, SevenPlusDecodeVectors, testing::ValuesIn(vector_dirs("decode")), test_name);

}  // namespace
}  // namespace sevenplus::test
