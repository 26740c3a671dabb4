// Reading the command line: where values come from, what wins, what is
// ignored, and the "-r" list.
#include <gtest/gtest.h>

#include "options.hpp"

namespace sevenplus {
namespace {

// The cases show that options match in any case and position. A value option takes the next
// argument even when it starts with '-', and the last occurrence wins. A value option at the end,
// or an unknown option, is dropped, while a bare "-" stays a file name.
TEST(SevenPlusOptions, ValuesFlagsAndFilesWhereverTheyStand) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;
        std::optional<std::string> tail;
        bool join;
        std::optional<std::string> format;
    };
    // -tb takes the next argument as its format file only when that argument is not an option;
    // otherwise format_file becomes "format.def" and the argument is parsed on its own, as "-j" is
    // here.
    const Case cases[] = {
        {{"small.txt", "-s", "10", "-t", "/ex"}, {"small.txt"}, "/ex", false, {}},
        {{"-T", "/EX", "small.txt"}, {"small.txt"}, "/EX", false, {}},     // any case, value kept
        {{"-t", "-j", "small.txt"}, {"small.txt"}, "-j", true, {}},        // the value is an option too
        {{"-t", "a", "-t", "b", "x"}, {"x"}, "b", false, {}},              // last wins
        {{"x", "-t"}, {"x"}, {}, false, {}},                               // missing value: ignored
        {{"-t", "", "x"}, {"x"}, "", false, {}},                           // empty value
        {{"-tb", "-j", "x"}, {"x"}, {}, true, "format.def"},               // -tb looks ahead
        {{"x", "-TB"}, {"x"}, {}, false, "format.def"},
        {{"-tb", "f.def", "x", "out/"}, {"x", "out/"}, {}, false, "f.def"},
        {{"-zz", "x", "-foo", "-", "-J"}, {"x", "-"}, {}, true, {}},       // unknown ignored, "-" a name
    };
    for (const Case& c : cases) {
        // Brackets around each argument keep empty strings visible in the trace.
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const Options o = parse_options(c.args);
        EXPECT_EQ(o.files, c.files);
        EXPECT_EQ(o.tail_line, c.tail);
        EXPECT_EQ(o.join, c.join);
        EXPECT_EQ(o.format_file, c.format);
    }
}

TEST(SevenPlusOptions, SendFormAndTextAndTheOtherNames) {
    // The later -SEND replaces the text, but the two-line form set by the earlier -send2 stays.
    Options o = parse_options({"-send2", "sp c @d", "-SEND", "sp a @b", "x"});
    EXPECT_EQ(o.send_text, "sp a @b");  // the last text, the two-line form
    EXPECT_TRUE(o.send_two_lines);
    o = parse_options({"-send", "sp a", "x", "-send2"});
    EXPECT_EQ(o.send_text, "sp a");
    EXPECT_FALSE(o.send_two_lines) << "a -send2 without its text changes nothing";

    // -u and -x each take the next argument, so m.log is left as the only file; -p shows only as
    // line_end being '\r'.
    o = parse_options({"-ka", "-p", "-q", "-#", "-sim", "-u", "NewName", "-c", "-x", "SMALL", "m.log", "-sysop",
                       "-f", "-y"});
    EXPECT_TRUE(o.kill && o.quiet && o.list_file && o.simulate && o.sysop && o.force && o.overwrite && o.extract &&
                o.part_as_correction);
    EXPECT_EQ(o.line_end, '\r');
    EXPECT_EQ(o.output_name, "NewName");
    EXPECT_EQ(o.extract_filter, "SMALL");
    EXPECT_EQ(o.files, std::vector<std::string>{"m.log"});

    // -S after -sb leaves split counting lines with value 20, yet split_bytes_given stays true
    // from -sb.
    o = parse_options({"-sb", "2000", "-S", "20", "x"});
    EXPECT_EQ(o.split, Split::Lines);
    EXPECT_EQ(o.split_value, 20);
    EXPECT_TRUE(o.split_bytes_given);
    o = parse_options({"-sb", "lots", "x"});
    // A value that is not a number is kept as the option followed by its text.
    EXPECT_EQ(o.bad_number, "-sb lots");
}

TEST(SevenPlusOptions, PartLists) {
    struct Case { const char* list; std::vector<int> selected; };  // of parts 1..13
    // Open ends reach 1 or 13 and a reversed range selects the same parts as its ascending form. 0
    // reads as 1 and a non-number selects part 1. Numbers above 13 are dropped, so a list with
    // nothing in range selects nothing.
    const Case cases[] = {
        {"3-5,1,12-13", {1, 3, 4, 5, 12, 13}},
        {"11-", {11, 12, 13}},
        {"-3", {1, 2, 3}},
        {"5-3", {3, 4, 5}},
        {"0,3", {1, 3}},
        {"x", {1}},
        {"20,2", {2}},
        {"14-15", {}},
    };
    for (const Case& c : cases) {
        const PartRanges r = parse_part_ranges(c.list);
        std::vector<int> got;
        for (int p = 1; p <= 13; ++p)
            if (part_selected(r, p)) got.push_back(p);
        EXPECT_EQ(got, c.selected) << c.list;
    }
    EXPECT_TRUE(part_selected({}, 7)) << "no list: every part";
}

}  // namespace
}  // namespace sevenplus
