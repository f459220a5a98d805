#pragma once
// Content JSON text. Besides plain JSON it accepts comments (// to the end of the line and
// /* ... */), so authored files can say why a number is what it is. It refuses what is
// almost always an authoring mistake or a hostile file: a key twice in one object, and
// nesting deeper than kMaxContentDepth. Every failure, including numbers beyond the range
// of a double, is one ContentError "<file>: at <JSON location> (line L, column C): <what>".
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Far above any authored scene (a deep ragdoll is about 20 levels).
inline constexpr int kMaxContentDepth = 256;

nlohmann::json ParseContentJson(std::string_view text, const std::string& file);

// The text of a JSON library error without its "[json.exception.type_error.302] " prefix.
std::string DescribeJsonError(const std::exception& error);

}  // namespace platform
