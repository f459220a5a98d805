#pragma once
// "Did you mean ...?" for names an author typed: classes, fields, keys.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The candidate nearest to `name` (edit distance, ignoring case), or empty when none is
// close enough to be a likely typo.
[[nodiscard]] std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);
// " (did you mean X?)" for the nearest candidate, or empty.
[[nodiscard]] std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace platform
