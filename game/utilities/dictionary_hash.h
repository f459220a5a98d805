#pragma once
// Key support shared by the game's dictionaries: the 32-bit hash of a key (one customisation
// point, `DictionaryHash<K>`), the text form of a key used in error messages, and the test for
// a "none" key (null pointers, empty references and optionals).
//
// To use your own key type, give it operator== and specialise the hash beside it:
//     template <> struct DictionaryHash<FruitId> {
//         std::uint32_t operator()(const FruitId& k) const noexcept { return k.value; }
//     };
// Equal keys must hash equally.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// Primary template: no hash for K. Specialise it for your key type (see above).
template <class K, class Enable = void>
struct DictionaryHash {
    static_assert(sizeof(K) == 0,
                  "no DictionaryHash for this key type: specialise DictionaryHash<K>");
};

// Integers, bool, characters and enumerations: the value itself; 64-bit values fold their
// halves together.
template <class K>
struct DictionaryHash<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    constexpr std::uint32_t operator()(K key) const noexcept {
        using Raw = typename std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>,
                                                std::type_identity<K>>::type;
        if constexpr (std::is_same_v<Raw, bool>) {
            return key ? 1u : 0u;
        } else {
            const auto u = static_cast<std::make_unsigned_t<Raw>>(key);
            if constexpr (sizeof(u) > 4)
                return static_cast<std::uint32_t>(u) ^ static_cast<std::uint32_t>(u >> 32);
            else
                return static_cast<std::uint32_t>(u);
        }
    }
};

// Pointers hash their address (pointer keys compare by address, C strings included).
template <class K>
struct DictionaryHash<K, std::enable_if_t<std::is_pointer_v<K>>> {
    std::uint32_t operator()(K key) const noexcept {
        const auto u = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::uint32_t>(u) ^ static_cast<std::uint32_t>(u >> 32);
    }
};

template <>
struct DictionaryHash<std::nullptr_t> {
    constexpr std::uint32_t operator()(std::nullptr_t) const noexcept { return 0; }
};

// Texts: the standard library's byte hash, folded to 32 bits. std::string and
// std::string_view of the same characters hash equally.
template <>
struct DictionaryHash<std::string_view> {
    std::uint32_t operator()(std::string_view key) const noexcept {
        const auto h = static_cast<std::uint64_t>(std::hash<std::string_view>{}(key));
        return static_cast<std::uint32_t>(h) ^ static_cast<std::uint32_t>(h >> 32);
    }
};
template <>
struct DictionaryHash<std::string> {
    std::uint32_t operator()(const std::string& key) const noexcept {
        return DictionaryHash<std::string_view>{}(key);
    }
};

// Adapts DictionaryHash<K> to the hasher shape of the standard containers.
template <class K>
struct DictionaryStdHasher {
    std::size_t operator()(const K& key) const noexcept { return DictionaryHash<K>{}(key); }
};

// Text form of a key for error messages: texts as they are, numbers in decimal, anything
// with an output operator through it (pointers as addresses).
template <class K>
std::string DictionaryKeyText(const K& key) {
    if constexpr (std::is_same_v<K, bool>) {
        return key ? "true" : "false";
    } else if constexpr (std::is_pointer_v<K> &&
                         std::is_convertible_v<const K&, std::string_view>) {
        return key ? std::string(key) : std::string("null");
    } else if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return std::string(std::string_view(key));
    } else if constexpr (std::is_integral_v<K>) {
        return std::to_string(key);
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    } else if constexpr (requires(std::ostream & os) { os << key; }) {
        std::ostringstream os;
        os << key;
        return os.str();
    } else {
        return "(key without a text form)";
    }
}

// Whether a key is "none": a null pointer, an empty smart pointer or reference, an empty
// optional. Other key types are never none.
template <class K>
bool DictionaryKeyIsNone(const K& key) {
    if constexpr (std::is_same_v<K, std::nullptr_t>) {
        return true;
    } else if constexpr (std::is_pointer_v<K>) {
        return key == nullptr;
    } else if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return false;  // texts compare with nullptr as C strings; they are never none
    } else if constexpr (requires {
                             { key == nullptr } -> std::convertible_to<bool>;
                         }) {
        return key == nullptr;
    } else if constexpr (requires {
                             { key == std::nullopt } -> std::convertible_to<bool>;
                         }) {
        return key == std::nullopt;
    } else {
        return false;
    }
}
