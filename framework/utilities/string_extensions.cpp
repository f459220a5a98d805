/*
 * Wraps the platform's regex replacement so that a RegexError ends in the log, not in the caller.
 */
#include "framework/utilities/string_extensions.h"

#include "framework/core/log.h"
#include "platform/text/regex.h"

std::string StringExtensions::ReplaceTagContentRegex(std::string_view inputText,
                                                     std::string_view pattern,
                                                     std::string_view newContent) {
    // Only RegexError leads to the fallback; other exceptions, such as a failed allocation, still
    // pass through.
    try {
        return platform::RegexReplace(inputText, pattern, newContent);
    } catch (const platform::RegexError& e) {
        LogError(std::string("StringExtensions.ReplaceTagContentRegex: ") + e.what());
        return std::string(inputText);
    }
}
