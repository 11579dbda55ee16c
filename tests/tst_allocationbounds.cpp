// Lying sizes cost no memory: a library whose directory claims a 2 GB slide,
// a directory count of two thousand million, a slide position far past the
// end of the file, a 4 GB entry, or a bitmap entry of any format claiming a
// picture beyond the decoder's bound of 2^26 pixels, in a file of a few
// hundred bytes, is read, fetched from, drawn and changed (the walks of the
// fuzz targets) while the heap grows by no more than the file's size and a
// small fixed amount.
//
// Every heap block of this program is counted: it is built with the counting
// heap's byte counts, which see odrxAlloc and malloc alike.
#include "countingheap.h"
#include "fuzz/fuzz_common.h"
#include "hugepictures.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using lvtest::operator<<;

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
    resetHeapRequests();
    const long long start = liveHeapBytes();
    resetPeakHeapBytes();
    work();
    return {peakHeapBytes() - start, heapRequests().largestRequest};
}

enum class Kind { SlideLibrary, ImageLibrary };

struct LyingLibrary {
    std::string name;
    Kind kind;
    QByteArray bytes;
};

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
    // library's changes too, but for its exports, whose PDF writer and DXF
    // reader cost megabytes whatever the file: they read the entries as the
    // contact sheet and the pictures, which the walk draws, read them.
    static std::string walk(const LyingLibrary &library)
    {
        if (library.kind == Kind::SlideLibrary)
            return lvfuzz::walkSlideLibrary(library.bytes, scratch(), lvfuzz::Exports::Skipped);
        const std::string read = lvfuzz::walkImageLibrary(library.bytes, scratch(), lvfuzz::Exports::Skipped);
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
                         lvtest::RowName());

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
