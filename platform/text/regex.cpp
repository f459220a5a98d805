/*
 * Replaces matches through PCRE2, keeping compiled patterns and match data per thread so that
 * calls need no locking. RegexReplace gets its code from Compile, then substitutes into a string
 * of guessed size and retries once with the exact size if that was too small. PCRE2 failures in
 * either step become RegexError.
 */
#include "platform/text/regex.h"

#include <array>
#include <memory>

#include <pcre2.h>

namespace platform {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

std::string ErrorText(int code) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    pcre2_get_error_message(code, buffer.data(), buffer.size());
    return reinterpret_cast<const char*>(buffer.data());
}

// The last few compiled patterns, newest first (the interface repeats one or two patterns).
struct Compiled {
    std::string pattern;
    std::unique_ptr<pcre2_code, CodeDeleter> code;
};
constexpr std::size_t kCacheSize = 8;

// The cache keeps ownership: the returned pointer holds only until later compiles on this thread
// push the pattern out of the eight slots.
pcre2_code* Compile(std::string_view pattern) {
    thread_local std::array<Compiled, kCacheSize> cache;
    for (std::size_t i = 0; i < cache.size(); ++i) {
        if (!cache[i].code || cache[i].pattern != pattern) continue;
        // Moves the hit to the front and keeps the order of the rest: with A, B, C cached, a hit
        // on C gives C, A, B.
        for (std::size_t j = i; j > 0; --j) std::swap(cache[j], cache[j - 1]);
        return cache[0].code.get();
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Invalid UTF-8 in a text is not an error: such bytes simply never match.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    if (!code)
        throw RegexError("regex: pattern \"" + std::string(pattern) + "\" at offset " +
                         std::to_string(offset) + ": " + ErrorText(error));
    // Reached only after a successful compile, so a bad pattern evicts nothing. The oldest entry
    // rotates to the front, where reset frees its code.
    for (std::size_t j = cache.size() - 1; j > 0; --j) std::swap(cache[j], cache[j - 1]);
    cache[0].pattern.assign(pattern);
    cache[0].code.reset(code);
    return code;
}

}  // namespace

std::string RegexReplace(std::string_view input, std::string_view pattern,
                         std::string_view replacement) {
    pcre2_code* code = Compile(pattern);
    // Room for 32 offset pairs: the whole match and 31 groups.
    thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create(32, nullptr));
    std::string out(input.size() + replacement.size() + 16, '\0');
    const std::uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(
            code, reinterpret_cast<PCRE2_SPTR>(input.data()), input.size(), 0, options,
            match.get(), nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
            replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY || attempt > 0)
            throw RegexError("regex: replacing \"" + std::string(pattern) + "\" with \"" +
                             std::string(replacement) + "\": " + ErrorText(rc));
        // Replacing each "a" in "aaa" by ten characters starts with 3 + 10 + 16 = 29 bytes; the
        // result needs 30 plus a terminating zero, so the second attempt gets 31.
        out.resize(length);  // the length the result needs, reported by the overflow option
    }
    return out;
}

}  // namespace platform
