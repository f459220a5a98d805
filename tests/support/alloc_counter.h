#pragma once
// Counts heap allocations, for tests and benchmarks that check a steady state allocates
// nothing. Linked into every test and benchmark program, it replaces the global operator new
// family and, on glibc, malloc, calloc, realloc, aligned_alloc, posix_memalign, memalign,
// valloc and pvalloc, so allocations by Bullet, SQLite, SDL and the C++ library are all seen.
// The memory itself still comes from glibc's allocator.
//
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc: only operator new is
// counted there (MallocCounted() is false).
#include <cstdint>

namespace testsupport {

// Allocations since program start (all threads): every successful operator new, malloc,
// calloc and aligned allocation, and every realloc to a non-zero size.
std::uint64_t AllocationCount();

// Of those, the ones made through operator new (C++ code, ours and the standard library's).
std::uint64_t NewAllocationCount();

// True when the C allocation functions are counted too (glibc, no sanitizer).
bool MallocCounted();

// Counts the allocations made while it is alive.
class AllocationScope {
public:
    AllocationScope() : m_start(AllocationCount()), m_startNew(NewAllocationCount()) {}
    // Every allocation, the C libraries' included.
    [[nodiscard]] std::uint64_t Count() const { return AllocationCount() - m_start; }
    // Only those through operator new.
    [[nodiscard]] std::uint64_t NewCount() const { return NewAllocationCount() - m_startNew; }

private:
    std::uint64_t m_start;
    std::uint64_t m_startNew;
};

}  // namespace testsupport
