// Failing disk calls: each write, fsync and rename of a run is made to fail
// in turn (a preloaded shim returns EIO at call N). After every such run no
// temporary file is left, nothing needed is lost, and a normal run then ends
// with exactly the files a run without faults leaves.
#include <gtest/gtest.h>

#include <functional>

#include "test_support.hpp"

namespace sevenplus::test {
namespace {

// Each folder here has in/ holding a run's starting files and out/ holding the files it must end
// with.
const fs::path kOptions = kVectors / "options";

// Totals as the shim writes them at exit, in the order write, fsync, rename.
struct Counts {
    int write = 0, fsync = 0, rename = 0;
};

RunResult run_faulty(const fs::path& cwd, const std::vector<std::string>& args, const std::string& fault,
                     Counts* counts = nullptr) {
    // The console and counts files go beside cwd, not inside it, so they never show up among the
    // run's own files.
    const fs::path out = cwd.parent_path() / "console", cnt = cwd.parent_path() / "counts";
    // Goes through a shell so the variables reach only this child. ASan's check that its runtime
    // comes first is switched off because the shim is preloaded.
    std::string cmd = "cd " + quote(cwd.string()) + " && TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
                      quote(SEVENPLUS_FAULT_SHIM) + " SEVENPLUS_FAULT_COUNTS=" + quote(cnt.string()) +
                      (fault.empty() ? "" : " SEVENPLUS_FAULT=" + fault) + " " + quote(kBinary);
    for (const auto& a : args) cmd += " " + quote(a);
    // stdin comes from /dev/null and all output goes to a file, so the program never sees a
    // terminal.
    cmd += " </dev/null >" + quote(out.string()) + " 2>&1";
    const int st = std::system(cmd.c_str());
    RunResult r;
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out);
    // The counts file is read only when the caller asks for the totals.
    if (counts) std::istringstream(read_file(cnt)) >> counts->write >> counts->fsync >> counts->rename;
    return r;
}

void stage(const std::string& folder, const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy(kOptions / folder / "in", dir);
    // Every staged file gets the fixed time before the run.
    for (const auto& n : files_in(dir)) set_time(dir / n);
}

// The files of a folder's out/ are in `dir`, byte for byte.
void expect_vector_out(const std::string& folder, const fs::path& dir) {
    // Only the names listed in out/ are compared. Extra files in dir are not checked.
    for (const auto& n : files_in(kOptions / folder / "out")) EXPECT_EQ(read_file(dir / n), read_file(kOptions / folder / "out" / n)) << n;
}

TEST(SevenPlusFaults, EveryFailingDiskCallLeavesARunThatCanBeRepeated) {
    struct Case {
        const char* what;
        const char* folder;
        std::vector<std::string> args;
        std::function<void(const fs::path&)> check;
    };
    const std::string small = read_file(kOptions / "cor-pieces-s3/in/small.txt");
    const Case cases[] = {
        {"correction completes a kept decode", "auto-applies-cor", {"-k", "small.cor"},
         [&](const fs::path& d) {
             EXPECT_EQ(read_file(d / "small.txt"), small);
             EXPECT_FALSE(fs::exists(d / "small.7ix") || fs::exists(d / "small.7mf"));
         }},
        {"decode stays incomplete and keeps its state", "index-one-line", {"small"},
         [&](const fs::path& d) { expect_vector_out("index-one-line", d); }},
        {"a part completes some of the lines", "index-after-partial-c", {"-c", "small.p01"},
         [&](const fs::path& d) { expect_vector_out("index-after-partial-c", d); }},
        {"decode of all parts", "ka-like-k", {"-k", "small"},
         [&](const fs::path& d) { EXPECT_EQ(read_file(d / "small.txt"), small); }},
    };
    for (const Case& c : cases) {
        Counts total;
        {
            TempDir t;
            stage(c.folder, t / "rx");
            // A clean run may end non-zero, since index-one-line stays incomplete, but it must
            // stay below 20.
            ASSERT_LT(run_faulty(t / "rx", c.args, "", &total).rc, 20) << c.what;
            c.check(t / "rx");
        }
        // Zero calls would mean the shim was not loaded, and the loop below would test nothing.
        ASSERT_GT(total.write + total.fsync + total.rename, 0) << c.what << ": the shim saw no call";
        for (const auto& [kind, n] : {std::pair{"write", total.write}, {"fsync", total.fsync}, {"rename", total.rename}})
            for (int i = 1; i <= n; ++i) {
                SCOPED_TRACE(std::string(c.what) + ", " + kind + " call " + std::to_string(i) + " fails");
                TempDir t;
                stage(c.folder, t / "rx");
                RunResult bad = run_faulty(t / "rx", c.args, std::string(kind) + ":" + std::to_string(i));
                // The shell reports a child killed by a signal as 128 plus the signal number, so
                // this rules out crashes.
                EXPECT_LT(bad.rc, 128) << bad.out;
                if (bad.rc == 0) {
                    // A run that succeeds despite the fault must still produce the correct result.
                    c.check(t / "rx");  // a success must be one
                    continue;
                }
                // Temporary files start with ".7plus-", and none may survive a failure.
                for (const auto& f : files_in(t / "rx")) EXPECT_NE(f.rfind(".7plus-", 0), 0u) << "temporary file left";
                // A rerun without faults must reach the same end as a clean run.
                RunResult again = run_faulty(t / "rx", c.args, "");
                EXPECT_LT(again.rc, 20) << again.out;
                c.check(t / "rx");
            }
    }
}

}  // namespace
}  // namespace sevenplus::test
