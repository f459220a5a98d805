// Tagged label content replaced through the regular-expression replace.
#include <gtest/gtest.h>

#include "framework/utilities/string_extensions.h"
#include "framework/utilities/text_extensions.h"
#include "platform/log/log.h"

namespace {

TEST(TextExtensions, ReplacesWhatStandsBetweenTheRTagsOnEachLine) {
    struct Case {
        const char* text;
        const char* content;
        const char* result;
    };
    // A row without a complete tag pair expects its text back unchanged, and empty content still
    // leaves both tags standing. In the three-line row the lines are matched separately, so "keep"
    // survives between the two replacements.
    const Case cases[] = {
        {"Level <r>3</r>", "4", "Level <r>4</r>"},
        {"no tags here", "4", "no tags here"},
        {"<r>a</r> and <r>b</r>", "x", "<r>x</r>"},  // first opening to last closing tag
        {"<r>1</r>\nkeep\n<r>2</r> left", "9", "<r>9</r>\nkeep\n<r>9</r> left"},
        {"<r></r>", "new", "<r>new</r>"},
        {"<r>open only", "x", "<r>open only"},
        {"Price <r>1.0k</r> \xE2\x82\xAC", "2.5k", "Price <r>2.5k</r> \xE2\x82\xAC"},
        {"<r>x</r>", "", "<r></r>"},
    };
    // All rows share this label, so SetText has to run first in each pass or a row would work on
    // the previous row's result.
    platform::Label label;
    for (const Case& c : cases) {
        label.SetText(c.text);
        TextExtensions::ChangeReplaceTagContent(label, c.content);
        EXPECT_EQ(label.text(), c.result) << c.text;
    }
}

TEST(StringExtensions, ReplacementsReferToGroupsAndBadPatternsLeaveTheTextAsItIs) {
    // Both matches are rewritten with their groups swapped: "a-b" gives "b+a", "c-d" gives "d+c",
    // and the space between them stays.
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("a-b c-d", "(\\w)-(\\w)", "$2+$1"), "b+a d+c");
    // The braces end the group name before the literal 0, so "3" becomes "30".
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("3 apples", "(?<n>\\d+)", "${n}0"), "30 apples");
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("cost 5", "\\d", "$$"), "cost $");
    platform::LogCapture log;
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("keep (me", "(unclosed", "x"), "keep (me");
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("keep me", "(?<=a+)b", "x"), "keep me");
    // This pattern is valid and does match; the failure comes from the replacement, which names
    // group 7 where the pattern has no groups.
    EXPECT_EQ(StringExtensions::ReplaceTagContentRegex("keep me", "k", "$7"), "keep me");
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "StringExtensions.ReplaceTagContentRegex"), 3);
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "(unclosed"), 1) << "the message names the pattern";
}

}  // namespace
