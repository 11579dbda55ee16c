// Finding entries of an image library: the host's type query, the core's
// listing with each block's position, and positions past 4 GiB.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// A slide with two vectors and a colour change, used as the block of every slide entry in this
// file; the past-4-GiB test compares everything after its header with what a fetch returns.
const QByteArray kSlide = SlideBuilder(640, 480).vector(0, 0, 639, 479).colour(3).vector(0, 479, 639, 0).end().build();

// One row of the type-query table: the library bytes to write, the name to ask for, and the answer
// LVLB_GetImageType must give, where -1 means no readable match.
struct TypeQueryCase {
    std::string name;
    QByteArray library;
    QString entry;
    int type;
};

// Three entries, one of each type 0, 1 and 2, so an answer shows which entry was matched; each
// call returns a fresh builder, so a row can change one setting without affecting the others.
ImageLibraryBuilder threeKinds()
{
    return ImageLibraryBuilder().entry("PICTURE", 0, "BM-bytes").entry("NOTE", 1, "wmf").entry("DOOR", 2, kSlide);
}

std::vector<TypeQueryCase> typeQueryCases()
{
    const QByteArray library = threeKinds().build();
    // Cut at two entry sizes plus 100 bytes: the directory then holds two whole entries of the
    // three its header counts, as the listing test below spells out.
    const QByteArray cutInThirdEntry = threeKinds().cutDirectoryAt(2 * ImageLibraryFormat::kEntrySize + 100).build();
    // The rows show that a query answers the type of the first entry whose name matches without
    // regard to case, even when a later duplicate has another type. A type above 2 answers -1. A
    // slide library answers 2 for any name. A wrong magic is still read, but version 2 is not. A
    // count of zero or less, or a short directory, answers -1 even for PICTURE, whose entry lies
    // before the cut.
    return {
        {"bitmap", library, QStringLiteral("PICTURE"), 0},
        {"metafile", library, QStringLiteral("NOTE"), 1},
        {"slide", library, QStringLiteral("DOOR"), 2},
        {"mixed_case_finds_capitals", library, QStringLiteral("dOoR"), 2},
        {"missing_name", library, QStringLiteral("WINDOW"), -1},
        {"first_of_two_equal_names",
         ImageLibraryBuilder().entry("A", 1, "x").entry("a", 0, "y").build(), QStringLiteral("A"), 1},
        {"type_above_two", ImageLibraryBuilder().entry("ODD", 7, "x").build(), QStringLiteral("odd"), -1},
        {"type_above_two_on_a_later_duplicate",
         ImageLibraryBuilder().entry("X", 1, "x").entry("X", 7, "y").build(), QStringLiteral("X"), 1},
        {"count_zero", threeKinds().count(0).build(), QStringLiteral("DOOR"), -1},
        {"count_negative", threeKinds().count(-2).build(), QStringLiteral("DOOR"), -1},
        {"directory_shorter_than_its_count", cutInThirdEntry, QStringLiteral("PICTURE"), -1},
        {"wrong_magic_still_read", threeKinds().magic("WRONGLIB").build(), QStringLiteral("NOTE"), 1},
        {"version_two", threeKinds().version(2).build(), QStringLiteral("NOTE"), -1},
        {"slide_library_any_name",
         SlideLibraryBuilder().slide("DOOR", kSlide).build(), QStringLiteral("NOT-IN-IT"), 2},
        {"neither_kind", QByteArray(300, 't'), QStringLiteral("DOOR"), -1},
    };
}

class ImageTypeQuery : public ::testing::TestWithParam<TypeQueryCase>
{
};

// The query takes a path rather than bytes, so each row writes its library to a file in a fresh
// temporary directory.
TEST_P(ImageTypeQuery, AnswersTheFirstMatchingEntrysType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("images.ilb"));
    writeTestFile(path, GetParam().library);
    EXPECT_EQ(CLvImages::LVLB_GetImageType(path, GetParam().entry), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageTypeQuery, ::testing::ValuesIn(typeQueryCases()),
                         lvtest::RowName());

// A null name, a null path and a path with no file each answer -1. A slide library would otherwise
// answer 2 for any name, so here the -1 for an empty name comes from the name alone.
TEST(ImageTypeQueryArguments, EmptyNamesAndMissingFilesGiveMinusOne)
{
    QTemporaryDir dir;
    const QString slides = dir.filePath(QStringLiteral("plan.slb"));
    writeTestFile(slides, SlideLibraryBuilder().slide("DOOR", kSlide).build());
    EXPECT_EQ(CLvImages::LVLB_GetImageType(slides, QString()), -1);
    EXPECT_EQ(CLvImages::LVLB_GetImageType(QString(), QStringLiteral("DOOR")), -1);
    EXPECT_EQ(CLvImages::LVLB_GetImageType(dir.filePath(QStringLiteral("missing.ilb")), QStringLiteral("DOOR")), -1);
}

TEST(ImageLibraryListing, BlocksFollowTheDirectoryInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("images.ilb"));
    // Blocks of 10, 20 and 30 bytes filled with 'a', 'b' and 'c', so each entry's position and
    // contents can be worked out by hand.
    writeTestFile(path, ImageLibraryBuilder()
                            .entry("TEN", 0, QByteArray(10, 'a'))
                            .entry("TWENTY", 1, QByteArray(20, 'b'))
                            .entry("THIRTY", 2, QByteArray(30, 'c'))
                            .build());
    lv::LibraryListing listing;
    QString why;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    EXPECT_EQ(listing.kind, lv::LibraryKind::ImageLibrary);
    ASSERT_EQ(listing.entries.size(), 3u);
    // Data starts where a fourth directory entry would begin, that is, right after the three
    // entries. The blocks follow in directory order: dataStart, dataStart + 10, and dataStart + 10
    // + 20 = dataStart + 30.
    const qint64 dataStart = ImageLibraryFormat::entryAt(3);
    const std::vector<qint64> positions = {dataStart, dataStart + 10, dataStart + 30};
    const std::vector<lv::ImageType> types = {lv::ImageType::Bitmap, lv::ImageType::Metafile, lv::ImageType::Slide};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listing.entries[i].position, positions[i]);
        EXPECT_EQ(listing.entries[i].type, types[i]);
        // readLibraryEntryBytes takes an open file plus the listing's entry; for i = 2 it must
        // give 30 bytes of 'c'.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes;
        ASSERT_TRUE(takeResult(lv::readLibraryEntryBytes(file, listing.entries[i], &why), &bytes));
        EXPECT_EQ(bytes, QByteArray(int(10 * (i + 1)), char('a' + i)));
    }
    // findLibraryEntry matches names without regard to case and returns the index. On failure it
    // returns nullopt and writes the reason into why. "#4" is taken as an entry number, which
    // fails here because only 3 entries are held.
    EXPECT_EQ(lv::findLibraryEntry(listing, QStringLiteral("thirty"), &why), 2);
    EXPECT_EQ(lv::findLibraryEntry(listing, QStringLiteral("FORTY"), &why), std::nullopt);
    EXPECT_EQ(why, QStringLiteral("it holds no entry named \"FORTY\""));
    EXPECT_EQ(lv::findLibraryEntry(listing, QStringLiteral("#4"), &why), std::nullopt);
    EXPECT_EQ(why, QStringLiteral("it has no entry #4: it holds 3"));
}

TEST(ImageLibraryListing, ShortDirectoryAndOverlongBlocksAreNamed)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.ilb"));
    writeTestFile(cut, threeKinds().cutDirectoryAt(2 * ImageLibraryFormat::kEntrySize + 100).build());
    lv::LibraryListing listing;
    QString why;
    // A directory shorter than its header's count makes the whole listing fail, and the reason
    // names both counts.
    EXPECT_FALSE(takeResult(lv::readLibraryListingFile(cut, lv::NameEncoding::automatic(), &why), &listing));
    EXPECT_EQ(why, QStringLiteral("its directory ends after 2 of the 3 entries its header counts"));

    const QString overlong = dir.filePath(QStringLiteral("overlong.ilb"));
    // The directory claims 1000000 bytes, but only the 16 bytes of "only these bytes" are written.
    // The listing still loads; reading the block is what fails.
    writeTestFile(overlong, ImageLibraryBuilder().entryClaiming("BIG", 0, 1000000, "only these bytes").build());
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(overlong, lv::NameEncoding::automatic(), &why), &listing));
    QFile file(overlong);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes;
    EXPECT_FALSE(takeResult(lv::readLibraryEntryBytes(file, listing.entries[0], &why), &bytes));
    // The block starts at 288, and the file ends at 304 = 288 + 16. The message gives the claim,
    // the position and how far the bytes actually reach.
    EXPECT_EQ(why, QStringLiteral("its entry \"BIG\" is cut short: it claims 1000000 bytes at position 288, but the "
                                  "file ends at byte 304, 16 bytes into them"));
    // The listing itself already marks the entry as cut and records its size as the 16 bytes
    // present, not the claimed 1000000.
    EXPECT_TRUE(listing.entries[0].cut);
    EXPECT_EQ(listing.entries[0].size, 16);
}

// Block positions add up the sizes before them in 64 bits: a library whose
// data runs past 4 GiB still finds the blocks that lie there. The file is
// sparse, so the two huge blocks take no disk space.
TEST(ImageLibraryPastFourGiB, FindsABlockBehindFourGiBOfOthers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.ilb"));
    // Two claimed blocks of 0xFFFFFFF0 bytes each fit in 32 bits, but their sum does not. DOOR's
    // block therefore lies past 2^33, and only a 64-bit sum of the sizes reaches it.
    const ImageLibraryBuilder library = ImageLibraryBuilder()
                                            .entryClaiming("FIRST", 0, 0xFFFFFFF0u)
                                            .entryClaiming("SECOND", 1, 0xFFFFFFF0u)
                                            .entry("DOOR", 2, kSlide);
    const qint64 doorPosition = library.blockPosition(2);
    ASSERT_GT(doorPosition, qint64(1) << 33);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the directory is written. Resizing to DOOR's position leaves the two huge blocks as
        // a hole, and the slide then lands exactly where the builder's sum places it.
        ASSERT_EQ(file.write(library.directory()), library.directory().size());
        ASSERT_TRUE(file.resize(doorPosition));
        ASSERT_TRUE(file.seek(doorPosition));
        ASSERT_EQ(file.write(kSlide), kSlide.size());
    }

    C_SLD sld;
    // LVLB_GetSLD finds "door" without regard to case. The holder's data is the slide without its
    // kHeaderSize-byte header.
    ASSERT_EQ(CLvImages::LVLB_GetSLD(sld, path, QStringLiteral("door")), 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(sld.slide.data), sld.slide.dataLength), kSlide.mid(SlideFormat::kHeaderSize));
    EXPECT_EQ(CLvImages::LVLB_GetImageType(path, QStringLiteral("DOOR")), 2);

    lv::LibraryListing listing;
    QString why;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    // The core's listing must reach the same 64-bit position as the builder, and fetchLibrarySlide
    // must read a slide of the same record length from there.
    EXPECT_EQ(listing.entries.at(2).position, doorPosition);
    C_SLD fetched;
    ASSERT_TRUE(lv::fetchLibrarySlide(path, QStringLiteral("Door"), lv::NameEncoding::automatic(), &fetched.slide, &why)) << why.toStdString();
    EXPECT_EQ(fetched.slide.dataLength, kSlide.size() - SlideFormat::kHeaderSize);
}

} // namespace

namespace {

// The host's lookups read most names without decoding them; whatever the
// bytes, the answer must be the host string class's on the decoded names.
TEST(EntryNames, HostLookupsAgreeWithTheHostStringClass)
{
    // The stored names include pairs that differ only in case, and the punctuation just before and
    // after each ASCII letter range ('@', '[', '`', '{'). They also include non-ASCII names in
    // UTF-8, one name with a single high byte, and names of 32 and 31 characters.
    const QByteArray stored[] = {
        "DOOR", "door", "DOOR2", "DOO", "A_B", "A@B", "a`b", "[X]", "{x}",
        "Stra\xc3\x9f" "e", "STRASSE", "\xe2\x84\xaa" "ELVIN", "KELVIN", "\xc3\x89" "COLE", "\xc3\xa9" "cole",
        "\xe9" "cole", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "abcdefghijklmnopqrstuvwxyz01234",
    };
    QStringList wanted = {
        QStringLiteral("kelvin"), QStringLiteral("a@B"), QStringLiteral("{X}"), QStringLiteral("dOoR"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz012345"), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456"),
        QStringLiteral("STRASSE"), QString::fromUtf8("stra\xc3\x9f" "e"), QString::fromUtf8("\xc3\xa9" "COLE"),
    };
    // Each stored name is also asked for as decoded by the locale's codec.
    for (const QByteArray &name : stored)
        wanted << QTextCodec::codecForLocale()->toUnicode(name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QByteArray &bytes : stored) {
        // The hex of the stored bytes names each library file, giving every row its own
        // plain-ASCII path whatever the bytes are.
        const QString library = dir.filePath(QString::fromLatin1(bytes.toHex()) + QStringLiteral(".ilb"));
        QFile file(library);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(ImageLibraryBuilder().entry(bytes, 1, "wmf").build()) > 0);
        file.close();
        for (const QString &name : wanted) {
            SCOPED_TRACE((name + QStringLiteral(" / ") + QString::fromLatin1(bytes.toHex())).toStdString());
            // The expected answer comes from CLvString::compareNoCase on the stored bytes and the
            // wanted name, not from a fixed table. It is 1, the entry's type, when they compare
            // equal, and -1 otherwise.
            const bool same = CLvString(OdAnsiString(bytes.constData())).compareNoCase(CLvString(name)) == 0;
            EXPECT_EQ(CLvImages::LVLB_GetImageType(library, name), same ? 1 : -1);
        }
    }
}

} // namespace
