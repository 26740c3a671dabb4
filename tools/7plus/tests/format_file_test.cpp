// Format files: the cases the DOS program crashed on get a clear refusal,
// and the parts it read are read the same way (the vectors hold the rest).
#include <gtest/gtest.h>

#include "format_file.hpp"

namespace sevenplus {
namespace {

TEST(SevenPlusFormatFile, UnusableFilesAreRefusedWithAReason) {
    struct Case { std::string text; const char* why; };
    const Case cases[] = {
        {"@@top\nH1\nH2\n", "no end"},            // the head runs to the end of the file
        {"@@top\n", "no end"},
        {"@@top\n@@bottom\n", "no end"},          // "@@bottom" right after @@top is head text
        {std::string(10000, 'x') + "\n@@top\n", "longer than"},
        {"@@top\nH\n@@bottom\n" + std::string(300, 'f') + "\n", "longer than"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(parse_format_file(c.text, why).has_value()) << c.text.substr(0, 40);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(SevenPlusFormatFile, SectionsAsTheDosProgramReadThem) {
    struct Case { std::string text; bool in_use; std::vector<std::string> head, foot; };
    const Case cases[] = {
        {"", false, {}, {}},
        {"HEAD\n@@top\nH\n@@bottom\nF\n", false, {}, {}},
        {"@@top \nH\n@@bottom\nF\n", false, {}, {}},  // nothing else on the @@top line
        {"@@TOP\r\n@first\r\nH2\r\n@@Bottom\r\nF1\r\n@@bottom\r\nF2", true, {"@first", "H2"}, {"F"}},
        {"@@top\nH\n@@bottom\n", true, {"H"}, {}},
        {"@@top\nH\n@@bottom\n@x\nF\n", true, {"H"}, {"@x", "F"}},
        {"@@top\nH\n@@bottom\nF1\n@@top\nF2\n", true, {"H"}, {}},
    };
    for (const Case& c : cases) {
        std::string why;
        auto f = parse_format_file(c.text, why);
        ASSERT_TRUE(f.has_value()) << why;
        EXPECT_EQ(f->in_use, c.in_use) << c.text;
        EXPECT_EQ(f->head, c.head) << c.text;
        EXPECT_EQ(f->foot, c.foot) << c.text;
    }
}

TEST(SevenPlusFormatFile, EachSectionKeeps255BytesOfWholeLines) {
    std::string text = "@@top\n";
    for (int i = 0; i < 30; ++i) text += "123456789\n";  // 10 bytes a line
    text += "@@bottom\nF\n";
    std::string why;
    auto f = parse_format_file(text, why);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->head.size(), 25u);
    EXPECT_EQ(f->foot, std::vector<std::string>{"F"});
}

TEST(SevenPlusFormatFile, PlaceholdersWithoutAnExtensionOrAtTheEnd) {
    const PartNames n{"README", "README", 10, 13};
    EXPECT_EQ(fill_placeholders("%n %N %o %O %p/%q %P/%Q %z 100%", n, true),
              "readme.p0a readme.P0A readme README 10/13 0A/0D %z 100%");
    EXPECT_EQ(fill_placeholders("%n %o %O", n, false), "readme.p0a readme README");
}

}  // namespace
}  // namespace sevenplus
