/*
 * Converts floating-point values to and from text with C library calls. Reading goes through
 * Parse: ScanNumber decides how much of the input is a number, and just that prefix is copied,
 * terminated and handed to strtof_l or strtod_l under a shared "C" locale. Writing goes through
 * Format, which raises the precision until the text reads back to the same value, then rebuilds
 * the digits in scientific and fixed form and keeps the shorter.
 */
#include "platform/compat/charconv.h"

#include <locale.h>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::compat {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// `word` must be lower case, since only the input is folded. Input that ends before the word does
// is no match.
bool MatchesNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++p, ++word) {
        if (p == last) return false;
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return true;
}

// End of the longest prefix of [first, last) that reads as a general-format number, or
// `first` when there is none.
const char* ScanNumber(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // Tested before "inf", which would otherwise match first and leave "inity" unread.
    if (MatchesNoCase(p, last, "infinity")) return p + 8;
    if (MatchesNoCase(p, last, "inf")) return p + 3;
    if (MatchesNoCase(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            // The parenthesised part counts only when it is closed: "nan(12)" is taken whole,
            // "nan(12" ends after "nan".
            const char* q = p + 1;
            while (q != last &&
                   (IsDigit(*q) || std::isalpha(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    bool digits = false;
    while (p != last && IsDigit(*p)) ++p, digits = true;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, digits = true;
    }
    // "5." and ".5" pass, but "-" or "." alone has no digit and is no number.
    if (!digits) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        // An exponent needs a digit, so "1e+" reads as "1" and ends at the 'e'.
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

locale_t CLocale() {
    // Made once, on first use, and kept for the rest of the run.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

template <class F>
std::from_chars_result Parse(const char* first, const char* last, F& value) {
    // The scan also keeps strtod_l from reading more than the format allows: of "0x1F" it sees
    // just "0", and a leading space or '+' is refused here.
    const char* end = ScanNumber(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    char small[64];
    std::string large;
    const std::size_t n = static_cast<std::size_t>(end - first);
    char* text = small;
    // The input has no terminator but strtod_l needs one, so 63 characters are the most that fit
    // in `small`.
    if (n >= sizeof small) {
        large.assign(first, n);
        text = large.data();
    } else {
        std::memcpy(small, first, n);
        small[n] = '\0';
    }
    // The conversion reports a range error through errno, so it is cleared first and the caller's
    // value put back afterwards.
    const int saved = errno;
    errno = 0;
    char* stop = nullptr;
    F v;
    if constexpr (std::is_same_v<F, float>) {
        v = strtof_l(text, &stop, CLocale());
    } else {
        v = strtod_l(text, &stop, CLocale());
    }
    const bool range = errno == ERANGE;
    errno = saved;
    // Out of range: overflow to infinity or underflow to zero. Subnormal results are values.
    if (range && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
    // The only write to `value`, so a failed parse leaves it as it was.
    value = v;
    // `stop` points into the copy; its offset gives the same place in the caller's text.
    return {first + (stop - text), std::errc()};
}

template <class F>
std::to_chars_result Format(char* first, char* last, F value) {
    const auto put = [&](const char* s, std::size_t n) -> std::to_chars_result {
        if (static_cast<std::size_t>(last - first) < n) return {last, std::errc::value_too_large};
        std::memcpy(first, s, n);
        return {first + n, std::errc()};
    };
    // NaN and infinity leave here because they have no digits for the steps below to split.
    if (std::isnan(value)) return std::signbit(value) ? put("-nan", 4) : put("nan", 3);
    if (std::isinf(value)) return value < 0 ? put("-inf", 4) : put("inf", 3);

    // The fewest significant digits that read back to exactly this value.
    constexpr int kMaxDigits = std::is_same_v<F, float> ? 9 : 17;
    char sci[48];
    // 9 digits for float and 17 for double are enough to read back any value, so the last round
    // succeeds if no earlier one did. 0.5 stops at the first, with "5e-01".
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        F back;
        if constexpr (std::is_same_v<F, float>) {
            back = strtof_l(sci, nullptr, CLocale());
        } else {
            back = strtod_l(sci, nullptr, CLocale());
        }
        if (back == value) break;
    }
    // Split "-d.ddde+XX" into sign, digits and exponent (the decimal point may be a locale's).
    std::string mantissa;
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p)) mantissa += *p;
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string scientific = negative ? "-" : "";
    scientific += mantissa[0];
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exp;

    std::string fixed = negative ? "-" : "";
    const int count = static_cast<int>(mantissa.size());
    // Places the point by the exponent: digits "125" with exponent 1 give "12.5", and "15" with
    // exponent -3 gives "0.0015".
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // An integer wider than its shortest digits: its exact digits are as short, and
            // closer (123456792, not 123456790).
            char whole[400];
            // Prints from the value itself, sign included, so the result replaces `fixed` instead
            // of adding to its "-". The largest double has 309 digits, which fit.
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(value));
            fixed = whole;
        } else {
            fixed += mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                     mantissa.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
    }
    // Shortest wins; a tie goes to the fixed form.
    const std::string& best = fixed.size() <= scientific.size() ? fixed : scientific;
    // 10000 ties with "1e+04" at five characters and stays fixed; 100000 is longer than "1e+05"
    // and goes out as scientific.
    return put(best.data(), best.size());
}

}  // namespace

std::from_chars_result FromCharsFallback(const char* first, const char* last,
                                         double& value) noexcept {
    return Parse(first, last, value);
}
std::from_chars_result FromCharsFallback(const char* first, const char* last,
                                         float& value) noexcept {
    return Parse(first, last, value);
}
std::to_chars_result ToCharsFallback(char* first, char* last, double value) noexcept {
    return Format(first, last, value);
}
std::to_chars_result ToCharsFallback(char* first, char* last, float value) noexcept {
    return Format(first, last, value);
}

}  // namespace platform::compat
