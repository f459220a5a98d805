// Rich-text parsing of labels: bold runs, nesting, stray and unclosed tags, lines.
#include "platform/ui/rich_text.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Feeds label markup to the parser and compares the resulting lines and styled runs with a compact
// text form, one table row per case. The parameterised test flattens each parsed run to a string,
// so a mismatch prints readable text. A separate test covers text that starts out bold and the
// stripping of tags.
struct RichCase {
    const char* name;
    const char* text;
    // Lines, each as runs; a bold run is written "*text".
    std::vector<std::vector<std::string>> expected;
};
inline void PrintTo(const RichCase& c, std::ostream* os) { *os << c.name; }

class RichTextParse : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextParse, SplitsIntoStyledRuns) {
    const RichCase& c = GetParam();
    const auto lines = ParseRichText(c.text);
    // Stops on a line count mismatch, since the loop indexes c.expected with the parsed line
    // number.
    ASSERT_EQ(lines.size(), c.expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> got;
        for (const RichTextRun& r : lines[i].runs) got.push_back((r.bold ? "*" : "") + r.text);
        EXPECT_EQ(got, c.expected[i]) << "line " << i;
    }
}

// Empty text still gives one line, with no runs. In Nested, y stays bold after the inner close and
// joins x as "*xy"; only the outer close makes z plain.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(
        RichCase{"Plain", "Level 3", {{"Level 3"}}}, RichCase{"Empty", "", {{}}},
        RichCase{"BoldMiddle", "a<b>b</b>c", {{"a", "*b", "c"}}},
        RichCase{"Money", "1.5<b>k</b>", {{"1.5", "*k"}}},
        RichCase{"UpperCaseTags", "<B>x</B>y", {{"*x", "y"}}},
        RichCase{"StrayClose", "</b>x", {{"x"}}}, RichCase{"Unclosed", "x<b>yz", {{"x", "*yz"}}},
        RichCase{"Nested", "<b><b>x</b>y</b>z", {{"*xy", "z"}}},
        RichCase{"EmptyBold", "a<b></b>b", {{"ab"}}},
        RichCase{"BoldAcrossLines", "a\n<b>b\nc</b>", {{"a"}, {"*b"}, {"*c"}}},
        RichCase{"OtherTagsAreText", "1 < 2 <r>3</r> <br>", {{"1 < 2 <r>3</r> <br>"}}},
        RichCase{"TruncatedTag", "a<b", {{"a<b"}}},
        RichCase{"Utf8Kept", "caf\xC3\xA9 <b>\xC3\xA9</b>", {{"caf\xC3\xA9 ", "*\xC3\xA9"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stripping removes the tags but keeps the line break.
TEST(RichText, BaseBoldAndStrip) {
    const auto lines = ParseRichText("a</b>b", true);
    ASSERT_EQ(lines[0].runs.size(), 1u);
    EXPECT_TRUE(lines[0].runs[0].bold);  // a bold label stays bold; the stray close is dropped
    EXPECT_EQ(StripRichText("x<b>5</b>\n<b>MAX</b>"), "x5\nMAX");
}

}  // namespace
