#pragma once
// Label helpers of the framework.
#include <string_view>

#include "platform/ui/label.h"

class TextExtensions {
public:
    TextExtensions() = delete;

    // Replaces what stands between "<r>" and "</r>" in the label's text by `newContent`
    // (on each line, from the first opening tag to the last closing tag of that line; the
    // tags stay): "Level <r>3</r>" with "4" gives "Level <r>4</r>". A text without the tags
    // is left as it is.
    static void ChangeReplaceTagContent(platform::Label& label, std::string_view newContent);
};
