#pragma once
// Key types and the CopyTo cases shared by the dictionary tests.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <ostream>
#include <string>

#include "game/utilities/dictionary_hash.h"

namespace dictionary_test {

// The message of what f() throws, or "(no error)".
template <class F>
std::string ErrorText(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// CopyTo of a dictionary of `entries` items into `arrayLength` slots from `index`.
struct CopyCase {
    int entries;
    std::size_t arrayLength;
    int index;
    const char* error;  // nullptr: succeeds
};
inline void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.entries << " entries into " << c.arrayLength << " slots at " << c.index;
}
// "3EntriesInto5AtMinus1": a test name for the case.
inline std::string NameOf(const CopyCase& c) {
    return std::to_string(c.entries) + "EntriesInto" + std::to_string(c.arrayLength) + "At" +
           (c.index < 0 ? "Minus" + std::to_string(-c.index) : std::to_string(c.index));
}

// A key whose hash has only three values, so most keys share bucket chains.
struct CollidingKey {
    int v = 0;
    bool operator==(const CollidingKey&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const CollidingKey& k) {
    return os << "ck" << k.v;
}

// Key number n of a test key space, for each key type under test.
template <class K>
K MakeKey(int n);
template <>
inline int MakeKey<int>(int n) {
    return n * 7919 - 200;  // negative and positive keys, spread over many buckets
}
template <>
inline std::string MakeKey<std::string>(int n) {
    return "fruit_" + std::to_string(n);
}
template <>
inline CollidingKey MakeKey<CollidingKey>(int n) {
    return CollidingKey{n};
}

}  // namespace dictionary_test

template <>
struct DictionaryHash<dictionary_test::CollidingKey> {
    std::uint32_t operator()(const dictionary_test::CollidingKey& k) const noexcept {
        return static_cast<std::uint32_t>(k.v % 3);
    }
};
