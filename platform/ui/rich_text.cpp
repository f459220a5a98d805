/*
 * Parses bold markup in one pass, using a nesting depth to decide the style of each character.
 * Tags only change that depth, and the remaining characters join the last run or open a new one
 * when the style differs. Stripping reuses the parser and joins the runs' text.
 */
#include "platform/ui/rich_text.h"

#include <cctype>

namespace platform {

namespace {

// Length of a <b> (open) or </b> (close) tag at `i`, 0 when there is none.
std::size_t TagAt(std::string_view s, std::size_t i, bool& open) {
    if (s[i] != '<') return 0;
    // The length check comes first, so a tag cut off by the end of the text stays plain text.
    if (i + 2 < s.size() && std::tolower(static_cast<unsigned char>(s[i + 1])) == 'b' &&
        s[i + 2] == '>') {
        open = true;
        return 3;
    }
    if (i + 3 < s.size() && s[i + 1] == '/' &&
        std::tolower(static_cast<unsigned char>(s[i + 2])) == 'b' && s[i + 3] == '>') {
        open = false;
        return 4;
    }
    return 0;
}

}  // namespace

std::vector<RichTextLine> ParseRichText(std::string_view text, bool bold) {
    std::vector<RichTextLine> lines(1);
    int depth = 0;
    auto style = [&] { return bold || depth > 0; };
    auto append = [&](char c) {
        auto& runs = lines.back().runs;
        // Runs are created only when a character arrives, so an empty pair of tags leaves none
        // behind.
        if (runs.empty() || runs.back().bold != style()) runs.push_back({std::string(), style()});
        runs.back().text.push_back(c);
    };
    for (std::size_t i = 0; i < text.size();) {
        bool open = false;
        if (const std::size_t n = TagAt(text, i, open)) {
            if (open)
                ++depth;
            else if (depth > 0)
                --depth;
            i += n;
            continue;
        }
        if (text[i] == '\n')
            lines.emplace_back();
        else
            append(text[i]);
        ++i;
    }
    return lines;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    bool first = true;
    for (const RichTextLine& line : ParseRichText(text)) {
        // Separators go before later lines, so a trailing newline survives as a final empty line.
        if (!first) out.push_back('\n');
        first = false;
        for (const RichTextRun& r : line.runs) out += r.text;
    }
    return out;
}

}  // namespace platform
