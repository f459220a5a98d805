/*
 * Rewrites a label's text through the shared regex helper, where `newContent` is a replacement
 * pattern: a literal dollar sign needs $$.
 */
#include "framework/utilities/text_extensions.h"

#include "framework/persistence/internal_constants.h"
#include "framework/utilities/string_extensions.h"

void TextExtensions::ChangeReplaceTagContent(platform::Label& label, std::string_view newContent) {
    label.SetText(StringExtensions::ReplaceTagContentRegex(
        label.text(), InternalConstants::Regex::ReplaceTextPattern, newContent));
}
