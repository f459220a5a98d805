/*
 * Maps keys to text names and back through one table, which is searched from the front when going
 * from name to key.
 */
#include "platform/input/key.h"

#include <array>
#include <cctype>

namespace platform {
namespace {

// Expanded from the same list as the enum, so a key's value is its index here.
constexpr std::array<std::string_view, kKeyCount> kNames = {
#define SC_KEY_NAME(e, n) n,
    SC_INPUT_KEYS(SC_KEY_NAME)
#undef SC_KEY_NAME
};

// Only `a` is lowercased, so `b` has to be lower case already, as the table's names and the
// aliases are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < kNames.size() ? kNames[i] : std::string_view{"?"};
}

std::optional<Key> KeyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (EqualsIgnoreCase(name, kNames[i])) return static_cast<Key>(i);
    if (EqualsIgnoreCase(name, "enter")) return Key::Return;
    if (EqualsIgnoreCase(name, "esc")) return Key::Escape;
    return std::nullopt;
}

}  // namespace platform
