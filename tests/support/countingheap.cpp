/*
 * Stands in for the runtime's odrxAlloc and odrxFree: each call updates atomic counters, then goes
 * on to the runtime's pair, found with dlsym in the libraries loaded after this program.
 * Allocations are numbered from the start of the process, and a refusal is kept as one such
 * number, so refuseAllocation and refuseAllocationsFrom turn a count from now into that absolute
 * number. With LV_COUNTING_HEAP_BYTES, live and peak byte totals are kept too, through
 * AddressSanitizer's allocation hooks or through malloc wrappers around glibc's own entry points.
 */
#include "countingheap.h"

#include "LvHost.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_allocations{0}; // since the start, where refusals count from
std::atomic<int> g_liveBlocks{0};
std::atomic<int> g_refused{0};     // the allocation to refuse; 0: none
std::atomic<bool> g_refuseLater{false};

std::atomic<int> g_requested{0};
std::atomic<int> g_released{0};
std::atomic<size_t> g_lastRequest{0};
std::atomic<size_t> g_largestRequest{0};

template<typename T>
void raiseTo(std::atomic<T> &most, T value)
{
    // A failed compare_exchange_weak reloads now, and it may fail spuriously, so the loop retries
    // until the exchange succeeds or value is no longer above the stored maximum.
    T now = most.load();
    while (value > now && !most.compare_exchange_weak(now, value)) {
    }
}

// The runtime's own pair, under their C++ (Itanium) names, in the library
// after this program.
using AllocFunction = void *(*)(size_t);
using FreeFunction = void (*)(void *);

AllocFunction runtimeAlloc()
{
    // Looked up once, on first use; null when no later library defines the symbol, which
    // runtimeHeapFound reports.
    static const auto function = reinterpret_cast<AllocFunction>(dlsym(RTLD_NEXT, "_Z9odrxAllocm"));
    return function;
}

FreeFunction runtimeFree()
{
    static const auto function = reinterpret_cast<FreeFunction>(dlsym(RTLD_NEXT, "_Z8odrxFreePv"));
    return function;
}

bool refuses(int allocation)
{
    const int refused = g_refused.load();
    // Example: after 10 allocations, refuseAllocation(2) stores 12; the eleventh succeeds, the
    // twelfth is refused, and with g_refuseLater every one after it too.
    return refused > 0 && (allocation == refused || (g_refuseLater && allocation > refused));
}

void refuseFrom(int nth, bool later)
{
    g_refuseLater = later;
    g_refused = nth > 0 ? g_allocations + nth : 0;
}

} // namespace

HeapRequests heapRequests()
{
    return {g_requested.load(), g_released.load(), g_lastRequest.load(), g_largestRequest.load()};
}

void resetHeapRequests()
{
    g_requested = 0;
    g_released = 0;
    g_lastRequest = 0;
    g_largestRequest = 0;
}

int liveBlocks()
{
    return g_liveBlocks;
}

void refuseAllocation(int nth)
{
    refuseFrom(nth, false);
}

void refuseAllocationsFrom(int nth)
{
    refuseFrom(nth, true);
}

bool runtimeHeapFound()
{
    return runtimeAlloc() && runtimeFree();
}

void *odrxAlloc(size_t size)
{
    ++g_requested;
    g_lastRequest = size;
    raiseTo(g_largestRequest, size);
    // The request is counted before the refusal check, so refused requests show in heapRequests
    // and advance the numbering but never touch g_liveBlocks.
    if (refuses(++g_allocations))
        return nullptr;
    void *block = runtimeAlloc()(size);
    if (block)
        ++g_liveBlocks;
    return block;
}

void odrxFree(void *block)
{
    ++g_released;
    // A null release still counts in g_released, is still passed to the runtime, but leaves the
    // live blocks as they are.
    if (block)
        --g_liveBlocks;
    runtimeFree()(block);
}

#ifdef LV_COUNTING_HEAP_BYTES

// A test program's own code may be built without the sanitizers while the
// process still runs under AddressSanitizer's allocator (LVTEST_UNDER_ASAN).
#if defined(__SANITIZE_ADDRESS__) || defined(LVTEST_UNDER_ASAN)
#define LV_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_HEAP_FROM_ASAN 1
#endif
#endif

namespace {

std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

void grew(long long bytes)
{
    // The += yields the new live total, which becomes the peak when larger.
    raiseTo(g_peakBytes, g_liveBytes += bytes);
}

void shrank(long long bytes)
{
    g_liveBytes -= bytes;
}

} // namespace

long long liveHeapBytes()
{
    return g_liveBytes;
}

long long peakHeapBytes()
{
    return g_peakBytes;
}

void resetPeakHeapBytes()
{
    g_peakBytes = g_liveBytes.load();
}

#ifdef LV_HEAP_FROM_ASAN

// The sanitizer runtime's allocator interface (gcc installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, size_t),
                                              void (*released)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *block);
}

namespace {

void countAllocation(const volatile void *, size_t size)
{
    grew(static_cast<long long>(size));
}

void countRelease(const volatile void *block)
{
    // The release hook is given no size, so the allocator's own record of the block's size is
    // subtracted.
    shrank(static_cast<long long>(__sanitizer_get_allocated_size(block)));
}

// Initialising this constant installs the hooks during static initialisation, before main runs.
[[maybe_unused]] const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);

} // namespace

#else

// glibc's own entry points, under the names it keeps for programs that
// replace malloc.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);
}

namespace {

void *counted(void *block)
{
    // The usable size rather than the requested one, so that free, which only has the block, later
    // subtracts the same amount.
    if (block)
        grew(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

} // namespace

extern "C" void *malloc(size_t size) noexcept
{
    return counted(__libc_malloc(size));
}

extern "C" void *calloc(size_t count, size_t size) noexcept
{
    return counted(__libc_calloc(count, size));
}

extern "C" void *realloc(void *block, size_t size) noexcept
{
    // Measured before the call, since a successful realloc may release the old block.
    const size_t before = block ? malloc_usable_size(block) : 0;
    void *moved = __libc_realloc(block, size);
    // A null result with a nonzero size leaves the old block in place, so nothing is subtracted;
    // otherwise the old block is gone and counted() adds the new one.
    if (moved || size == 0)
        shrank(static_cast<long long>(before));
    return counted(moved);
}

extern "C" void free(void *block) noexcept
{
    if (block)
        shrank(static_cast<long long>(malloc_usable_size(block)));
    __libc_free(block);
}

extern "C" void *memalign(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

extern "C" void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}

extern "C" int posix_memalign(void **block, size_t alignment, size_t size) noexcept
{
    void *aligned = counted(__libc_memalign(alignment, size));
    // On failure *block is left as it was and the error is returned, not set in errno.
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}

extern "C" void *valloc(size_t size) noexcept
{
    return counted(__libc_memalign(size_t(sysconf(_SC_PAGESIZE)), size));
}

#endif // LV_HEAP_FROM_ASAN

#endif // LV_COUNTING_HEAP_BYTES
