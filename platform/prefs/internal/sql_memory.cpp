#include "platform/prefs/internal/sql_memory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::detail {

// Named, not anonymous: a unity build compiles this beside other files of the library.
namespace sql_memory {

// Size classes 16, 32, ... 4096 bytes; larger blocks (page buffers, which the page cache
// keeps anyway) come from malloc and go back to it.
constexpr int kClasses = 9;
constexpr int kSmallest = 16;
constexpr int kLargest = kSmallest << (kClasses - 1);

// In front of every block: its usable size. 16 bytes keep the block 16-byte aligned.
struct alignas(16) Header {
    int size;
};
static_assert(sizeof(Header) == 16);

struct FreeBlock {
    FreeBlock* next;
};

std::mutex g_mutex;  // SQLite calls in from the checkpoint worker too
FreeBlock* g_free[kClasses] = {};

int ClassOf(int bytes) {
    if (bytes > kLargest) return -1;
    int c = 0;
    for (int size = kSmallest; size < bytes; size <<= 1) ++c;
    return c;
}

int RoundUp(int bytes) {
    const int c = ClassOf(bytes);
    return c >= 0 ? kSmallest << c : (bytes + 15) & ~15;
}

Header* HeaderOf(void* p) {
    return static_cast<Header*>(p) - 1;
}

void* Allocate(int bytes) {
    const int size = RoundUp(bytes);
    const int c = ClassOf(size);
    Header* h = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (c >= 0 && g_free[c]) {
            FreeBlock* block = g_free[c];
            g_free[c] = block->next;
            h = reinterpret_cast<Header*>(block);
        }
    }
    if (!h) {
        h = static_cast<Header*>(std::malloc(sizeof(Header) + static_cast<std::size_t>(size)));
        if (!h) return nullptr;
    }
    h->size = size;
    return h + 1;
}

void Release(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    const int c = ClassOf(h->size);
    std::lock_guard lock(g_mutex);
    if (c < 0) {
        std::free(h);
        return;
    }
    auto* block = reinterpret_cast<FreeBlock*>(h);
    block->next = g_free[c];
    g_free[c] = block;
}

int SizeOf(void* p) {
    return p ? HeaderOf(p)->size : 0;
}

void* Reallocate(void* p, int bytes) {
    if (p && SizeOf(p) >= bytes && RoundUp(bytes) == SizeOf(p)) return p;
    void* fresh = Allocate(bytes);
    if (fresh && p) {
        std::memcpy(fresh, p, static_cast<std::size_t>(std::min(SizeOf(p), bytes)));
        Release(p);
    }
    return fresh;
}

int Init(void*) {
    return SQLITE_OK;
}
void Shutdown(void*) {}

}  // namespace sql_memory

bool UseRecyclingSqlMemory() {
    static const bool installed = [] {
        using namespace sql_memory;
        static const sqlite3_mem_methods methods = {&Allocate, &Release, &Reallocate, &SizeOf,
                                                    &RoundUp,  &Init,    &Shutdown,   nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

// Before main: a test or tool that opens SQLite itself before the first store would
// otherwise initialise it with the default allocator.
[[maybe_unused]] const bool g_sqlMemoryInstalledAtLoad = UseRecyclingSqlMemory();

}  // namespace platform::detail
