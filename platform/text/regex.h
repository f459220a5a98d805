#pragma once
// Regular-expression replace on PCRE2 (Perl syntax, look-behind and look-ahead included;
// look-behinds must have a fixed length). Patterns and texts are UTF-8; `.` does not cross a
// newline, so a pattern applies to each line on its own unless it matches '\n' itself.
// Compiled patterns are cached (the last few), so repeating a pattern costs no compile.
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A pattern that does not compile, or a replacement that does not apply; the message names
// the pattern (or replacement) and the offset of the fault.
class RegexError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Replaces every match of `pattern` in `input` by `replacement` and answers the result.
// `replacement` uses the usual substitution syntax: $1 or ${1} for a numbered group,
// ${name} for a named one, $0 for the whole match, $$ for a dollar sign. Throws RegexError.
[[nodiscard]] std::string RegexReplace(std::string_view input, std::string_view pattern,
                                       std::string_view replacement);

}  // namespace platform
