// Fetching entries of an image library through the host's retrieval entry
// points: a slide into the caller's record, a bitmap into a pixmap, and the
// metafile and bitmap holders, which hold nothing on this platform. What each
// leaves behind after a failure, and who owns a slide's block after success.
#include "LvImagesCore.h"
#include "countingheap.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// Two slides of different sizes and commands, so a fetch that returns the wrong entry's bytes
// cannot match.
const QByteArray kDoor = SlideBuilder(400, 300).colour(1).vector(0, 0, 399, 299).end().build();
const QByteArray kWall = SlideBuilder(200, 100, true).colour(3).fill(1, 1).vector(5, 5, 6, 6).end().build();

// Every pixel different, so that a picture decoded from the wrong bytes, or
// turned or cut, does not pass for it.
QImage gradient(QSize size)
{
    // For 7×5 every channel stays in range (x*20 ≤ 120, y*30 ≤ 120, 200 − x*5 ≥ 170). Red and
    // green together differ for each pixel.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 30, 200 - x * 5));
    return image;
}

// The picture that the bitmap entries hold, and its bytes.
const QImage &picture()
{
    // Function-local statics build the picture and its PNG once, on first use; the case tables
    // call them while building their rows.
    static const QImage image = gradient(QSize(7, 5));
    return image;
}

const QByteArray &png()
{
    static const QByteArray bytes = encoded(picture(), "PNG");
    return bytes;
}

bool isAllZero(const SlideStruct &slide)
{
    // Compares every byte of the record with a value-initialised record, so any field left set
    // shows.
    const SlideStruct zero{};
    return std::memcmp(&slide, &zero, sizeof slide) == 0;
}

class ImageRetrieval : public ScratchDirTest
{
};

// ---------------------------------------------------------------------------
// Slides into the caller's record

enum class Left {
    Slide,     // the slide, owned by the record
    Untouched, // stopped before the library was open
    Zeroed,    // all zero, no block
};

struct SlideCase {
    std::string name;
    QByteArray library; // empty: no file
    QString entry;
    Left left;
    QByteArray expected; // the slide, for Left::Slide
};

std::vector<SlideCase> slideCases()
{
    // An entry of each type, with the two slides last, so a slide lookup must pass entries of
    // other kinds and pick the right one of two slides.
    const QByteArray images = ImageLibraryBuilder()
                                  .entry("PHOTO", 0, png())
                                  .entry("NOTE", 1, "metafile bytes")
                                  .entry("DOOR", 2, kDoor)
                                  .entry("WALL", 2, kWall)
                                  .build();
    // A non-image-library file, a missing file or an empty name leaves the record untouched. An
    // absent name, a bitmap entry, a block claiming one byte more than the file holds, or a short
    // directory leaves it zeroed.
    return {
        {"slide_after_entries_of_other_kinds", images, QStringLiteral("WALL"), Left::Slide, kWall},
        {"name_in_another_case", images, QStringLiteral("dOoR"), Left::Slide, kDoor},
        {"first_of_equal_names", ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("door", 2, kWall).build(),
         QStringLiteral("door"), Left::Slide, kDoor},
        {"slide_library_holding_the_name", SlideLibraryBuilder().slide("DOOR", kDoor).build(),
         QStringLiteral("DOOR"), Left::Untouched, {}},
        {"neither_kind_of_file", QByteArray(400, 'n'), QStringLiteral("DOOR"), Left::Untouched, {}},
        {"no_such_file", {}, QStringLiteral("DOOR"), Left::Untouched, {}},
        {"empty_entry_name", images, QString(), Left::Untouched, {}},
        {"missing_name", images, QStringLiteral("ROOF"), Left::Zeroed, {}},
        {"bitmap_is_no_slide", images, QStringLiteral("PHOTO"), Left::Zeroed, {}},
        {"size_past_the_end", ImageLibraryBuilder().entryClaiming("DOOR", 2, kDoor.size() + 1, kDoor).build(),
         QStringLiteral("DOOR"), Left::Zeroed, {}},
        {"directory_shorter_than_its_count",
         ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("WALL", 2, kWall).cutDirectoryAt(ImageLibraryFormat::kEntrySize + 100).build(),
         QStringLiteral("DOOR"), Left::Zeroed, {}},
    };
}

class SlideFromImageLibrary : public ImageRetrieval, public ::testing::WithParamInterface<SlideCase>
{
};

TEST_P(SlideFromImageLibrary, LeavesTheRecordAsTheOutcomeSays)
{
    const SlideCase &row = GetParam();
    const QString library = row.library.isEmpty() ? path(QStringLiteral("missing.ilb"))
                                                  : write(QStringLiteral("pics.ilb"), row.library);
    SlideStruct target;
    // The 0x5A fill makes any write visible, including a zeroing or a partial fill. The copy in
    // before is what Untouched rows compare against.
    std::memset(&target, 0x5A, sizeof target);
    SlideStruct before;
    std::memcpy(&before, &target, sizeof before);
    // The count before the call is the baseline that each outcome checks liveBlocks against.
    const int liveBefore = liveBlocks();

    const int result = CLvImages::LVLB_GetSlideStructFromILB(&target, library, row.entry);
    switch (row.left) {
    case Left::Slide:
        ASSERT_EQ(result, 1);
        // On success, the record's first kHeaderSize bytes equal the slide's stored header, and
        // its records equal the rest of the slide.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&target), SlideFormat::kHeaderSize), row.expected.left(SlideFormat::kHeaderSize));
        EXPECT_EQ(recordsOf(target), row.expected.mid(SlideFormat::kHeaderSize));
        // The holder used inside is gone: the record holds the one pointer.
        EXPECT_EQ(liveBlocks(), liveBefore + 1);
        // DestroySlideData must release that one block, bringing the count back to the baseline.
        CLvImages::DestroySlideData(&target);
        EXPECT_EQ(liveBlocks(), liveBefore);
        break;
    case Left::Untouched:
        EXPECT_EQ(result, 0);
        EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0) << "the record was changed";
        EXPECT_EQ(liveBlocks(), liveBefore);
        break;
    case Left::Zeroed:
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(isAllZero(target));
        EXPECT_EQ(liveBlocks(), liveBefore) << "a failed read kept a block";
        // Releasing a zeroed record must free nothing.
        CLvImages::DestroySlideData(&target);
        EXPECT_EQ(liveBlocks(), liveBefore) << "an empty record released a block";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SlideFromImageLibrary, ::testing::ValuesIn(slideCases()),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// Bitmaps into a pixmap

struct BitmapCase {
    std::string name;
    QByteArray library;
    QString entry;
    // true when the call must answer 1 and leave the pixmap equal to picture(); false when it must
    // answer 0 and leave the pixmap as it was.
    bool drawn;
};

std::vector<BitmapCase> bitmapCases()
{
    // A mirrored 3×3 gradient under the second of two equal names; decoding that entry instead of
    // the first would not give picture().
    const QByteArray other = encoded(gradient(QSize(3, 3)).mirrored(), "PNG");
    // The failing rows cover: decodable PNG bytes under type 1 or 2, a slide library, sizes
    // claiming more than the file has, bytes that do not decode, half a PNG, and an empty block.
    return {
        {"bitmap_after_entries_of_other_kinds",
         ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("NOTE", 1, "wmf").entry("PHOTO", 0, png()).build(),
         QStringLiteral("PHOTO"), true},
        {"name_in_another_case", ImageLibraryBuilder().entry("PHOTO", 0, png()).build(), QStringLiteral("Photo"), true},
        {"first_of_equal_names", ImageLibraryBuilder().entry("PHOTO", 0, png()).entry("photo", 0, other).build(),
         QStringLiteral("photo"), true},
        // Decodable bytes under another type are never read.
        {"slide_entry", ImageLibraryBuilder().entry("PHOTO", 2, png()).build(), QStringLiteral("PHOTO"), false},
        {"metafile_entry", ImageLibraryBuilder().entry("PHOTO", 1, png()).build(), QStringLiteral("PHOTO"), false},
        {"missing_name", ImageLibraryBuilder().entry("PHOTO", 0, png()).build(), QStringLiteral("ROOF"), false},
        {"slide_library", SlideLibraryBuilder().slide("PHOTO", png()).build(), QStringLiteral("PHOTO"), false},
        {"size_past_the_end", ImageLibraryBuilder().entryClaiming("PHOTO", 0, png().size() + 1, png()).build(),
         QStringLiteral("PHOTO"), false},
        {"size_of_4_GiB", ImageLibraryBuilder().entryClaiming("PHOTO", 0, 0xFFFFFFFFu, png()).build(),
         QStringLiteral("PHOTO"), false},
        {"undecodable_bytes", ImageLibraryBuilder().entry("PHOTO", 0, QByteArray(300, 'q')).build(),
         QStringLiteral("PHOTO"), false},
        {"truncated_picture", ImageLibraryBuilder().entry("PHOTO", 0, png().left(png().size() / 2)).build(),
         QStringLiteral("PHOTO"), false},
        {"empty_block", ImageLibraryBuilder().entry("PHOTO", 0, QByteArray()).build(), QStringLiteral("PHOTO"), false},
    };
}

class BitmapFromImageLibrary : public ImageRetrieval, public ::testing::WithParamInterface<BitmapCase>
{
};

TEST_P(BitmapFromImageLibrary, DecodesOnlyAWholeBitmapEntry)
{
    const BitmapCase &row = GetParam();
    const QString library = write(QStringLiteral("pics.ilb"), row.library);
    // A 2×2 magenta pixmap differs from the 7×5 picture in both size and colour. Any change made
    // on failure shows, and a success must replace it entirely.
    QPixmap pixmap(2, 2);
    pixmap.fill(Qt::magenta);
    const int result = CLvImages::LVLB_DrawBMPFromILB(pixmap, library, row.entry);
    // Converting to RGB32 puts the result in the same format as picture(), since QImage equality
    // also compares formats.
    const QImage drawn = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (row.drawn) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(drawn, picture());
        return;
    }
    EXPECT_EQ(result, 0);
    QImage untouched(2, 2, QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    EXPECT_EQ(drawn, untouched) << "a failure changed the pixmap";
}

INSTANTIATE_TEST_SUITE_P(Rows, BitmapFromImageLibrary, ::testing::ValuesIn(bitmapCases()),
                         lvtest::RowName());

TEST_F(ImageRetrieval, EmptyNamesGiveZero)
{
    const QString library = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, png()).build());
    QPixmap pixmap;
    // Null names or paths answer 0, and the null pixmap stays null. For the slide record, a null
    // path leaves the 0x5A fill in its first byte.
    EXPECT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, library, QString()), 0);
    EXPECT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, QString(), QStringLiteral("PHOTO")), 0);
    EXPECT_TRUE(pixmap.isNull());
    SlideStruct target;
    std::memset(&target, 0x5A, sizeof target);
    EXPECT_EQ(CLvImages::LVLB_GetSlideStructFromILB(&target, QString(), QStringLiteral("PHOTO")), 0);
    EXPECT_EQ(static_cast<unsigned char>(target.idString[0]), 0x5A);
}

TEST_F(ImageRetrieval, EveryLookupIgnoresTheCaseOfNames)
{
    // One bitmap and one slide, each asked for in a case different from how it is stored, through
    // each of the three lookups.
    const QString library = write(QStringLiteral("pics.ilb"),
                                  ImageLibraryBuilder().entry("PHOTO", 0, png()).entry("DOOR", 2, kDoor).build());
    EXPECT_EQ(CLvImages::LVLB_GetImageType(library, QStringLiteral("pHoTo")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetImageType(library, QStringLiteral("door")), 2);
    QPixmap pixmap;
    EXPECT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, library, QStringLiteral("photo")), 1);
    // The record starts value-initialised and is released at the end, so the block taken by the
    // fetch does not outlive the test.
    SlideStruct target{};
    EXPECT_EQ(CLvImages::LVLB_GetSlideStructFromILB(&target, library, QStringLiteral("Door")), 1);
    CLvImages::DestroySlideData(&target);
}

// ---------------------------------------------------------------------------
// The holders' entry points

TEST_F(ImageRetrieval, MetafileHolderIsNeverFilled)
{
    const QString library = write(QStringLiteral("pics.ilb"),
                                  ImageLibraryBuilder().entry("PHOTO", 0, png()).entry("NOTE", 1, "metafile bytes").build());
    // The holders' entry points take wide C strings. The std::wstring locals keep the buffers
    // alive for the row pointers below.
    const std::wstring wideLibrary = library.toStdWString();
    const std::wstring missing = path(QStringLiteral("missing.ilb")).toStdWString();
    struct Row {
        const char *name;
        const wchar_t *library;
        const wchar_t *entry;
    } rows[] = {
        {"metafile entry", wideLibrary.c_str(), L"note"},
        {"bitmap entry", wideLibrary.c_str(), L"PHOTO"},
        {"missing name", wideLibrary.c_str(), L"ROOF"},
        {"missing library", missing.c_str(), L"NOTE"},
        {"null library", nullptr, L"NOTE"},
        {"null name", wideLibrary.c_str(), nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        C_WMF wmf;
        // header, bits and extra are each seeded with a recognisable value. After every call,
        // including those with null arguments, all three must still hold them.
        std::memset(&wmf.header, 0x33, sizeof wmf.header);
        wmf.bits = &wmf;
        wmf.extra = 77;
        EXPECT_EQ(LVLB_GetWMF(wmf, row.library, row.entry), 0);
        ALDUSMFHEADER pattern;
        std::memset(&pattern, 0x33, sizeof pattern);
        EXPECT_EQ(std::memcmp(&wmf.header, &pattern, sizeof pattern), 0);
        EXPECT_EQ(wmf.bits, &wmf);
        EXPECT_EQ(wmf.extra, 77);
        // bits is set back to null, so the holder is not destroyed while holding a pointer to
        // itself.
        wmf.bits = nullptr;
    }
}

TEST_F(ImageRetrieval, BitmapHolderIsNeverFilled)
{
    const QString library = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, png()).build());
    const std::wstring wideLibrary = library.toStdWString();
    const std::wstring noEntries = write(QStringLiteral("empty.ilb"), ImageLibraryBuilder().build()).toStdWString();
    C_DIB dib;
    // A real block is placed in dibMem. Every call must answer 0 and leave that pointer as it was:
    // a present name, a missing name, a library with no entries, or a null argument.
    void *block = odrxAlloc(16);
    dib.dibMem = block;
    EXPECT_EQ(LVLB_GetDIB(dib, wideLibrary.c_str(), L"PHOTO"), 0);
    EXPECT_EQ(LVLB_GetDIB(dib, wideLibrary.c_str(), L"ROOF"), 0);
    EXPECT_EQ(LVLB_GetDIB(dib, noEntries.c_str(), L"PHOTO"), 0);
    EXPECT_EQ(LVLB_GetDIB(dib, nullptr, L"PHOTO"), 0);
    EXPECT_EQ(LVLB_GetDIB(dib, wideLibrary.c_str(), nullptr), 0);
    EXPECT_EQ(dib.dibMem, block);
}

TEST(Holders, FreshHoldersAndTheirBlocks)
{
    C_WMF wmf;
    EXPECT_EQ(wmf.IsValid(), 0);
    C_DIB dib;
    EXPECT_EQ(dib.IsValid(), 1);
    EXPECT_EQ(dib.DestroyDib(), 0);

    const int liveBefore = liveBlocks();
    dib.dibMem = odrxAlloc(64);
    EXPECT_EQ(dib.IsValid(), 1);
    // With a block, DestroyDib answers 1, frees it so the count returns to the baseline, and nulls
    // dibMem. A second call therefore answers 0.
    EXPECT_EQ(dib.DestroyDib(), 1);
    EXPECT_EQ(dib.dibMem, nullptr);
    EXPECT_EQ(liveBlocks(), liveBefore);
    EXPECT_EQ(dib.DestroyDib(), 0);
}

TEST(Holders, PackedFileHeaderIsReadWhereTheFileStands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    // Type "BM", size, two reserved words, offset of the bits; no gap after
    // the type, as the header lies in a file.
    const QByteArray header = QByteArray::fromHex("424d" "78563412" "0100" "0200" "36000000");
    // 100 filler bytes come before the header, so the read must start at the file's current
    // position rather than at its start.
    writeTestFile(path, QByteArray(100, 'x') + header + QByteArray(20, 'y'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(100));
    C_DIB dib;
    tagBITMAPFILEHEADER read{};
    unsigned int position = 0;
    // position receives where the read began (100). The whole 14-byte header is consumed, leaving
    // the file at 114.
    EXPECT_EQ(dib.ReadPackedFileHeader(&file, &read, &position), 12);
    EXPECT_EQ(position, 100u);
    EXPECT_EQ(file.pos(), 114);
    EXPECT_EQ(read.bfType, 0x4d42);
    // The fields are read little-endian: bytes 78 56 34 12 give 0x12345678, and "BM" gives 0x4d42.
    EXPECT_EQ(read.bfSize, 0x12345678u);
    EXPECT_EQ(read.bfReserved1, 1);
    EXPECT_EQ(read.bfReserved2, 2);
    EXPECT_EQ(read.bfOffBits, 0x36u);
}

TEST(Holders, DrawingAnswersOneAndReadingNothing)
{
    // Both drawing functions answer 1, even with null and zero arguments.
    EXPECT_EQ(DrawMetaToDC(nullptr, 0, 0, 0, 0, nullptr, ALDUSMFHEADER{}), 1);
    EXPECT_EQ(DrawBitmapToDC(nullptr, 0, 0, 0, 0, nullptr, nullptr), 1);
    ALDUSMFHEADER header{};
    header.key = 0x9AC6CDD7u;
    void *bits = &header;
    short extra = 5;
    // OpenAldusMetaFileHandle answers 0 and must write none of its outputs: the seeded key, bits
    // and extra all stay as set.
    EXPECT_EQ(OpenAldusMetaFileHandle(nullptr, &header, &bits, &extra), 0);
    EXPECT_EQ(header.key, 0x9AC6CDD7u);
    EXPECT_EQ(bits, &header);
    EXPECT_EQ(extra, 5);
}

} // namespace
