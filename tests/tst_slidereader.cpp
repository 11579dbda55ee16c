// The slide reader: a slide's header and records into a SlideStruct, from a
// whole slide file or from a block inside a bigger file, the holders that own
// the record data, and the byte routines the record walk reads with.
#include "LvImagesCore.h"
#include "countingheap.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>

namespace {

using lvtest::operator<<;

// Record bytes that differ from their neighbours, so that a block read from
// the wrong place shows.
QByteArray recordPattern(int size)
{
    // Byte i is i·7 + 3 cut to a char, so neighbouring bytes differ by 7 and the pattern repeats
    // only every 256 bytes.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}

QByteArray slideOfSize(int size, bool bigEndian = false)
{
    // A header from SlideBuilder with 1000, 500 and the chosen byte order, followed by size −
    // kHeaderSize pattern bytes: a size of 100 gives 69 record bytes.
    const SlideBuilder builder(1000, 500, bigEndian);
    return builder.header() + recordPattern(size - SlideFormat::kHeaderSize);
}

QByteArray recordData(const SlideStruct &slide)
{
    return QByteArray(reinterpret_cast<const char *>(slide.data), slide.dataLength);
}

QByteArray storedHeader(const SlideStruct &slide)
{
    // Reads the first kHeaderSize bytes of the SlideStruct itself. These equal the file's header
    // only if the struct holds the stored header bytes first, unchanged.
    return QByteArray(reinterpret_cast<const char *>(&slide), SlideFormat::kHeaderSize);
}

bool isAllZero(const SlideStruct &slide)
{
    SlideStruct zero;
    // The zeroed struct is compared with memcmp, padding included, so every byte of slide must be
    // zero.
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&slide, &zero, sizeof zero) == 0;
}

class SlideReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Allocation counts below depend on the counting heap finding the runtime heap.
        ASSERT_TRUE(runtimeHeapFound()) << "the runtime heap was not found";
        // The counters are reset, so each test sees only its own allocations and releases.
        resetHeapRequests();
        refuseAllocation(0);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeTestFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------------------
// The byte-order test number

struct ByteOrderRow {
    const char *name;
    bool bigEndian;
    // The test number as the reader stores it, without any swapping.
    uint16_t testNumber;
};

class AcceptedByteOrder : public SlideReaderTest,
                          public ::testing::WithParamInterface<ByteOrderRow>
{
};

TEST_P(AcceptedByteOrder, KeepsHeaderExactlyAsStored)
{
    // A 120-byte slide: 31 header bytes and 89 record bytes.
    const QByteArray bytes = slideOfSize(120, GetParam().bigEndian);
    QFile file(writeFile(QStringLiteral("order.sld"), bytes));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    C_SLD holder;
    ASSERT_EQ(OpenSlideFileHandle(&file, &holder.slide), 1);
    EXPECT_EQ(holder.slide.testNumber, GetParam().testNumber);
    // Neither the high dots nor anything else is put into the reading
    // machine's order: that happens only while drawing.
    EXPECT_EQ(storedHeader(holder.slide), bytes.left(SlideFormat::kHeaderSize));
    // The record block holds exactly the bytes after the header.
    EXPECT_EQ(recordData(holder.slide), bytes.mid(SlideFormat::kHeaderSize));
    EXPECT_TRUE(holder.IsValid());
}

INSTANTIATE_TEST_SUITE_P(SlideReader, AcceptedByteOrder,
                         ::testing::Values(ByteOrderRow{"bytes_34_12", false, 0x1234},
                                           ByteOrderRow{"bytes_12_34_not_swapped", true, 0x3412}),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// Rejected slides: nothing is allocated, the holder stays empty, and the core
// says why.

struct RejectedRow {
    const char *name;
    QByteArray bytes;
    // The slide's total length set before reading; 0 means the whole file.
    int32_t dataLengthOnEntry;
    const char *reason;
};

class RejectedSlide : public SlideReaderTest, public ::testing::WithParamInterface<RejectedRow>
{
};

TEST_P(RejectedSlide, FailsBeforeAnyBlockIsObtained)
{
    const RejectedRow &row = GetParam();
    const QString path = writeFile(QStringLiteral("rejected.sld"), row.bytes);

    C_SLD holder;
    // The total length is set before the open, as it is for a slide block inside a bigger file.
    holder.slide.dataLength = row.dataLengthOnEntry;
    EXPECT_EQ(holder.OpenSLD(path), 0);
    EXPECT_EQ(holder.slide.data, nullptr);
    EXPECT_FALSE(holder.IsValid());

    SlideStruct slide;
    // The core reader gets the same input from a zeroed record, with the same total length.
    std::memset(&slide, 0, sizeof slide);
    slide.dataLength = row.dataLengthOnEntry;
    QString why;
    EXPECT_FALSE(lv::readSlideFile(path, &slide, &why));
    EXPECT_EQ(why, QString::fromUtf8(row.reason));
    EXPECT_EQ(slide.data, nullptr);

    // No allocation means every check runs before the record block is requested.
    EXPECT_EQ(heapRequests().allocations, 0) << "last request: " << heapRequests().lastRequest << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    SlideReader, RejectedSlide,
    ::testing::Values(
        RejectedRow{"empty_file", QByteArray(), 0,
                    "it is too short for a slide header (31 bytes)"},
        RejectedRow{"header_cut_at_30_bytes", SlideBuilder().header().left(30), 0,
                    "it is too short for a slide header (31 bytes)"},
        RejectedRow{"test_number_00_00", SlideBuilder().testNumberBytes(0x00, 0x00).build(), 0,
                    "it is not a slide: its test number is 0x0000, neither 0x1234 nor 0x3412"},
        RejectedRow{"test_number_34_34", SlideBuilder().testNumberBytes(0x34, 0x34).build(), 0,
                    "it is not a slide: its test number is 0x3434, neither 0x1234 nor 0x3412"},
        RejectedRow{"test_number_cd_ab", SlideBuilder().testNumberBytes(0xcd, 0xab).build(), 0,
                    "it is not a slide: its test number is 0xabcd, neither 0x1234 nor 0x3412"},
        RejectedRow{"total_length_below_header", slideOfSize(100), 20,
                    "its length of 20 bytes is shorter than a slide header"},
        RejectedRow{"data_shorter_than_total_length", slideOfSize(60), 100,
                    "it claims 69 bytes of records but only 29 remain"},
        RejectedRow{"claim_of_2GB_on_200_bytes", slideOfSize(200), INT32_MAX,
                    "it claims 2147483616 bytes of records but only 169 remain"}),
    lvtest::RowName());

TEST_F(SlideReaderTest, MissingFileLeavesRecordUntouched)
{
    SlideStruct slide;
    // 0xa5 in every other byte shows any field that the failed open writes to.
    std::memset(&slide, 0xa5, sizeof slide);
    slide.dataLength = 0;
    slide.data = nullptr;
    SlideStruct before;
    std::memcpy(&before, &slide, sizeof slide);

    const QString path = m_dir.filePath(QStringLiteral("absent.sld"));
    EXPECT_EQ(CLvImages::OpenSlideFile(path, &slide), 0);
    // The record is byte for byte as it was before the call.
    EXPECT_EQ(std::memcmp(&slide, &before, sizeof slide), 0);

    QString why;
    EXPECT_FALSE(lv::readSlideFile(path, &slide, &why));
    QFile absent(path);
    // The expected reason is built from Qt's own error text for the same failed open, so it holds
    // whatever the platform reports.
    ASSERT_FALSE(absent.open(QIODevice::ReadOnly));
    EXPECT_EQ(why, QStringLiteral("it cannot be opened: ") + absent.errorString());
}

// ---------------------------------------------------------------------------
// Lengths: the whole file, a block inside a bigger file, a header alone

struct WholeFileRow {
    const char *name;
    int fileSize;
    // The expected record length: the file size minus the 31-byte header.
    int32_t dataLength;
};

class WholeSlideFile : public SlideReaderTest, public ::testing::WithParamInterface<WholeFileRow>
{
};

TEST_P(WholeSlideFile, TakesEveryByteAfterTheHeader)
{
    const QByteArray bytes = slideOfSize(GetParam().fileSize);
    const QString path = writeFile(QStringLiteral("whole.sld"), bytes);

    C_SLD holder;
    ASSERT_EQ(holder.OpenSLD(path), 1);
    EXPECT_EQ(holder.slide.dataLength, GetParam().dataLength);
    EXPECT_EQ(recordData(holder.slide), bytes.mid(SlideFormat::kHeaderSize));
    // Even a slide that is only a header gets its own (empty) block.
    EXPECT_TRUE(holder.IsValid());
    // Exactly one allocation, of dataLength bytes: 0 for a slide that is only a header.
    EXPECT_EQ(heapRequests().allocations, 1);
    EXPECT_EQ(heapRequests().lastRequest, size_t(GetParam().dataLength));

    SlideStruct slide;
    std::memset(&slide, 0, sizeof slide);
    // The static entry reads the same bytes. No holder owns its block, so DestroySlideData
    // releases it.
    ASSERT_EQ(CLvImages::OpenSlideFile(path, &slide), 1);
    EXPECT_EQ(recordData(slide), bytes.mid(SlideFormat::kHeaderSize));
    CLvImages::DestroySlideData(&slide);
}

INSTANTIATE_TEST_SUITE_P(SlideReader, WholeSlideFile,
                         ::testing::Values(WholeFileRow{"file_of_500_bytes", 500, 469},
                                           WholeFileRow{"header_only", 31, 0}),
                         lvtest::RowName());

TEST_F(SlideReaderTest, BlockInsideBiggerFileReadsOnlyItsTotalLength)
{
    // 13 bytes before the slide and 50 after it, so that reading from the wrong place or too far
    // shows.
    const QByteArray before(13, '\xee');
    const QByteArray slide = slideOfSize(100);
    const QByteArray after(50, '\xdd');
    QFile file(writeFile(QStringLiteral("library.bin"), before + slide + after));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(before.size()));

    C_SLD holder;
    // 100 is the slide's total length inside the file, header included.
    holder.slide.dataLength = 100;
    ASSERT_EQ(holder.OpenSLD(&file), 1);
    // 100 − 31 = 69 record bytes.
    EXPECT_EQ(holder.slide.dataLength, 69);
    EXPECT_EQ(recordData(holder.slide), slide.mid(SlideFormat::kHeaderSize));
    EXPECT_EQ(storedHeader(holder.slide), slide.left(SlideFormat::kHeaderSize));
    // Reading stops at 13 + 100 = 113, leaving the 50 trailing bytes unread.
    EXPECT_EQ(file.pos(), before.size() + 100);
}

// ---------------------------------------------------------------------------
// Failures after the block was obtained release it and clear the record.

TEST_F(SlideReaderTest, RefusedBlockFailsWithEmptyHolder)
{
    QFile file(writeFile(QStringLiteral("refused.sld"), slideOfSize(100)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The heap refuses the record block. The request of 69 bytes is still recorded below.
    refuseAllocationsFrom(1);

    C_SLD holder;
    EXPECT_EQ(OpenSlideFileHandle(&file, &holder.slide), 0);
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(heapRequests().lastRequest, 69u);

    // The first read moved the file position, so it is sent back to the start.
    ASSERT_TRUE(file.seek(0));
    SlideStruct slide;
    std::memset(&slide, 0, sizeof slide);
    QString why;
    // A total of 0 makes the reader take the rest of the device as the slide.
    EXPECT_FALSE(lv::readSlide(file, 0, &slide, &why));
    EXPECT_EQ(why, QStringLiteral("there is no memory for its 69 bytes of records"));
    EXPECT_EQ(slide.data, nullptr);
}

// Claims all its bytes but delivers only the first `limit` of them, as a file
// cut short under the reader would.
class CutShortDevice : public QBuffer
{
public:
    CutShortDevice(const QByteArray &bytes, qint64 limit)
        : m_limit(limit)
    {
        setData(bytes);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Never more than what lies before m_limit. Past it, the count is 0, which reads as the
        // end of the data.
        return QBuffer::readData(data, qMin(maxSize, qMax<qint64>(0, m_limit - pos())));
    }

private:
    qint64 m_limit;
};

struct CutShortRow {
    const char *name;
    qint64 limit;
    const char *reason;
};

class CutShortRead : public SlideReaderTest, public ::testing::WithParamInterface<CutShortRow>
{
};

TEST_P(CutShortRead, ReleasesBlockAndClearsRecord)
{
    CutShortDevice device(slideOfSize(100), GetParam().limit);
    // Unbuffered keeps QIODevice from reading ahead into its own buffer, so every read goes
    // through readData and its limit.
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));

    {
        C_SLD holder;
        holder.slide.dataLength = 100;
        QString why;
        // dataLength 100 is passed as the slide's total length.
        EXPECT_FALSE(lv::readSlide(device, holder.slide.dataLength, &holder.slide, &why));
        EXPECT_EQ(why, QString::fromUtf8(GetParam().reason));
        // One block was obtained and released once; the whole record, pointer and length included,
        // is zeroed.
        EXPECT_EQ(heapRequests().allocations, 1);
        EXPECT_EQ(heapRequests().releases, 1);
        EXPECT_TRUE(isAllZero(holder.slide));
        EXPECT_FALSE(holder.IsValid());
    }
    // After the holder's destructor has run, the count is still one.
    EXPECT_EQ(heapRequests().releases, 1) << "the holder released a block it no longer owned";
}

INSTANTIATE_TEST_SUITE_P(
    SlideReader, CutShortRead,
    ::testing::Values(CutShortRow{"records_cut_after_19_bytes", 50, "its records end after 19 of 69 bytes"},
                      CutShortRow{"records_missing", 31, "its records end after 0 of 69 bytes"}),
    lvtest::RowName());

// ---------------------------------------------------------------------------
// Releasing records

TEST_F(SlideReaderTest, DestroySlideDataClearsAndReleasesOnce)
{
    const QString path = writeFile(QStringLiteral("destroy.sld"), slideOfSize(80));
    SlideStruct slide;
    std::memset(&slide, 0, sizeof slide);
    ASSERT_EQ(CLvImages::OpenSlideFile(path, &slide), 1);

    // Returns 0, zeroes the whole record and releases its block.
    EXPECT_EQ(CLvImages::DestroySlideData(&slide), 0);
    EXPECT_TRUE(isAllZero(slide));
    EXPECT_EQ(heapRequests().releases, 1);

    // A second call on the zeroed record releases nothing more.
    EXPECT_EQ(CLvImages::DestroySlideData(&slide), 0);
    EXPECT_TRUE(isAllZero(slide));
    EXPECT_EQ(heapRequests().releases, 1);
}

TEST_F(SlideReaderTest, HolderStartsEmptyAndReleasesItsBlock)
{
    const QString path = writeFile(QStringLiteral("holder.sld"), slideOfSize(80));
    {
        C_SLD holder;
        // A new holder's record is all zero and counts as not valid.
        EXPECT_TRUE(isAllZero(holder.slide));
        EXPECT_FALSE(holder.IsValid());
        ASSERT_EQ(holder.OpenSLD(path), 1);
        EXPECT_EQ(heapRequests().releases, 0);
    }
    // Leaving the scope released the block the holder owned.
    EXPECT_EQ(heapRequests().releases, 1);
}

// ---------------------------------------------------------------------------
// Byte routines

TEST(ByteRoutines, MemreadCopiesAndAdvances)
{
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    // memread takes a non-const cursor; it only reads through it here.
    void *cursor = const_cast<unsigned char *>(bytes);
    unsigned char copy[3] = {0, 0, 0};

    // Returns the count copied and moves the cursor past the copied bytes.
    EXPECT_EQ(memread(&cursor, copy, 3), 3);
    EXPECT_EQ(std::memcmp(copy, bytes, 3), 0);
    EXPECT_EQ(cursor, bytes + 3);
}

TEST(ByteRoutines, MemreadRefusesWithoutMoving)
{
    unsigned char bytes[] = {9, 9};
    unsigned char copy = 0;
    struct Case {
        const char *name;
        bool nullCursor;
        bool nullDestination;
        int count;
    };
    const Case cases[] = {
        {"count 0", false, false, 0},
        {"negative count", false, false, -1},
        {"null destination", false, true, 1},
        {"null cursor", true, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        void *cursor = bytes;
        // Each case returns 0 and leaves both the cursor and the destination untouched.
        EXPECT_EQ(memread(c.nullCursor ? nullptr : &cursor, c.nullDestination ? nullptr : &copy,
                          c.count),
                  0);
        EXPECT_EQ(cursor, static_cast<void *>(bytes));
        EXPECT_EQ(copy, 0);
    }
}

TEST(ByteRoutines, FixcharReadsEveryByteAsSigned)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // Bytes 0x80 to 0xff come out as −128 to −1: for example 0xfb gives −5.
        EXPECT_EQ(fixchar(static_cast<unsigned char>(byte)), byte < 0x80 ? byte : byte - 256);
    }
}

TEST(ByteRoutines, FetchoffsetReadsSignedBytes)
{
    const unsigned char bytes[] = {0x05, 0xfb, 0x80};
    void *cursor = const_cast<unsigned char *>(bytes);
    // Each call reads one signed byte and moves the cursor by one: 0x05 gives 5, 0xfb −5, 0x80
    // −128.
    EXPECT_EQ(fetchoffset(&cursor), 5);
    EXPECT_EQ(fetchoffset(&cursor), -5);
    EXPECT_EQ(fetchoffset(&cursor), -128);
    EXPECT_EQ(cursor, bytes + 3);

    void *nowhere = nullptr;
    // A null cursor gives 0.
    EXPECT_EQ(fetchoffset(&nowhere), 0);
}

TEST(ByteRoutines, SwapWordBytesOnlyWithFlag)
{
    unsigned short value = 0x1234;
    // Flag 0 leaves the word as it is. Any nonzero flag swaps its bytes, −1 included, which here
    // swaps them back.
    SwapWordBytes(&value, 0);
    EXPECT_EQ(value, 0x1234);
    SwapWordBytes(&value, 1);
    EXPECT_EQ(value, 0x3412);
    SwapWordBytes(&value, -1);
    EXPECT_EQ(value, 0x1234);
}

TEST(ByteRoutines, SwapDWordBytesNeverReorders)
{
    for (int flag : {0, 1}) {
        unsigned int value = 0x12345678;
        // Neither flag changes the value.
        SwapDWordBytes(&value, flag);
        EXPECT_EQ(value, 0x12345678u) << "flag " << flag;
    }
}

struct TwoBytesRow {
    const char *name;
    // The count of bytes left before the call.
    int remaining;
    int swap;
    unsigned short value;
    // The count of bytes left after the call.
    int remainingAfter;
    // How many bytes the cursor is expected to move.
    int advance;
};

class SwapReadTwoBytesTest : public ::testing::TestWithParam<TwoBytesRow>
{
};

TEST_P(SwapReadTwoBytesTest, CountsDownAndReadsOnlyWhatRemains)
{
    const TwoBytesRow &row = GetParam();
    // The third byte, 0xff, would show in the value if the read took more than two bytes.
    const unsigned char bytes[] = {0x34, 0x12, 0xff};
    void *cursor = const_cast<unsigned char *>(bytes);
    int remaining = row.remaining;

    // remaining drops by 2 even when fewer than two bytes are left (1 becomes −1, 0 becomes −2).
    // In that case the value is 0 and the cursor does not move.
    EXPECT_EQ(SwapReadTwoBytes(&cursor, row.swap, &remaining), row.value);
    EXPECT_EQ(remaining, row.remainingAfter);
    EXPECT_EQ(cursor, bytes + row.advance);
}

INSTANTIATE_TEST_SUITE_P(ByteRoutines, SwapReadTwoBytesTest,
                         ::testing::Values(TwoBytesRow{"one_left_reads_nothing", 1, 0, 0, -1, 0},
                                           TwoBytesRow{"none_left_reads_nothing", 0, 1, 0, -2, 0},
                                           TwoBytesRow{"two_left_as_stored", 2, 0, 0x1234, 0, 2},
                                           TwoBytesRow{"two_left_swapped", 2, 1, 0x3412, 0, 2},
                                           TwoBytesRow{"more_left", 10, 0, 0x1234, 8, 2}),
                         lvtest::RowName());

} // namespace
