// The counting allocator of tests and benchmarks sees every way of allocating: C++ and C,
// aligned or not, and allocations made inside the shared libraries we link (SQLite, SDL).
#include "tests/support/alloc_counter.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Keeps the compiler from pairing away an allocation and its release.
void* volatile g_sink = nullptr;
template <class T>
T* Keep(T* p) {
    g_sink = p;
    return p;
}

struct AllocCase {
    const char* name;
    std::function<void()> allocateAndRelease;  // exactly one allocation
    bool needsMallocCounting;
};

void PrintTo(const AllocCase& c, std::ostream* os) { *os << c.name; }

class AllocationCounter : public ::testing::TestWithParam<AllocCase> {};

TEST_P(AllocationCounter, CountsOneAllocation) {
    const AllocCase& c = GetParam();
    if (c.needsMallocCounting && !testsupport::MallocCounted())
        GTEST_SKIP() << "the sanitizer owns malloc; only operator new is counted";
    sqlite3_initialize();  // its first use allocates its mutexes
    testsupport::AllocationScope scope;
    c.allocateAndRelease();
    EXPECT_EQ(scope.Count(), 1u);
}

struct alignas(64) Wide {
    char bytes[64];
};

INSTANTIATE_TEST_SUITE_P(
    Ways, AllocationCounter,
    ::testing::Values(
        AllocCase{"operator_new", [] { delete Keep(new int(1)); }, false},
        AllocCase{"aligned_operator_new", [] { delete Keep(new Wide); }, false},
        AllocCase{"malloc", [] { std::free(Keep(std::malloc(24))); }, true},
        AllocCase{"calloc", [] { std::free(Keep(std::calloc(3, 8))); }, true},
        AllocCase{"realloc_of_null", [] { std::free(Keep(std::realloc(nullptr, 40))); }, true},
        AllocCase{"aligned_alloc", [] { std::free(Keep(std::aligned_alloc(64, 128))); }, true},
        AllocCase{"posix_memalign",
                  [] {
                      void* p = nullptr;
                      if (posix_memalign(&p, 32, 100) == 0) Keep(p);
                      std::free(p);
                  },
                  true},
        // Larger than the blocks the settings store's SQLite allocator recycles.
        AllocCase{"sqlite3_malloc", [] { sqlite3_free(Keep(sqlite3_malloc(64 * 1024))); }, true},
        AllocCase{"SDL_malloc", [] { SDL_free(Keep(SDL_malloc(48))); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AllocationCounter, GrowingReallocCountsAndFreeDoesNot) {
    if (!testsupport::MallocCounted()) GTEST_SKIP() << "the sanitizer owns malloc";
    void* p = std::malloc(16);
    testsupport::AllocationScope scope;
    p = Keep(std::realloc(p, 4096));
    EXPECT_EQ(scope.Count(), 1u);
    std::free(p);
    EXPECT_EQ(scope.Count(), 1u);
    EXPECT_EQ(scope.NewCount(), 0u);
}

}  // namespace
