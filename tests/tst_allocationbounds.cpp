// Lying sizes cost no memory: a library whose directory claims a 2 GB slide,
// a directory count of two thousand million, a slide position far past the
// end of the file, a 4 GB entry, or a bitmap entry of any format claiming a
// picture beyond the decoder's bound of 2^26 pixels, in a file of a few
// hundred bytes, is read, fetched from, drawn and changed (the walks of the
// fuzz targets) while the heap grows by no more than the file's size and a
// small fixed amount.
//
// Every heap block of this program is counted: the runtime heap's odrxAlloc
// is replaced here (the library's calls reach this one), and so is malloc,
// which operator new and Qt's containers use; under AddressSanitizer, whose
// allocator serves them all, its allocation hooks count instead.
#include "fuzz/fuzz_common.h"
#include "hugepictures.h"
#include "librarybuilder.h"
#include "slidebuilder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define LV_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LV_HEAP_FROM_ASAN 1
#endif
#endif

#ifdef LV_HEAP_FROM_ASAN
// The sanitizer runtime's allocator interface (gcc installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void *, size_t),
                                              void (*released)(const volatile void *));
size_t __sanitizer_get_allocated_size(const volatile void *block);
}
#endif

namespace {

std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};
std::atomic<size_t> g_largestOdrxRequest{0};

void grew(long long bytes)
{
    const long long now = g_liveBytes += bytes;
    long long peak = g_peakBytes.load();
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void shrank(long long bytes)
{
    g_liveBytes -= bytes;
}

const auto runtimeAlloc = reinterpret_cast<void *(*)(size_t)>(dlsym(RTLD_NEXT, "_Z9odrxAllocm"));
const auto runtimeFree = reinterpret_cast<void (*)(void *)>(dlsym(RTLD_NEXT, "_Z8odrxFreePv"));

} // namespace

void *odrxAlloc(size_t size)
{
    size_t largest = g_largestOdrxRequest.load();
    while (size > largest && !g_largestOdrxRequest.compare_exchange_weak(largest, size)) {
    }
    return runtimeAlloc(size);
}

void odrxFree(void *block)
{
    runtimeFree(block);
}

#ifdef LV_HEAP_FROM_ASAN

namespace {

void countAllocation(const volatile void *, size_t size)
{
    grew(static_cast<long long>(size));
}

void countRelease(const volatile void *block)
{
    shrank(static_cast<long long>(__sanitizer_get_allocated_size(block)));
}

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
    const size_t before = block ? malloc_usable_size(block) : 0;
    void *moved = __libc_realloc(block, size);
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
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}

extern "C" void *valloc(size_t size) noexcept
{
    return counted(__libc_memalign(size_t(sysconf(_SC_PAGESIZE)), size));
}

#endif

namespace {

// What reading, drawing and changing a library may take beyond its own size:
// the directory reader's buffer, file buffers, the small pixmaps and the
// contact sheet the walks draw, and Qt's bookkeeping.
constexpr long long kFixedAllowance = 256 * 1024;

struct HeapUse {
    long long peakGrowth = 0;
    size_t largestOdrxRequest = 0;
};

template<typename Work>
HeapUse measure(Work &&work)
{
    g_largestOdrxRequest = 0;
    const long long start = g_liveBytes.load();
    g_peakBytes = start;
    work();
    return {g_peakBytes.load() - start, g_largestOdrxRequest.load()};
}

enum class Kind { SlideLibrary, ImageLibrary };

struct LyingLibrary {
    std::string name;
    Kind kind;
    QByteArray bytes;
};

std::ostream &operator<<(std::ostream &out, const LyingLibrary &library)
{
    return out << library.name;
}

const QByteArray kSlide = SlideBuilder(400, 300).colour(3).vector(0, 0, 399, 299).fill(0, -1).fill(1, 1)
                              .fill(300, 10).fill(10, 200).fill(0, -1).end().build();

std::vector<LyingLibrary> lyingLibraries()
{
    std::vector<LyingLibrary> libraries = {
        {"SlideLibrarySlideClaims2GB", Kind::SlideLibrary,
         SlideLibraryBuilder().slide("FIRST", kSlide).slide("SECOND", kSlide).position(1, 0x7fffff00u).build()},
        {"SlideLibraryPositionFarPastEnd", Kind::SlideLibrary,
         SlideLibraryBuilder().slide("FIRST", kSlide).position(0, 0xfffffff0u).slide("SECOND", kSlide).build()},
        {"SlideLibraryWithoutTerminatorPointingBackwards", Kind::SlideLibrary,
         SlideLibraryBuilder().slide("FIRST", kSlide).position(0, 0).withoutTerminator().build()},
        {"ImageLibraryCountsTwoThousandMillionEntries", Kind::ImageLibrary,
         ImageLibraryBuilder().entry("FIRST", 2, kSlide).count(INT_MAX).build()},
        {"ImageLibrarySlideClaims2GB", Kind::ImageLibrary,
         ImageLibraryBuilder().entryClaiming("FIRST", 2, 0x80000000u, kSlide).entry("SECOND", 2, kSlide).build()},
        {"ImageLibraryBitmapClaims4GB", Kind::ImageLibrary,
         ImageLibraryBuilder().entryClaiming("PICTURE", 0, 0xffffffffu, QByteArray("BM", 2)).entry("SECOND", 2, kSlide).build()},
        {"ImageLibraryLastEntryClaims4GB", Kind::ImageLibrary,
         ImageLibraryBuilder().entry("FIRST", 2, kSlide).entryClaiming("LAST", 2, 0xffffffffu, kSlide).build()},
    };
    // A bitmap entry of every format claiming a picture past the decoder's bound.
    for (const HugePicture &picture : hugePictures())
        libraries.push_back({"ImageLibraryBitmapClaimsHugePicture_" + picture.name, Kind::ImageLibrary,
                             ImageLibraryBuilder().entry("PICTURE", 0, picture.bytes).entry("SECOND", 2, kSlide).build()});
    return libraries;
}

class LyingSizes : public testing::TestWithParam<LyingLibrary>
{
protected:
    static const lvfuzz::Scratch &scratch()
    {
        static const lvfuzz::Scratch directory;
        return directory;
    }

    // The walk the fuzz target of the library's kind runs, with the image
    // library's changes too.
    static std::string walk(const LyingLibrary &library)
    {
        if (library.kind == Kind::SlideLibrary)
            return lvfuzz::walkSlideLibrary(library.bytes, scratch());
        const std::string read = lvfuzz::walkImageLibrary(library.bytes, scratch());
        return read.empty() ? lvfuzz::editImageLibrary(library.bytes, scratch()) : read;
    }

    // Qt sets up fonts, codecs and file engines on first use; an honest
    // library of the same kind walked first keeps that out of the figures.
    static void warmUp(Kind kind)
    {
        const QByteArray honest = kind == Kind::SlideLibrary
                                      ? SlideLibraryBuilder().slide("FIRST", kSlide).slide("SECOND", kSlide).build()
                                      : ImageLibraryBuilder().entry("FIRST", 2, kSlide).entry("SECOND", 2, kSlide).build();
        ASSERT_EQ(walk({"honest", kind, honest}), "");
    }
};

TEST_P(LyingSizes, CostNoMoreThanTheFile)
{
    const LyingLibrary &library = GetParam();
    ASSERT_TRUE(scratch().isValid());
    warmUp(library.kind);
    std::string broken;
    const HeapUse use = measure([&] { broken = walk(library); });
    EXPECT_EQ(broken, "");
    const long long bound = library.bytes.size() + kFixedAllowance;
    EXPECT_LE(use.peakGrowth, bound) << "a file of " << library.bytes.size() << " bytes";
    // A directory node is the one block of fixed size the runtime heap gives.
    EXPECT_LE(use.largestOdrxRequest, size_t(library.bytes.size()) + sizeof(ImageList))
        << "no block of the runtime heap is sized by a claim of the file";
    RecordProperty("peak_heap_growth", std::to_string(use.peakGrowth));
}

INSTANTIATE_TEST_SUITE_P(Libraries, LyingSizes, testing::ValuesIn(lyingLibraries()),
                         [](const testing::TestParamInfo<LyingLibrary> &info) { return info.param.name; });

// The counting itself: a block the size of a lie would show.
TEST(HeapCounting, SeesALargeBlock)
{
    constexpr int kLarge = 8 << 20;
    const HeapUse use = measure([&] {
        QByteArray block(kLarge, 'x');
        ASSERT_EQ(block.size(), kLarge);
    });
    EXPECT_GE(use.peakGrowth, kLarge);
}

} // namespace
