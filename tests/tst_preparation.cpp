// Preparing a slide list: which listed files become directory nodes, under
// what names, at what offsets in the data area, and the one report it makes.
#include "LvImagesCore.h"
#include "countingheap.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using lvtest::operator<<;

// Names are the upper-case 8-bit form in the locale's encoding; tests that
// look at bytes outside ASCII choose the encoding.
class LocaleCodec
{
public:
    // Saves the locale codec in force before installing the named one, so the destructor can
    // restore it when the test's scope ends and a changed encoding does not leak into later tests.
    explicit LocaleCodec(const char *name) : m_saved(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~LocaleCodec() { QTextCodec::setCodecForLocale(m_saved); }

private:
    QTextCodec *m_saved;
};

class PreparationTest : public ::testing::Test
{
protected:
    // Every test starts with no reports and with the same allocation setting, refuseAllocation(0),
    // which is also the setting each test returns to after refuseAllocationsFrom.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        reports.clear();
        reportAnswer = 7; // never looked at
        refuseAllocation(0);
        // Former contents of the head do not matter: it is cleared when filled.
        std::memset(&m_head, 0x5a, sizeof m_head);
        // The fill would also set next, so it is cleared afterwards to keep the chain empty;
        // nodes() follows next from the head, and TearDown hands the head to DelEntryLibList.
        m_head.next = nullptr;
    }
    // The allocation setting is reset before the chain is freed, so freeing runs under the normal
    // setting even when a test left allocations refused.
    void TearDown() override
    {
        refuseAllocation(0);
        DelEntryLibList(&m_head);
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Parent directories are made first so nested paths such as "one/door.sld" work; the file
    // holds size bytes, and that size is what the preparation adds into the following node's
    // offset.
    QString file(const QString &relative, int size) const
    {
        const QString where = path(relative);
        QDir().mkpath(QFileInfo(where).absolutePath());
        writeTestFile(where, QByteArray(size, 'x'));
        return where;
    }

    // A directory exists but cannot be opened as a file.
    QString unopenable(const QString &relative) const
    {
        const QString where = path(relative);
        QDir().mkpath(where);
        return where;
    }

    bool prepare(const QStringList &files) { return PrepareSlidesImageList(files, m_head, m_count, recordReport); }

    // The head itself is the first element, so a prepared list of n files that ends normally gives
    // n + 1 entries, the last being the terminator.
    std::vector<const ImageList *> nodes() const
    {
        std::vector<const ImageList *> chain;
        for (const ImageList *node = &m_head; node; node = node->next)
            chain.push_back(node);
        return chain;
    }

    static void expectNode(const ImageList *node, const char *name, uint32_t offset)
    {
        EXPECT_STREQ(node->name, name);
        EXPECT_EQ(node->type, 2);
        EXPECT_EQ(node->offset, offset);
    }

    // The comparison is byte by byte against a value-initialised node, so padding and the name
    // must be zero as well.
    static void expectTerminator(const ImageList *node)
    {
        const ImageList zero = {};
        EXPECT_EQ(std::memcmp(node, &zero, sizeof zero), 0) << "the terminating node is all zero";
    }

    QTemporaryDir m_dir;
    ImageList m_head;
    int m_count = 0;
};

// Offsets are running sums of the earlier files' sizes: DOOR at 0, WALL at 10, ROOF at 10 + 20 =
// 30.
TEST_F(PreparationTest, NamesAndOffsetsFollowTheFilesInListOrder)
{
    m_count = 5; // raised, never set
    ASSERT_TRUE(prepare({file(QStringLiteral("door.sld"), 10), file(QStringLiteral("wall.sld"), 20),
                         file(QStringLiteral("roof.sld"), 5)}));
    const auto chain = nodes();
    ASSERT_EQ(chain.size(), 4u);
    expectNode(chain[0], "DOOR", 0);
    expectNode(chain[1], "WALL", 10);
    expectNode(chain[2], "ROOF", 30);
    expectTerminator(chain[3]);
    // The count is added to, not assigned: 5 plus four nodes, the three files and the terminator,
    // gives 9.
    EXPECT_EQ(m_count, 9);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PreparationTest, AFileThatCannotBeOpenedLeavesNoTrace)
{
    // The directory at wall.sld adds neither a node nor a size, so ROOF follows DOOR at offset 10
    // rather than 30.
    ASSERT_TRUE(prepare({file(QStringLiteral("door.sld"), 10), unopenable(QStringLiteral("wall.sld")),
                         file(QStringLiteral("roof.sld"), 5)}));
    const auto chain = nodes();
    ASSERT_EQ(chain.size(), 3u);
    expectNode(chain[0], "DOOR", 0);
    expectNode(chain[1], "ROOF", 10);
    expectTerminator(chain[2]);
    // Two file nodes plus the terminator, counted from 0.
    EXPECT_EQ(m_count, 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PreparationTest, AMissingFileIsReportedAndEndsPreparationThere)
{
    // roof.sld exists but is never reached: preparation stops at the first missing file and
    // returns false.
    ASSERT_FALSE(prepare({file(QStringLiteral("door.sld"), 10), file(QStringLiteral("wall.sld"), 20),
                          path(QStringLiteral("sub/gone.sld")), file(QStringLiteral("roof.sld"), 5)}));
    const auto chain = nodes();
    ASSERT_EQ(chain.size(), 2u) << "no terminating node follows";
    expectNode(chain[0], "DOOR", 0);
    expectNode(chain[1], "WALL", 10);
    EXPECT_EQ(m_count, 2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 0);
    // The message names only the file's base name, not the sub directory it was looked for in.
    EXPECT_EQ(reports[0].message,
              QStringLiteral("\nCannot open file gone.sld. \nAn error occured. Slide library file creation failed."));
    EXPECT_TRUE(reports[0].nullContext);
}

TEST_F(PreparationTest, AMissingFileWithoutCallbackOnlyFails)
{
    int count = 0;
    // With no callback there is nowhere to report, yet the call still returns false and adds
    // nothing to the count.
    EXPECT_FALSE(PrepareSlidesImageList({path(QStringLiteral("gone.sld"))}, m_head, count, nullptr));
    EXPECT_EQ(count, 0);
}

TEST_F(PreparationTest, NoFileThatOpensGivesNoChain)
{
    // A list in which no file opens fails without any report, unlike a missing file, and leaves
    // the head unlinked.
    EXPECT_FALSE(prepare({unopenable(QStringLiteral("a.sld")), unopenable(QStringLiteral("b.sld"))}));
    EXPECT_EQ(m_count, 0);
    EXPECT_EQ(m_head.next, nullptr);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PreparationTest, EqualBaseNamesInTwoDirectoriesGiveTwoEntries)
{
    // Base names are compared after upper-casing only in the sense that both become DOOR; the
    // second is not merged or renamed, and its offset is the first file's 4 bytes.
    ASSERT_TRUE(prepare({file(QStringLiteral("one/door.sld"), 4), file(QStringLiteral("two/DOOR.sld"), 6)}));
    const auto chain = nodes();
    ASSERT_EQ(chain.size(), 3u);
    expectNode(chain[0], "DOOR", 0);
    expectNode(chain[1], "DOOR", 4);
}

// A node's offset holds 32 bits, as the directory stores them; the build's
// own pass keeps the sizes whole, and so refuses a library past 4 GiB rather
// than write one whose positions wrap.
TEST_F(PreparationTest, SizesPastFourGiBAreKeptWhole)
{
    // resize sets the file's length to 2^32 + 50 bytes without the test writing any contents.
    const QString huge = path(QStringLiteral("huge.sld"));
    QFile sparse(huge);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize((qint64(1) << 32) + 50));
    sparse.close();
    QString why;
    ASSERT_FALSE(lv::buildSlideLibrary({huge, file(QStringLiteral("next.sld"), 3)}, path(QStringLiteral("big.slb")),
                                       lv::ProgressSink(), &why));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("would be larger than 4 GiB.*cannot address (\\d+) bytes")).match(why);
    ASSERT_TRUE(size.hasMatch()) << why.toStdString();
    // The reported byte count must cover both files, at least 4294967296 + 50 + 3 = 4294967349, so
    // it cannot be a value that wrapped at 32 bits.
    EXPECT_GE(size.captured(1).toLongLong(), (qint64(1) << 32) + 50 + 3);
    // A refused build leaves no library file behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("big.slb"))));
}

// Refusing the first node after the head, then the terminating node.
TEST_F(PreparationTest, ANodeThatCannotBeObtainedEndsPreparationSilently)
{
    // With granted 0 the first allocation, the node for b.sld, is refused; with granted 1 the node
    // for b.sld is obtained and the terminator is refused.
    for (int granted : {0, 1}) {
        SCOPED_TRACE(granted);
        // Each round frees the previous round's chain and starts again from an empty head and a
        // zero count.
        DelEntryLibList(&m_head);
        m_head.next = nullptr;
        m_count = 0;
        refuseAllocationsFrom(granted + 1);
        EXPECT_FALSE(prepare({file(QStringLiteral("a.sld"), 1), file(QStringLiteral("b.sld"), 2)}));
        // The setting is restored before the checks, so nodes() and later rounds are not affected
        // by the refusal.
        refuseAllocation(0);
        // The head and every node obtained before the refusal are counted, so the count and the
        // chain length are both 1 + granted.
        EXPECT_EQ(m_count, 1 + granted);
        EXPECT_EQ(nodes().size(), size_t(1 + granted));
        EXPECT_TRUE(reports.empty());
    }
}

struct NameRow {
    const char *label;
    QString relativePath;
    // The expected bytes are UTF-8 because the test installs UTF-8 as the locale encoding before
    // preparing.
    QByteArray storedName; // UTF-8
};

class PreparationNameTest : public PreparationTest, public ::testing::WithParamInterface<NameRow>
{
};

TEST_P(PreparationNameTest, StoresTheUpperCaseCompleteBaseName)
{
    // Under UTF-8, names outside ASCII are stored as multi-byte sequences, which the rows below
    // spell out.
    const LocaleCodec utf8("UTF-8");
    ASSERT_TRUE(prepare({file(GetParam().relativePath, 1)}));
    EXPECT_EQ(QByteArray(m_head.name), GetParam().storedName);
}

// 125 times U+0250, whose upper case U+2C6F takes three bytes instead of two:
// a file name the file system holds whose upper-case form does not fit the
// node's 255 bytes.
const QString kGrowingName = QString(125, QChar(0x0250));
// 125 × 2 = 250 bytes plus ".sld" fits a file system's name limit, but the upper-case form would
// take 125 × 3 = 375 bytes; 85 letters, 255 bytes, is the most that fits, since 86 would take 258.
const QByteArray kGrowingNameCut = QString(85, QChar(0x2c6f)).toUtf8();

// Only the last dot starts the extension, so "x.y.sld" keeps "X.Y"; a name that is only an
// extension stores an empty name, and a name without a dot is stored whole.
INSTANTIATE_TEST_SUITE_P(
    Names, PreparationNameTest,
    ::testing::Values(NameRow{"last_dot_only", QStringLiteral("dir/x.y.sld"), "X.Y"},
                      NameRow{"extension_in_capitals", QStringLiteral("slide.SLD"), "SLIDE"},
                      NameRow{"no_dot", QStringLiteral("plan"), "PLAN"},
                      NameRow{"only_an_extension", QStringLiteral(".sld"), ""},
                      NameRow{"letters_outside_ascii", QStringLiteral("d\u00e9j\u00e0.sld"),
                              QStringLiteral("D\u00c9J\u00c0").toUtf8()},
                      NameRow{"upper_case_longer_than_the_node", kGrowingName + QStringLiteral(".sld"),
                              kGrowingNameCut}),
    lvtest::RowName());

struct FitRow {
    const char *label;
    const char *codec;
    QString name;
    int maxBytes;
    QByteArray expected; // in that codec
};

class NameFittingTest : public ::testing::TestWithParam<FitRow>
{
};

// The result is never longer than maxBytes, and a character whose bytes would cross that limit is
// dropped whole rather than cut.
TEST_P(NameFittingTest, CutsBetweenCharacters)
{
    const LocaleCodec codec(GetParam().codec);
    const QByteArray fitted = lv::eightBitNameFitting(GetParam().name, GetParam().maxBytes);
    EXPECT_EQ(fitted, GetParam().expected);
    EXPECT_LE(fitted.size(), GetParam().maxBytes);
}

const QString kEAcute(QChar(0x00c9));
const QString kSmile = QString::fromUcs4(U"\U0001F600");

// Worked cuts: "A" plus 16 É is 1 + 32 = 33 UTF-8 bytes, so the last É goes and 31 bytes remain;
// "AB" plus two four-byte emoji is 10 bytes against 9, leaving 6; one emoji against 3 leaves
// nothing; in ISO-8859-1 each É is one byte, so exactly 32 bytes remain.
INSTANTIATE_TEST_SUITE_P(
    Names, NameFittingTest,
    ::testing::Values(
        FitRow{"fits_whole", "UTF-8", QStringLiteral("DOOR"), 32, "DOOR"},
        FitRow{"exactly_full", "UTF-8", QString(32, QLatin1Char('A')), 32, QByteArray(32, 'A')},
        FitRow{"ascii_cut", "UTF-8", QString(40, QLatin1Char('A')), 32, QByteArray(32, 'A')},
        FitRow{"two_byte_letter_across_the_end", "UTF-8", QStringLiteral("A") + kEAcute.repeated(16), 32,
               (QStringLiteral("A") + kEAcute.repeated(15)).toUtf8()},
        FitRow{"surrogate_pair_across_the_end", "UTF-8", QStringLiteral("AB") + kSmile + kSmile, 9,
               (QStringLiteral("AB") + kSmile).toUtf8()},
        FitRow{"first_letter_too_wide", "UTF-8", kSmile, 3, QByteArray()},
        FitRow{"one_byte_encoding", "ISO-8859-1", QStringLiteral("A") + kEAcute.repeated(40), 32,
               QByteArray("A") + QByteArray(31, char(0xc9))}),
    lvtest::RowName());

} // namespace
