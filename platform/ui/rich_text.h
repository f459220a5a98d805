#pragma once
// Rich text of labels: plain text with <b>…</b> for bold. Tags are case-insensitive and
// may nest; a stray </b> is dropped, an unclosed <b> runs to the end. Any other '<' is
// text. Lines break at '\n'.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RichTextRun {
    std::string text;
    bool bold = false;
    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

struct RichTextLine {
    std::vector<RichTextRun> runs;  // adjacent runs differ in style; empty for an empty line
};

// Lines of styled runs; `bold` is the style outside any tag.
[[nodiscard]] std::vector<RichTextLine> ParseRichText(std::string_view text, bool bold = false);
// The text without its tags, lines joined by '\n'.
[[nodiscard]] std::string StripRichText(std::string_view text);

}  // namespace platform
