/*
 * Offers a coroutine delay and turns a whole amount into a short bold label. For the label, the
 * length of the decimal text picks the divisor and suffix, and the quotient is then rounded on its
 * decimal digits, not on its binary value, so that ties follow the digits a reader would see.
 */
#include "game/extensions.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Both parameters are taken by value because the coroutine frame must own them after the caller
// has returned.
FrameTask Extensions::WaitForSecondEnum(float seconds, std::function<void()> after) {
    co_await platform::WaitSeconds{seconds};
    if (after) after();
}

void Extensions::WaitForSeconds(GameComponent& component, std::function<void()> after, float seconds) {
    component.StartTask(WaitForSecondEnum(seconds, std::move(after)));
}

namespace {
// The decimal text of `value` rounded first to 7 significant digits (a single-precision
// number's shown precision), then to one decimal digit, half away from zero.
std::string OneDecimal(float value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(std::fabs(value)));
    // digits: "d.dddddde[+-]x"
    std::int64_t mantissa = digits[0] - '0';
    // Skips the point at index 1 and reads the six decimals: 1.25 prints as "1.250000e+00", giving
    // mantissa 1250000 and exponent 0.
    for (int i = 2; i < 8; ++i) mantissa = mantissa * 10 + (digits[i] - '0');
    const int exponent = std::atoi(digits + 9);
    // value * 10 == mantissa * 10^(exponent - 5)
    std::int64_t tenths = mantissa;
    const int shift = exponent - 5;
    if (shift >= 0) {
        for (int i = 0; i < shift; ++i) tenths *= 10;
    } else if (shift < -8) {
        // The mantissa is below 10^7, so dividing by 10^9 or more could only round to 0.
        tenths = 0;
    } else {
        std::int64_t divisor = 1;
        for (int i = 0; i < -shift; ++i) divisor *= 10;
        // For 1.25 the shift is -5 and the divisor 100000: the quotient is 12, the remainder 50000
        // is exactly half, so tenths becomes 13 and the text "1.3".
        tenths = mantissa / divisor + ((mantissa % divisor) * 2 >= divisor ? 1 : 0);
    }
    const char* point = std::localeconv()->decimal_point;
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(tenths / 10);
    out += (point && *point) ? point : ".";
    out += static_cast<char>('0' + tenths % 10);
    return out;
}
}  // namespace

std::string Extensions::ToShorthandMoney(int amount, std::string_view append, std::string_view prepend) {
    static constexpr const char* kSuffixes[] = {"", "k", "m", "b", "t"};
    static constexpr float kDivisors[] = {1.0f, 1e3f, 1e6f, 1e9f, 1e12f};
    const int length = static_cast<int>(std::to_string(amount).size());
    // The extra character moves the steps to the right lengths: 999999 has 6, extended to 7, index
    // 1 (k); 1000000 has 7, extended to 8, index 2 (m). A 32-bit int has at most 11 characters, so
    // the index stays at 3 or below.
    const int extended = length > 4 ? length + 1 : length;
    const int index = static_cast<int>(std::floor(extended * 0.25));
    const float shown = static_cast<float>(amount) / kDivisors[index];
    std::string out;
    out.reserve(prepend.size() + append.size() + 24);
    out += prepend;
    out += "<b>";
    out += OneDecimal(shown);
    out += kSuffixes[index];
    out += "</b>";
    out += append;
    return out;
}
