// A slide library's directory read into the host's ImageList chain and into
// the core's listing: where a directory ends, what each node holds, and what
// is released when.
#include "LvImagesCore.h"
#include "countingheap.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// One node of a directory as both readers are compared: the slide name and the position stored for
// it, taken from ImageList::offset or LibraryEntry::position.
struct Node {
    std::string name;
    uint32_t offset;
};

// A table row holds the library bytes, the value GetSlideLibListHandle must return (1 when it
// accepts the file, 0 when it refuses it) and the chain expected on acceptance. Refused rows
// expect an empty chain.
struct DirectoryCase {
    std::string name;
    QByteArray library;
    int result;
    std::vector<Node> chain;
};

// Builds the smallest slide the builder makes, one vector and an end mark, then pads it with zero
// bytes up to size. When the built slide is already longer, qMax(0, ...) leaves it unpadded, so
// size is only a lower bound.
QByteArray slideBytes(int size)
{
    QByteArray bytes = SlideBuilder().vector(0, 0, 100, 100).end().build();
    bytes.append(QByteArray(qMax(0, size - bytes.size()), '\0'));
    return bytes;
}

// Text with the case of every other ASCII letter turned.
QByteArray mixedCase(QByteArray text)
{
    // XOR with 0x20 flips the case bit of an ASCII letter. Bytes at indices 0, 2, 4 and so on are
    // flipped and the rest are kept, so "ABCD" becomes "aBcD". Bytes at or above 0x80 are skipped
    // even where QChar counts them as letters.
    for (int i = 0; i < text.size(); i += 2) {
        if (QChar::isLetter(uchar(text[i])) && uchar(text[i]) < 0x80)
            text[i] = char(text[i] ^ 0x20);
    }
    return text;
}

// Expected positions follow the stored layout: the first slide starts at 104 with one entry, 140
// with two and 176 with three. Each entry, and the terminator, therefore adds 36 bytes before the
// first slide, and later slides follow by size, e.g. WALL at 140 + 50 = 190.
std::vector<DirectoryCase> directoryCases()
{
    const QByteArray signature = SlideLibraryFormat::signature();
    const QByteArray door = slideBytes(50);
    const QByteArray wall = slideBytes(60);
    const QByteArray asWritten = SlideLibraryBuilder().slide("DOOR", door).slide("WALL", wall).build();
    const QByteArray name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // The signature matches regardless of letter case and of the header bytes after it, but a
    // changed version suffix is refused. A header with no entries, alone or followed only by the
    // terminator, is refused. A file cut after or inside the entries keeps each whole entry with
    // its stored position, even where the slide bytes are gone. Names are not sorted, merged or
    // required to end in NUL, and positions are not checked against the file size.
    return {
        {"one_slide_as_written", SlideLibraryBuilder().slide("DOOR", door).build(), 1, {{"DOOR", 104}}},
        {"signature_in_lower_case",
         SlideLibraryBuilder().signature(signature.toLower()).slide("DOOR", door).build(), 1,
         {{"DOOR", 104}}},
        {"signature_in_mixed_case_any_header_tail",
         SlideLibraryBuilder().signature(mixedCase(signature)).headerTail("junk!!!").slide("DOOR", door).build(),
         1, {{"DOOR", 104}}},
        {"signature_of_another_version",
         SlideLibraryBuilder().signature(signature.left(signature.size() - 3) + "2.0").slide("DOOR", door).build(),
         0, {}},
        {"header_cut_short", asWritten.left(SlideLibraryFormat::kHeaderSize - 1), 0, {}},
        {"header_alone", asWritten.left(SlideLibraryFormat::kHeaderSize), 0, {}},
        {"header_then_terminator", SlideLibraryBuilder().build(), 0, {}},
        {"name_filling_its_field_without_nul", SlideLibraryBuilder().slide(name32, door).build(), 1,
         {{name32.toStdString(), 104}}},
        {"equal_names_kept_in_file_order",
         SlideLibraryBuilder().slide("DOOR", door).slide("WALL", wall).slide("door", wall).build(), 1,
         {{"DOOR", 176}, {"WALL", 226}, {"door", 286}}},
        {"file_ends_after_the_entries", asWritten.left(SlideLibraryFormat::entryAt(2)), 1, {{"DOOR", 140}, {"WALL", 190}}},
        {"file_ends_inside_an_entry", asWritten.left(SlideLibraryFormat::entryAt(1) + 20), 1, {{"DOOR", 140}}},
        {"no_terminator_before_the_slides",
         SlideLibraryBuilder().slide("DOOR", door).slide("WALL", wall).withoutTerminator().build(), 1,
         {{"DOOR", 104}, {"WALL", 154}}},
        {"positions_kept_as_stored",
         SlideLibraryBuilder().slide("DOOR", door).slide("WALL", wall).position(0, 0xFFFFFFFFu).position(1, 7).build(),
         1, {{"DOOR", 0xFFFFFFFFu}, {"WALL", 7}}},
    };
}

class SlideLibDirectory : public ::testing::TestWithParam<DirectoryCase>
{
protected:
    QString writeLibrary(const QByteArray &bytes)
    {
        // Every call writes the same name in the fixture's directory, so a second call replaces
        // the first file's bytes.
        const QString path = m_dir.filePath(QStringLiteral("library.slb"));
        writeTestFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

// The walk starts at the caller's head itself, so the head holds the first entry and further nodes
// are reached through next until null. Every node must carry type 2.
std::vector<Node> chainOf(const ImageList &head)
{
    std::vector<Node> nodes;
    for (const ImageList *node = &head; node; node = node->next) {
        EXPECT_EQ(node->type, 2) << node->name;
        nodes.push_back({node->name, node->offset});
    }
    return nodes;
}

void expectSameChain(const std::vector<Node> &actual, const std::vector<Node> &expected)
{
    // Sizes are asserted first so the indexed loop never reads past either vector. SCOPED_TRACE
    // labels each mismatch with its index.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].offset, expected[i].offset);
    }
}

TEST_P(SlideLibDirectory, ChainHoldsTheEntriesInFileOrder)
{
    const DirectoryCase &row = GetParam();
    QFile file(writeLibrary(row.library));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ImageList head;
    // Filling the head with 0xA5 bytes makes any write by a failed read show in the byte
    // comparison below, including writes to next or to padding.
    std::memset(&head, 0xA5, sizeof head);
    const ImageList untouched = head;
    // The block count taken here must be reached again both after a refused read and after
    // DelEntryLibList.
    const int liveBefore = liveBlocks();

    ASSERT_EQ(GetSlideLibListHandle(&file, &head), row.result);
    if (row.result == 0) {
        EXPECT_EQ(std::memcmp(&head, &untouched, sizeof head), 0) << "a failed read changed the head";
        EXPECT_EQ(liveBlocks(), liveBefore);
        return;
    }
    expectSameChain(chainOf(head), row.chain);
    // DelEntryLibList releases the nodes behind the head and returns 1. The head belongs to the
    // caller, so the count falls back to its value before the read.
    EXPECT_EQ(DelEntryLibList(&head), 1);
    EXPECT_EQ(liveBlocks(), liveBefore) << "nodes left behind";
}

TEST_P(SlideLibDirectory, ListingAgreesWithTheChain)
{
    const DirectoryCase &row = GetParam();
    // Only rows the chain reader accepts are compared here. For refused rows the listing reader's
    // outcome is not checked.
    if (row.result == 0)
        return;
    lv::LibraryListing listing;
    QString why;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(writeLibrary(row.library), lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    EXPECT_EQ(listing.kind, lv::LibraryKind::SlideLibrary);
    std::vector<Node> nodes;
    for (const lv::LibraryEntry &entry : listing.entries) {
        EXPECT_EQ(entry.type, lv::ImageType::Slide);
        // position is narrowed to 32 bits to compare with ImageList::offset. The 0xFFFFFFFF row
        // shows the value passing through both readers unchanged.
        nodes.push_back({entry.name.toStdString(), uint32_t(entry.position)});
    }
    expectSameChain(nodes, row.chain);
}

INSTANTIATE_TEST_SUITE_P(Rows, SlideLibDirectory, ::testing::ValuesIn(directoryCases()),
                         lvtest::RowName());

// Each refusal returns 0, and DelEntryLibList also returns 0 for a null head.
TEST(SlideLibDirectoryChain, RefusesNullArgumentsAndUnopenableFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.slb"));
    writeTestFile(path, SlideLibraryBuilder().slide("DOOR", slideBytes(45)).build());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ImageList head{};
    EXPECT_EQ(GetSlideLibListHandle(nullptr, &head), 0);
    EXPECT_EQ(GetSlideLibListHandle(&file, nullptr), 0);
    const std::wstring wide = path.toStdWString();
    EXPECT_EQ(GetSlideLibList(nullptr, &head), 0);
    EXPECT_EQ(GetSlideLibList(wide.c_str(), nullptr), 0);
    EXPECT_EQ(GetSlideLibList(dir.filePath(QStringLiteral("missing.slb")).toStdWString().c_str(), &head), 0);
    // The name is opened as given: no extension is added.
    EXPECT_EQ(GetSlideLibList(dir.filePath(QStringLiteral("plan")).toStdWString().c_str(), &head), 0);
    EXPECT_EQ(DelEntryLibList(nullptr), 0);
}

TEST(SlideLibDirectoryChain, OpensAWidePathOutsideAscii)
{
    QTemporaryDir dir;
    // The name mixes accented Latin and CJK characters, which the wide path must carry intact.
    // WALL's 185 is DOOR's 140 plus its 45 bytes.
    const QString path = dir.filePath(QStringLiteral("bibliothèque ünd 図面.slb"));
    writeTestFile(path, SlideLibraryBuilder().slide("DOOR", slideBytes(45)).slide("WALL", slideBytes(45)).build());
    ImageList head{};
    ASSERT_EQ(GetSlideLibList(path.toStdWString().c_str(), &head), 1);
    expectSameChain(chainOf(head), {{"DOOR", 140}, {"WALL", 185}});
    EXPECT_EQ(DelEntryLibList(&head), 1);
}

// A zeroed head has no next node, so releasing it returns 1 without freeing any block.
TEST(SlideLibDirectoryChain, ReleasingAHeadAloneFreesNothing)
{
    ImageList head{};
    const int liveBefore = liveBlocks();
    EXPECT_EQ(DelEntryLibList(&head), 1);
    EXPECT_EQ(liveBlocks(), liveBefore);
}

// Five slides mean the head plus four allocated nodes. Refusing allocation n, for n from 1 to 4,
// fails the read after n − 1 nodes are already linked.
TEST(SlideLibDirectoryChain, RunningOutOfMemoryReleasesTheNodesAlreadyLinked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.slb"));
    SlideLibraryBuilder library;
    for (const char *name : {"A", "B", "C", "D", "E"})
        library.slide(name, slideBytes(45));
    writeTestFile(path, library.build());
    // The head is the caller's; the four nodes behind it are allocated one by
    // one. Refuse each of those allocations in turn.
    for (int refused = 1; refused <= 4; ++refused) {
        SCOPED_TRACE(refused);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ImageList head{};
        const int liveBefore = liveBlocks();
        refuseAllocation(refused);
        EXPECT_EQ(GetSlideLibListHandle(&file, &head), 0);
        // The refusal is switched off with 0 before the count is compared and before the next
        // round allocates again.
        refuseAllocation(0);
        EXPECT_EQ(liveBlocks(), liveBefore) << "nodes linked before the failure were not released";
        // After a failure the head's next is left null, so the caller holds no link to a released
        // node.
        EXPECT_EQ(head.next, nullptr);
    }
}

// A listing row holds the library bytes and the size the listing must give each entry, in file
// order.
struct ListingCase {
    std::string name;
    QByteArray library;
    std::vector<qint64> sizes;
};

class SlideLibListing : public ::testing::TestWithParam<ListingCase>
{
};

std::vector<ListingCase> listingCases()
{
    const QByteArray a = slideBytes(45), b = slideBytes(55), c = slideBytes(70);
    // Sizes are differences of stored positions: A at 140 and B at 185 give A 45 bytes. The last
    // slide runs to the end of the file, so 9 trailing bytes make B 55 + 9 = 64. Moving B's
    // position to 30, before A's 140, gives A 30 − 140 = −110 and B the file size 240 minus 30,
    // i.e. 210. A negative size is not clamped.
    return {
        {"each_slide_runs_to_the_next", SlideLibraryBuilder().slide("A", a).slide("B", b).slide("C", c).build(),
         {45, 55, 70}},
        {"bytes_after_the_last_slide_are_its_own",
         SlideLibraryBuilder().slide("A", a).slide("B", b).trailing(QByteArray(9, '\x1a')).build(), {45, 64}},
        {"no_terminator", SlideLibraryBuilder().slide("A", a).slide("B", b).withoutTerminator().build(), {45, 55}},
        {"positions_going_backwards",
         SlideLibraryBuilder().slide("A", a).slide("B", b).position(1, 30).build(),
         {30 - SlideLibraryFormat::entryAt(3), SlideLibraryFormat::entryAt(3) + 100 - 30}},
    };
}

TEST_P(SlideLibListing, SizesFollowFromThePositions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.slb"));
    writeTestFile(path, GetParam().library);
    lv::LibraryListing listing;
    QString why;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), &why), &listing)) << why.toStdString();
    // fileSize is the whole file's byte count, the end that the last entry's size runs to.
    EXPECT_EQ(listing.fileSize, GetParam().library.size());
    std::vector<qint64> sizes;
    for (const lv::LibraryEntry &entry : listing.entries)
        sizes.push_back(entry.size);
    EXPECT_EQ(sizes, GetParam().sizes);
}

INSTANTIATE_TEST_SUITE_P(Rows, SlideLibListing, ::testing::ValuesIn(listingCases()),
                         lvtest::RowName());

// A lone slide has neither library's signature and gets the kind message. A missing file gets the
// open failure text with the system's reason appended.
TEST(SlideLibListingErrors, SayWhyAFileIsNoLibrary)
{
    QTemporaryDir dir;
    const QString slide = dir.filePath(QStringLiteral("door.slb"));
    writeTestFile(slide, slideBytes(45));
    lv::LibraryListing listing;
    QString why;
    EXPECT_FALSE(takeResult(lv::readLibraryListingFile(slide, lv::NameEncoding::automatic(), &why), &listing));
    EXPECT_EQ(why, QStringLiteral("it is neither a slide library nor an image library"));
    EXPECT_FALSE(takeResult(lv::readLibraryListingFile(dir.filePath(QStringLiteral("missing.slb")), lv::NameEncoding::automatic(), &why), &listing));
    EXPECT_EQ(why, QStringLiteral("it cannot be opened: No such file or directory"));
}

} // namespace
