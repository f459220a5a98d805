#pragma once
// Text helpers of the framework: regular-expression replacement of tagged label content.
#include <string>
#include <string_view>

class StringExtensions {
public:
    StringExtensions() = delete;

    // Every match of the regular expression `pattern` in `inputText` replaced by
    // `newContent`, a replacement pattern ($1 or ${name} for a captured group, $$ for a
    // dollar sign). A pattern or replacement that does not apply is logged as an error and
    // the text is answered unchanged.
    [[nodiscard]] static std::string ReplaceTagContentRegex(std::string_view inputText,
                                                            std::string_view pattern,
                                                            std::string_view newContent);
};
