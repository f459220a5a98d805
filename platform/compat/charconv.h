#pragma once
// Floating-point text conversions with std::from_chars / std::to_chars semantics (general
// format, "C" locale whatever the process locale, shortest text that reads back to the same
// value). They use the standard functions where the library has them; the browser
// toolchain's libc++ has only the integer ones, and there the fallbacks below serve. The
// fallbacks are compiled everywhere so the desktop tests hold them to the standard's results.
#include <charconv>
#include <system_error>
#include <type_traits>

namespace platform {

namespace compat {
// Parses a float/double from [first, last): no leading space or '+', "inf"/"nan" accepted,
// no hexadecimal. ec is invalid_argument when nothing parses, result_out_of_range when the
// value does not fit (value untouched then), and ptr is past the last character used.
std::from_chars_result FromCharsFallback(const char* first, const char* last,
                                         double& value) noexcept;
std::from_chars_result FromCharsFallback(const char* first, const char* last,
                                         float& value) noexcept;
// Writes the shortest text that parses back to exactly `value`; value_too_large when the
// buffer is too small.
std::to_chars_result ToCharsFallback(char* first, char* last, double value) noexcept;
std::to_chars_result ToCharsFallback(char* first, char* last, float value) noexcept;
}  // namespace compat

#if defined(__cpp_lib_to_chars)
#define SC_HAVE_FLOAT_CHARCONV 1
#endif

// std::from_chars for any number type (decimal integers; general-format floating point).
template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) noexcept {
#ifndef SC_HAVE_FLOAT_CHARCONV
    if constexpr (std::is_floating_point_v<T>) {
        return compat::FromCharsFallback(first, last, value);
    } else
#endif
    {
        return std::from_chars(first, last, value);
    }
}

// std::to_chars for any number type (floating point: the shortest exact text).
template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) noexcept {
#ifndef SC_HAVE_FLOAT_CHARCONV
    if constexpr (std::is_floating_point_v<T>) {
        return compat::ToCharsFallback(first, last, value);
    } else
#endif
    {
        return std::to_chars(first, last, value);
    }
}

}  // namespace platform
