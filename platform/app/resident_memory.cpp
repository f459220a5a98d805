/*
 * Reads the resident page count from statm and converts it to kB.
 */
#include "platform/app/resident_memory.h"

#include <cstdio>

#include <unistd.h>

namespace platform {

std::int64_t ResidentMemoryKb() {
#ifdef __linux__
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    // With 4096-byte pages, 500 resident pages give 500 * 4 = 2000.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
#else
    return 0;
#endif
}

}  // namespace platform
