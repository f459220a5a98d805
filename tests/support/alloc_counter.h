#pragma once
// Counts heap allocations made through global operator new, for tests and benchmarks that
// check a steady state allocates nothing.
#include <cstdint>

namespace testsupport {

// Number of operator new calls since program start (all threads).
std::uint64_t AllocationCount();

// Counts the allocations made while it is alive.
class AllocationScope {
public:
    AllocationScope() : m_start(AllocationCount()) {}
    [[nodiscard]] std::uint64_t Count() const { return AllocationCount() - m_start; }

private:
    std::uint64_t m_start;
};

}  // namespace testsupport
