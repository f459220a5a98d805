/*
 * Replaces the global allocation operators and, where SC_COUNT_MALLOC is 1, the C allocation
 * functions with versions that forward the request and then raise process-wide counters.
 * Allocations through operator new go through CountedNew, which raises both counters, while the C
 * functions raise the total alone. With malloc replaced, CountedNew takes its memory from the
 * __libc_ names, so one new is counted once and not twice. Frees leave the counters alone, so a
 * caller measures a stretch of code by the difference of two readings.
 */
#include "tests/support/alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <unistd.h>

// Not under a sanitizer, which owns malloc (gcc says so with __SANITIZE_*__, clang with
// __has_feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SC_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SC_UNDER_SANITIZER 1
#endif
#endif

#if defined(__GLIBC__) && !defined(SC_UNDER_SANITIZER)
#define SC_COUNT_MALLOC 1
#else
#define SC_COUNT_MALLOC 0
#endif

#if SC_COUNT_MALLOC
// glibc's own allocator under its internal names: what the replacements below forward to,
// so they neither recurse nor change where memory comes from.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t align, std::size_t size);
void __libc_free(void* p);
}
#endif

namespace {
// Constant-initialized, so allocations made by other files' static constructors are counted too,
// whatever order those run in.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_newAllocations{0};

// Relaxed is enough because the counters publish no other data. This runs inside malloc, so it
// must not allocate.
inline void Count() { g_allocations.fetch_add(1, std::memory_order_relaxed); }

#if SC_COUNT_MALLOC
// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, but 48 & 47 is 32.
// Zero is refused on its own, as the bit test would let it through.
bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }
std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void* RawAlloc(std::size_t size) { return __libc_malloc(size); }
void* RawAlignedAlloc(std::size_t align, std::size_t size) { return __libc_memalign(align, size); }
void RawFree(void* p) { __libc_free(p); }
#else
void* RawAlloc(std::size_t size) { return std::malloc(size); }
void* RawAlignedAlloc(std::size_t align, std::size_t size) {
    // Rounds the size up to a multiple of the alignment, as C11 asks of aligned_alloc: 100 bytes
    // at 64 become 163 / 64 * 64 = 128.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void RawFree(void* p) { std::free(p); }
#endif

// An `align` of 0 means no special request. Alignments up to that of max_align_t are met by a
// plain allocation, so the aligned path is taken only above it.
void* CountedNew(std::size_t size, std::size_t align) {
    // malloc(0) may return null, which would be taken for a failure below, while operator new must
    // give a non-null pointer.
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t) ? RawAlignedAlloc(align, size) : RawAlloc(size);
    if (!p) throw std::bad_alloc();
    Count();
    g_newAllocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}
}  // namespace

namespace testsupport {
std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t NewAllocationCount() { return g_newAllocations.load(std::memory_order_relaxed); }
bool MallocCounted() { return SC_COUNT_MALLOC != 0; }
}  // namespace testsupport

void* operator new(std::size_t size) { return CountedNew(size, 0); }
void* operator new[](std::size_t size) { return CountedNew(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return CountedNew(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedNew(size, static_cast<std::size_t>(a)); }
// The nothrow forms turn CountedNew's bad_alloc into null; a failed attempt has raised no counter
// by then.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(size, 0);
    } catch (...) {
        return nullptr;
    }
}
// Plain and aligned blocks go back through the same free, so the delete forms can ignore the size
// and alignment they are given.
void operator delete(void* p) noexcept { RawFree(p); }
void operator delete[](void* p) noexcept { RawFree(p); }
void operator delete(void* p, std::size_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::size_t) noexcept { RawFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { RawFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { RawFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { RawFree(p); }

#if SC_COUNT_MALLOC
// The C allocation functions. Defined in the executable, they take the place of glibc's for
// every shared library of the process too.
extern "C" {

void* malloc(std::size_t size) noexcept {
    void* p = __libc_malloc(size);
    if (p) Count();
    return p;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    void* p = __libc_calloc(count, size);
    if (p) Count();
    return p;
}

void* realloc(void* old, std::size_t size) noexcept {
    void* p = __libc_realloc(old, size);
    // realloc(null, 0) can return a block in glibc, and the size test keeps it out of the count. A
    // resize that stays in place does count.
    if (p && size != 0) Count();
    return p;
}

void free(void* p) noexcept { __libc_free(p); }

void* memalign(std::size_t align, std::size_t size) noexcept {
    void* p = __libc_memalign(align, size);
    if (p) Count();
    return p;
}

void* aligned_alloc(std::size_t align, std::size_t size) noexcept {
    if (!IsPowerOfTwo(align)) {
        errno = EINVAL;
        return nullptr;
    }
    // memalign above does the counting; a Count() here would record the allocation twice.
    return memalign(align, size);
}

int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept {
    // The alignment must also be a multiple of the pointer size: with 8-byte pointers, 4 is a
    // power of two but is refused. Errors come back as the result, and `*out` is written on
    // success only.
    if (!IsPowerOfTwo(align) || align % sizeof(void*) != 0) return EINVAL;
    void* p = __libc_memalign(align, size);
    if (!p) return ENOMEM;
    Count();
    *out = p;
    return 0;
}

void* valloc(std::size_t size) noexcept { return memalign(PageSize(), size); }

void* pvalloc(std::size_t size) noexcept {
    const std::size_t page = PageSize();
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
    return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
#endif
