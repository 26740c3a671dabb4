#include "pending_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace sevenplus {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file appears only whole, under its name, with the mode any file the user
// creates gets (the umask applied to 0666), replacing an older one, and no
// temporary name is left; an unnamed one shows under no name at all before.
TEST(PendingFile, CommitsWithTheUsersModeAndLeavesNoTemporary) {
    test::TempDir dir;
    const std::string d = dir.path().string() + "/";
    for (bool unnamed : {false, true})
        for (bool older : {false, true})
            for (mode_t mask : {mode_t(022), mode_t(077)}) {
                SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (older ? ", over an older file" : "") +
                             ", umask " + std::to_string(mask));
                const std::string name = d + "x";
                if (older) std::ofstream(name) << "older part, longer\n";
                const mode_t old = ::umask(mask);
                PendingFile f;
                ASSERT_TRUE(unnamed ? f.open_unnamed(d) : f.open(d));
                ASSERT_TRUE(f.write("part\n", 5));
                if (unnamed) {
                    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), older ? 1 : 0);
                }
                EXPECT_EQ(fs::exists(name), older);
                ASSERT_TRUE(f.commit(name));
                ::umask(old);
                struct stat st {};
                ASSERT_EQ(::stat(name.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
                EXPECT_EQ(slurp(name), "part\n");
                fs::remove(name);
                EXPECT_TRUE(fs::is_empty(dir.path()));
            }
}

// One never committed leaves nothing, whichever way it was made.
TEST(PendingFile, DiscardedLeavesNothing) {
    test::TempDir dir;
    const std::string d = dir.path().string() + "/";
    for (bool unnamed : {false, true}) {
        {
            PendingFile f;
            ASSERT_TRUE(unnamed ? f.open_unnamed(d) : f.open(d));
            ASSERT_TRUE(f.write("half", 4));
        }
        EXPECT_TRUE(fs::is_empty(dir.path())) << unnamed;
    }
}

// Whatever lies under the temporary names already (a file left by an earlier
// process of the same number, a link planted to a station file) is neither
// written nor followed: the next name is taken.
TEST(PendingFile, PlantedNamesAreSkippedNotFollowed) {
    test::TempDir dir;
    const std::string d = dir.path().string() + "/";
    { std::ofstream(d + "station.cfg") << "keep\n"; }
    // The names come from a counter: the ones after the first are planted.
    std::string first;
    {
        PendingFile probe;
        ASSERT_TRUE(probe.open(d));
        first = probe.temp_path();
    }
    const std::string stem = first.substr(0, first.rfind('-') + 1);
    const int n = std::stoi(first.substr(stem.size()));
    for (int i = n + 1; i <= n + 10; ++i) {
        const std::string name = stem + std::to_string(i);
        if ((i - n) % 2)
            ASSERT_EQ(::symlink((d + "station.cfg").c_str(), name.c_str()), 0);
        else
            std::ofstream(name) << "left\n";
    }
    PendingFile f;
    ASSERT_TRUE(f.open(d));
    EXPECT_EQ(f.temp_path(), stem + std::to_string(n + 11));
    ASSERT_TRUE(f.write("new\n", 4));
    ASSERT_TRUE(f.commit(d + "out"));
    EXPECT_EQ(slurp(d + "out"), "new\n");
    EXPECT_EQ(slurp(d + "station.cfg"), "keep\n");
    EXPECT_EQ(slurp(stem + std::to_string(n + 2)), "left\n");
}

}  // namespace
}  // namespace sevenplus
