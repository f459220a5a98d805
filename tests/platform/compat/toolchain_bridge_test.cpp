// The toolchain bridge: the fallbacks the browser build uses, held to the standard
// library's results on the desktop build.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "platform/compat/bit_cast.h"
#include "platform/compat/charconv.h"
#include "platform/compat/coroutine.h"
#include "platform/compat/stop_token.h"
#include "platform/compat/worker.h"

namespace {

using platform::compat::FromCharsFallback;
using platform::compat::ToCharsFallback;

struct ParseCase {
    const char* text;
};

// Every input the standard parser sees, including the ones it rejects or stops early on.
const ParseCase kParseCases[] = {
    {"0"},
    {"-0"},
    {"1"},
    {"3.25"},
    {"-17.5e3"},
    {".5"},
    {"5."},
    {"1e10"},
    {"1E-7"},
    {"2e"},
    {"2e+"},
    {"7e-x"},
    {"1.5.3"},
    {"12abc"},
    {"+1"},
    {" 1"},
    {""},
    {"-"},
    {"."},
    {"e5"},
    {"inf"},
    {"-Infinity"},
    {"INFx"},
    {"nan"},
    {"-nan"},
    {"nan(123)"},
    {"nan(bad"},
    {"0x10"},
    {"1e400"},
    {"-1e400"},
    {"1e-400"},
    {"4.9e-324"},
    {"2.2250738585072014e-308"},
    {"1e-310"},
    {"3.4e38"},
    {"3.5e38"},
    {"1e-46"},
    {"1.17549435e-38"},
    {"0.1"},
    {"123456789012345678901234567890"},
    {"0.30000000000000004"},
    {"9007199254740993"},
    {"1e23"},
    {"8.589973e9"},
};

// Runs both parsers on one text and requires the same error code, stop position and value.
// Comparing the offset matters for partial parses: "12abc" must stop at 2, and "2e" at 1 because
// an exponent without digits is not consumed.
template <class F>
void ExpectSameParse(const char* text) {
    const char* last = text + std::strlen(text);
    // No input in the table parses to -42, so a parser that writes its output on an error is
    // caught.
    F expected = F(-42), actual = F(-42);
    const auto want = std::from_chars(text, last, expected);
    const auto got = FromCharsFallback(text, last, actual);
    SCOPED_TRACE(text);
    EXPECT_EQ(got.ec, want.ec);
    EXPECT_EQ(got.ptr - text, want.ptr - text);
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual));
    } else {
        EXPECT_EQ(actual, expected);  // untouched (-42) on errors, like the standard's
        // -0 and 0 compare equal, so only the sign bit shows that "-0" kept its sign.
        EXPECT_EQ(std::signbit(actual), std::signbit(expected));
    }
}

TEST(ToolchainBridge, FromCharsFallbackMatchesTheStandardParser) {
    for (const auto& c : kParseCases) {
        ExpectSameParse<double>(c.text);
        // The same text can end differently by type: "3.5e38" fits a double but overflows a float,
        // and "1e-46" lies below the smallest float.
        ExpectSameParse<float>(c.text);
    }
}

// Writes v with either the fallback or the standard's shortest form. The standard's longest such
// text for a double is 24 characters, so 64 leaves ample room.
template <class F>
std::string Shortest(F v, bool fallback) {
    char buf[64];
    const auto r = fallback ? ToCharsFallback(buf, buf + sizeof buf, v)
                            : std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    // to_chars writes no terminating zero, so the text ends at the returned pointer.
    return std::string(buf, r.ptr);
}

TEST(ToolchainBridge, ToCharsFallbackWritesTheStandardShortestText) {
    // The values fall on both sides of the switch in notation: the standard writes 100 as "100"
    // but 100000 as "1e+05", because that is shorter. The expected text comes from std::to_chars
    // itself, so none is spelled out here.
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              0.1,
                              -2.5,
                              100.0,
                              100000.0,
                              1e21,
                              1e-5,
                              1.5e-7,
                              123456.789,
                              1e100,
                              5e-324,
                              1.7976931348623157e308,
                              0.3,
                              2.0 / 3,
                              1234567890123.0,
                              9.5367431640625e-07,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double d : doubles) EXPECT_EQ(Shortest(d, true), Shortest(d, false)) << d;
    const float floats[] = {0.0f,          1.0f,   0.1f,         -3.75f, 1e-10f,  123456792.0f,
                            3.4028235e38f, 1e-45f, 0.333333343f, 720.0f, 1280.5f, 16777216.0f};
    for (float f : floats) EXPECT_EQ(Shortest(f, true), Shortest(f, false)) << f;

    // Random bit patterns: the text reads back exactly and is as short as the standard's.
    std::mt19937_64 rng(17);
    // The generator has a fixed seed, so a failing value comes up again on the next run.
    for (int i = 0; i < 20000; ++i) {
        double d;
        // Raw bit patterns spread over the whole exponent range, so huge and tiny numbers turn up
        // as often as ordinary ones.
        const std::uint64_t bits = rng();
        std::memcpy(&d, &bits, sizeof d);
        // Infinities are covered above, and a NaN could never pass the equality check below.
        if (!std::isfinite(d)) continue;
        const std::string text = Shortest(d, true);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, d) << text;
        // Only the length is compared, so a different last digit is accepted here as long as the
        // text still reads back exactly.
        ASSERT_EQ(text.size(), Shortest(d, false).size()) << text;
    }
}

TEST(ToolchainBridge, ToCharsFallbackReportsASmallBuffer) {
    char buf[4];
    // "3.14159" needs seven characters and the buffer has four. On this error the pointer must be
    // the end of the buffer, as with the standard function; "2.5" then fits in the same buffer.
    const auto r = ToCharsFallback(buf, buf + sizeof buf, 3.14159);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
    EXPECT_EQ(ToCharsFallback(buf, buf + sizeof buf, 2.5f).ec, std::errc());
}

// Each test of this suite runs once with std::stop_source and once with the bridge's StopSource,
// so the standard type confirms the expectations that the replacement is held to.
template <class Source>
class StopTokens : public ::testing::Test {};
using SourceTypes = ::testing::Types<std::stop_source, platform::compat::StopSource>;
TYPED_TEST_SUITE(StopTokens, SourceTypes);

TYPED_TEST(StopTokens, TokensShareTheirSourcesRequest) {
    TypeParam source;
    const auto before = source.get_token();
    EXPECT_TRUE(source.stop_possible());
    EXPECT_FALSE(before.stop_requested());
    EXPECT_TRUE(source.request_stop());
    EXPECT_FALSE(source.request_stop());  // only the first request counts
    EXPECT_TRUE(source.stop_requested());
    EXPECT_TRUE(before.stop_requested());  // a token taken earlier sees it
    EXPECT_TRUE(source.get_token().stop_requested());

    TypeParam other;
    EXPECT_FALSE(other.get_token().stop_requested());  // sources are independent

    // A default-constructed token belongs to no source, so a stop can never reach it.
    decltype(source.get_token()) none;
    EXPECT_FALSE(none.stop_possible());
    EXPECT_FALSE(none.stop_requested());
}

TYPED_TEST(StopTokens, ARequestOnAnotherThreadIsSeen) {
    TypeParam source;
    const auto token = source.get_token();
    std::thread t([&source] { source.request_stop(); });
    // join orders the request before the check below, so no polling or sleeping is needed.
    t.join();
    EXPECT_TRUE(token.stop_requested());
}

// The coroutine names the bridge brings into std drive a coroutine to its end.
struct Counter {
    struct promise_type {
        int value = 0;
        Counter get_return_object() {
            return Counter{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // The body starts at once and runs to its first co_yield inside the call to CountTo, so a
        // value is ready when the caller gets the handle.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the coroutine frame alive, which is what makes done() and
        // destroy() valid calls afterwards.
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(int v) {
            value = v;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    // Counter has no destructor that frees the frame, so the code holding it must call destroy()
    // exactly once.
    std::coroutine_handle<promise_type> handle;
};

Counter CountTo(int n) {
    for (int i = 1; i <= n; ++i) co_yield i;
}

TEST(ToolchainBridge, CoroutineNamesDriveACoroutine) {
    Counter c = CountTo(3);
    int seen = 0;
    // The value is read before each resume: 1 is there on entry, two resumes bring 2 and 3, and
    // the third lets the loop run out, so done() turns true with `seen` at 3. CountTo(0) would be
    // done at once and leave it at 0.
    while (!c.handle.done()) {
        seen = c.handle.promise().value;
        c.handle.resume();
    }
    EXPECT_EQ(seen, 3);
    c.handle.destroy();
    std::coroutine_handle<> noop = std::noop_coroutine();
    noop.resume();  // does nothing, never done
    EXPECT_FALSE(noop.done());
}

// The byte-copy fallback gives the standard's bits, both ways, for the values a checksum or
// a file format meets: signed zeros, the extremes, subnormals, infinities, a NaN payload.
TEST(ToolchainBridge, BitCastFallbackMatchesTheStandard) {
    using platform::compat::BitCastCopy;
    const float floats[] = {0.f, -0.f, 1.f, -2.5f, std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const float f : floats) {
        SCOPED_TRACE(f);
        EXPECT_EQ(BitCastCopy<std::uint32_t>(f), std::bit_cast<std::uint32_t>(f));
        EXPECT_EQ(platform::BitCast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(f));
        // The way back is compared as integers too, since a float comparison would take -0 for 0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(BitCastCopy<float>(std::bit_cast<std::uint32_t>(f))),
                  std::bit_cast<std::uint32_t>(f));
    }
    const double doubles[] = {0.0, -0.0, 0.1, -1e300, std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double d : doubles) {
        SCOPED_TRACE(d);
        EXPECT_EQ(BitCastCopy<std::uint64_t>(d), std::bit_cast<std::uint64_t>(d));
    }
    // Exponent bits all set, the quiet bit set and further payload bits below it. Comparing the
    // integers shows whether the payload survives, which isnan could not.
    const std::uint32_t nanWithPayload = 0x7fc12345u;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(BitCastCopy<float>(nanWithPayload)), nanWithPayload);
}

// Work on a worker: on another thread, or (the threadless build) inside Wait, here.
TEST(ToolchainBridge, WorkerRunsItsWorkByWait) {
    using platform::Worker;
    const std::thread::id self = std::this_thread::get_id();
    for (const Worker::Mode mode : {Worker::Mode::Thread, Worker::Mode::Deferred}) {
        SCOPED_TRACE(mode == Worker::Mode::Thread ? "thread" : "deferred");
        Worker w;
        EXPECT_FALSE(w.pending());
        int runs = 0;
        std::thread::id ranOn;
        w.Start([&] { ++runs, ranOn = std::this_thread::get_id(); }, mode);
        EXPECT_TRUE(w.pending());
        // Checked only for deferred work: on a thread the job may already have run, and reading
        // `runs` before Wait would be a data race.
        if (mode == Worker::Mode::Deferred) {
            EXPECT_EQ(runs, 0);  // nothing before Wait
        }
        w.Wait();
        EXPECT_FALSE(w.pending());
        EXPECT_EQ(runs, 1);
        // Holds in both directions: deferred work must run on the calling thread, and threaded
        // work must not.
        EXPECT_EQ(ranOn == self, mode == Worker::Mode::Deferred);
        w.Wait();  // nothing left to run
        EXPECT_EQ(runs, 1);

        // Starting again waits for the earlier work; Discard drops deferred work unrun.
        w.Start([&] { ++runs; }, mode);
        // This Start first finishes the earlier job, bringing `runs` from 1 to 2, and leaves its
        // own +10 pending.
        w.Start([&] { runs += 10; }, mode);
        if (mode == Worker::Mode::Deferred) {
            EXPECT_EQ(runs, 2);
        }
        w.Discard();
        EXPECT_FALSE(w.pending());
        // On a thread the discarded job still completes, giving 2 + 10 = 12; deferred, it is
        // dropped and `runs` stays 2. The jobs hold references to `runs`, so none may outlive this
        // loop pass.
        EXPECT_EQ(runs, mode == Worker::Mode::Thread ? 12 : 2);
    }
    static_assert(Worker::kDefaultMode == Worker::Mode::Thread, "the desktop build has threads");
}

}  // namespace
