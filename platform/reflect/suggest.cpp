/*
 * Finds the likeliest intended spelling of a mistyped name. Each candidate is scored by edit
 * distance, ignoring case, and the closest one within a length-based limit becomes the hint.
 */
#include "platform/reflect/suggest.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {
std::size_t Distance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    // One row of the edit table is reused; diag holds the previous row's value at j - 1, which has
    // already been overwritten. sped against speed ends at 1.
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}
}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
    // A 5-letter name allows 2 edits, a 12-letter one 4. Starting at limit + 1 rejects anything
    // farther, and ties keep the earlier candidate.
    const std::size_t limit = std::max<std::size_t>(2, name.size() / 3);
    std::string best;
    std::size_t bestDistance = limit + 1;
    for (const std::string& c : candidates) {
        if (c == name) continue;
        const std::size_t d = Distance(name, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string n = NearestName(name, candidates);
    return n.empty() ? std::string() : " (did you mean " + n + "?)";
}

}  // namespace platform
