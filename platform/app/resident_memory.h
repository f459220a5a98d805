#pragma once
// The process's resident memory, for soak checks and run reports.
#include <cstdint>

namespace platform {

// Resident memory of this process in kB (Linux /proc/self/statm), 0 where it cannot be read.
[[nodiscard]] std::int64_t ResidentMemoryKb();

}  // namespace platform
