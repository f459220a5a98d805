#pragma once
// BitCast: the object representation of a value as another trivially copyable type of the
// same size (float to its bits and back). std::bit_cast where the standard library has it;
// the browser toolchain's library lacks it, and there a copy of the bytes serves (not
// constexpr there, which no caller needs).
#include <cstring>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

namespace platform {

namespace compat {

template <class To, class From>
[[nodiscard]] To BitCastCopy(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "BitCast needs trivially copyable types");
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

}  // namespace compat

#if defined(__cpp_lib_bit_cast)
template <class To, class From>
[[nodiscard]] constexpr To BitCast(const From& from) noexcept {
    return std::bit_cast<To>(from);
}
#else
template <class To, class From>
[[nodiscard]] To BitCast(const From& from) noexcept {
    return compat::BitCastCopy<To>(from);
}
#endif

}  // namespace platform
