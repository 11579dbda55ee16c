// Fetching a named slide from either kind of library through the host's five
// retrieval entry points and through the core: which entry is found, what
// lands in the records, which file is opened, and who owns the block after.
#include "LvImagesCore.h"
#include "countingheap.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using lvtest::operator<<;

// The three slides have different bytes: kWall adds a colour and a second vector, and kWindow is
// built with SlideBuilder's third argument set and a fill. A fetch that returns the wrong entry
// therefore fails the byte comparison instead of passing by chance.
const QByteArray kDoor = SlideBuilder(400, 300).vector(0, 0, 399, 299).end().build();
const QByteArray kWall = SlideBuilder(400, 300).colour(1).vector(10, 10, 20, 20).vector(5, 5, 6, 6).end().build();
const QByteArray kWindow = SlideBuilder(100, 100, true).colour(4).fill(1, 1).end().build();

// Takes the first kHeaderSize bytes of the struct's own memory. This equals the file's header only
// if SlideStruct begins with the header fields in the file's layout, which is what these
// comparisons rely on.
QByteArray headerOf(const SlideStruct &slide)
{
    return QByteArray(reinterpret_cast<const char *>(&slide), SlideFormat::kHeaderSize);
}

using Files = std::vector<std::pair<QString, QByteArray>>;

// One parameter row: the files to write into a fresh directory, the library name relative to that
// directory, the slide name as typed, and the expected bytes.
struct FetchCase {
    std::string name;
    // Pairs of file name and content. A row may write several files, so that it can show which of
    // two candidate names the fetch opens.
    Files files;
    QString library;
    QString slide;
    QByteArray expected; // the whole slide as it should come back; empty: not found
};

// Builds every row. plan holds DOOR then WALL. images puts PHOTO and NOTE, which carry other types
// and bytes that are no slide, before the two slides, so an image-library lookup must pass over
// them by type and not only by name.
std::vector<FetchCase> fetchCases()
{
    const QByteArray plan = SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).build();
    const QByteArray images = ImageLibraryBuilder()
                                  .entry("PHOTO", 0, QByteArray(333, 'p'))
                                  .entry("NOTE", 1, QByteArray(77, 'm'))
                                  .entry("DOOR", 2, kDoor)
                                  .entry("WINDOW", 2, kWindow)
                                  .build();
    // Several rows name "plan.slb" but write a different file under it. For example,
    // "default_extension_added_after_another" writes only "plan.slb.slb", so asking for "plan.slb"
    // succeeds only if the extension is appended even to a name that already has it.
    const QString slb = QStringLiteral("plan.slb");
    return {
        {"slide_library_name_in_any_case", {{slb, plan}}, slb, QStringLiteral("wAlL"), kWall},
        {"slide_library_first_of_equal_names",
         {{slb, SlideLibraryBuilder().slide("DOOR", kDoor).slide("door", kWall).build()}}, slb,
         QStringLiteral("Door"), kDoor},
        {"slide_library_last_slide_keeps_the_bytes_after_it",
         {{slb, SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).trailing("\x1a\x1a").build()}},
         slb, QStringLiteral("WALL"), kWall + "\x1a\x1a"},
        {"slide_library_without_terminator",
         {{slb, SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).withoutTerminator().build()}}, slb,
         QStringLiteral("WALL"), kWall},
        {"slide_library_name_not_held", {{slb, plan}}, slb, QStringLiteral("ROOF"), {}},
        {"image_library_after_entries_of_other_types", {{QStringLiteral("pics.ilb"), images}},
         QStringLiteral("pics.ilb"), QStringLiteral("window"), kWindow},
        {"image_library_first_of_equal_names",
         {{QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("door", 2, kWall).build()}},
         QStringLiteral("pics.ilb"), QStringLiteral("DOOR"), kDoor},
        {"image_library_entry_that_is_no_slide", {{QStringLiteral("pics.ilb"), images}},
         QStringLiteral("pics.ilb"), QStringLiteral("PHOTO"), {}},
        {"neither_kind_of_file", {{QStringLiteral("notes.slb"), QByteArray(400, 'n')}},
         QStringLiteral("notes.slb"), QStringLiteral("DOOR"), {}},
        {"default_extension_added", {{slb, plan}}, QStringLiteral("plan"), QStringLiteral("DOOR"), kDoor},
        {"default_extension_added_after_another",
         {{QStringLiteral("plan.slb.slb"), plan}}, slb, QStringLiteral("DOOR"), kDoor},
        {"name_that_opens_is_used_unchanged",
         {{QStringLiteral("plan"), SlideLibraryBuilder().slide("DOOR", kWindow).build()}, {slb, plan}},
         QStringLiteral("plan"), QStringLiteral("DOOR"), kWindow},
        {"any_extension_that_opens", {{QStringLiteral("plan.lib"), images}}, QStringLiteral("plan.lib"),
         QStringLiteral("DOOR"), kDoor},
        {"neither_name_opens", {{QStringLiteral("other.slb"), plan}}, QStringLiteral("plan"),
         QStringLiteral("DOOR"), {}},
    };
}

// Each row gets its own QTemporaryDir, so the files of one row never affect another, and the
// directory goes away with the fixture.
class Retrieval : public ::testing::TestWithParam<FetchCase>
{
protected:
    // Writes every file of the row before the test body runs, so each of the three tests below
    // reads the same directory.
    void SetUp() override
    {
        for (const auto &file : GetParam().files)
            writeTestFile(m_dir.filePath(file.first), file.second);
    }

    // Joins the row's library name to the directory unchanged. Rows that give "plan" without an
    // extension therefore reach the fetch exactly as typed.
    QString library() const { return m_dir.filePath(GetParam().library); }

    QTemporaryDir m_dir;
};

// LVLB_GetSLD returns 1 when the slide is found and 0 otherwise. On success the header comes from
// the struct and the rest from recordsOf, and together they must make up the whole expected slide.
// For WALL with trailing bytes, the records must end with the two bytes written after it.
TEST_P(Retrieval, IntoAHolder)
{
    const FetchCase &row = GetParam();
    C_SLD sld;
    ASSERT_EQ(CLvImages::LVLB_GetSLD(sld, library(), row.slide), row.expected.isEmpty() ? 0 : 1);
    if (row.expected.isEmpty())
        return;
    EXPECT_EQ(headerOf(sld.slide), row.expected.left(SlideFormat::kHeaderSize));
    EXPECT_EQ(recordsOf(sld.slide), row.expected.mid(SlideFormat::kHeaderSize));
}

// Fills the target with a non-zero pattern, so a failed call must visibly zero every byte.
// Counting live blocks checks ownership: success leaves exactly one more block, which now belongs
// to the target and which DestroySlideData (returning 0) gives back. A failure must leave the
// count unchanged.
TEST_P(Retrieval, IntoTheCallersRecord)
{
    const FetchCase &row = GetParam();
    SlideStruct target;
    std::memset(&target, 0x5A, sizeof target);
    const int liveBefore = liveBlocks();
    const int result = CLvImages::LVLB_GetSLDandStruct(&target, library(), row.slide);
    if (row.expected.isEmpty()) {
        EXPECT_EQ(result, 0);
        const SlideStruct zero{};
        EXPECT_EQ(std::memcmp(&target, &zero, sizeof target), 0) << "target not cleared";
        EXPECT_EQ(liveBlocks(), liveBefore) << "a failed read kept a block";
        return;
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(headerOf(target), row.expected.left(SlideFormat::kHeaderSize));
    EXPECT_EQ(recordsOf(target), row.expected.mid(SlideFormat::kHeaderSize));
    EXPECT_EQ(liveBlocks(), liveBefore + 1) << "the caller's record should hold the one block";
    EXPECT_EQ(CLvImages::DestroySlideData(&target), 0);
    EXPECT_EQ(liveBlocks(), liveBefore);
}

// fetchLibrarySlide returns a bool, so it is compared with whether bytes are expected. The reason
// string is streamed on failure to show why it disagreed. A refusal must fill why and leave data
// null. Only the records are compared here, not the header.
TEST_P(Retrieval, ThroughTheCore)
{
    const FetchCase &row = GetParam();
    // The core opens the name it is given; the default extension is the host's.
    if (row.name.rfind("default_extension", 0) == 0 || row.name == "neither_name_opens")
        return;
    C_SLD sld;
    QString why;
    ASSERT_EQ(lv::fetchLibrarySlide(library(), row.slide, lv::NameEncoding::automatic(), &sld.slide, &why), !row.expected.isEmpty())
        << why.toStdString();
    if (row.expected.isEmpty()) {
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(sld.slide.data, nullptr);
        return;
    }
    EXPECT_EQ(recordsOf(sld.slide), row.expected.mid(SlideFormat::kHeaderSize));
}

// ValuesIn makes one instance of each test per row. lvtest::RowName names the instances from the
// rows.
INSTANTIATE_TEST_SUITE_P(Rows, Retrieval, ::testing::ValuesIn(fetchCases()),
                         lvtest::RowName());

class RetrievalLayers : public ::testing::Test
{
protected:
    // Returns the full path, so each test can hand it straight to the entry point under test.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeTestFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

// The slide-library-only entry point returns 0 for an image library even though it holds DOOR. It
// also returns 0 for "plan" although "plan.slb" exists, so it appends nothing. It refuses an empty
// slide name, yet finds "door" in any case.
TEST_F(RetrievalLayers, SlideLibraryOnlyLayerRefusesImageLibrariesAndAddsNoExtension)
{
    const QString images = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("DOOR", 2, kDoor).build());
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder().slide("DOOR", kDoor).build());
    C_SLD sld;
    EXPECT_EQ(CLvImages::LVLB_GetSLDFromSLB(sld, images, QStringLiteral("DOOR")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLDFromSLB(sld, m_dir.filePath(QStringLiteral("plan")), QStringLiteral("DOOR")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLDFromSLB(sld, plan, QString()), 0);
    ASSERT_EQ(CLvImages::LVLB_GetSLDFromSLB(sld, plan, QStringLiteral("door")), 1);
    EXPECT_EQ(recordsOf(sld.slide), kDoor.mid(SlideFormat::kHeaderSize));
}

// A null handle and an empty name both give 0. After seeking to a non-zero position, the
// handle-taking fetch still finds WALL, so it must place the read itself instead of relying on the
// handle's current position. The file stays open afterwards and remains the caller's to close.
TEST_F(RetrievalLayers, OpenFileLayersTakeAnyStartingPosition)
{
    QFile file(write(QStringLiteral("plan.slb"),
                     SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).build()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    C_SLD sld;
    EXPECT_EQ(CLvImages::LVLB_GetSLDwithHandle(sld, nullptr, QStringLiteral("WALL")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLDFromSLBwithHandle(sld, nullptr, QStringLiteral("WALL")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLDFromSLBwithHandle(sld, &file, QString()), 0);
    file.seek(77);
    ASSERT_EQ(CLvImages::LVLB_GetSLDwithHandle(sld, &file, QStringLiteral("WALL")), 1);
    EXPECT_EQ(recordsOf(sld.slide), kWall.mid(SlideFormat::kHeaderSize));
    EXPECT_TRUE(file.isOpen());
}

// The directory is cut so that the DOOR and WALL entries are whole and only 50 bytes of WINDOW's
// entry remain. The fetch of DOOR fails, yet the holder keeps DOOR's matched length while data
// stays null.
TEST_F(RetrievalLayers, ShortImageDirectoryFailsButKeepsTheMatchedLength)
{
    const QString cut = write(QStringLiteral("cut.ilb"), ImageLibraryBuilder()
                                                             .entry("DOOR", 2, kDoor)
                                                             .entry("WALL", 2, kWall)
                                                             .entry("WINDOW", 2, kWindow)
                                                             .cutDirectoryAt(2 * ImageLibraryFormat::kEntrySize + 50)
                                                             .build());
    C_SLD sld;
    EXPECT_EQ(CLvImages::LVLB_GetSLD(sld, cut, QStringLiteral("DOOR")), 0);
    EXPECT_EQ(sld.slide.dataLength, kDoor.size());
    EXPECT_EQ(sld.slide.data, nullptr);
}

// An empty slide name still zeroes the caller's record. A null record, an empty library name or an
// empty slide name each make the call return 0.
TEST_F(RetrievalLayers, EmptyNamesClearTheCallersRecord)
{
    const QString plan = write(QStringLiteral("plan.slb"), SlideLibraryBuilder().slide("DOOR", kDoor).build());
    SlideStruct target;
    std::memset(&target, 0x5A, sizeof target);
    EXPECT_EQ(CLvImages::LVLB_GetSLDandStruct(&target, plan, QString()), 0);
    const SlideStruct zero{};
    EXPECT_EQ(std::memcmp(&target, &zero, sizeof target), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLDandStruct(nullptr, plan, QStringLiteral("DOOR")), 0);
    C_SLD sld;
    EXPECT_EQ(CLvImages::LVLB_GetSLD(sld, QString(), QStringLiteral("DOOR")), 0);
    EXPECT_EQ(CLvImages::LVLB_GetSLD(sld, plan, QString()), 0);
}

// Fetching into a holder that already holds a slide must release the old block: after two fetches
// only one more block is live. Leaving the inner scope destroys the holder, and the count returns
// to where it started.
TEST_F(RetrievalLayers, AHolderThatStillHoldsASlideGivesItsBlockBack)
{
    const QString plan = write(QStringLiteral("plan.slb"),
                               SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).build());
    const int liveBefore = liveBlocks();
    {
        C_SLD sld;
        ASSERT_EQ(CLvImages::LVLB_GetSLD(sld, plan, QStringLiteral("DOOR")), 1);
        ASSERT_EQ(CLvImages::LVLB_GetSLD(sld, plan, QStringLiteral("WALL")), 1);
        EXPECT_EQ(recordsOf(sld.slide), kWall.mid(SlideFormat::kHeaderSize));
        EXPECT_EQ(liveBlocks(), liveBefore + 1);
    }
    EXPECT_EQ(liveBlocks(), liveBefore);
}

// position(1, 30) moves WALL's stored position before DOOR's, so DOOR gets no length. "BMxx" is 4
// bytes, which is shorter than the 31-byte header. For the missing file, the reason ends with the
// system's own message.
TEST_F(RetrievalLayers, CoreSaysWhyASlideCannotBeFetched)
{
    const QString plan = write(QStringLiteral("plan.slb"),
                               SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).position(1, 30).build());
    const QString images = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, "BMxx").build());
    struct Row {
        QString library;
        QString slide;
        QString reason;
    };
    const Row rows[] = {
        {plan, QStringLiteral("ROOF"), QStringLiteral("it holds no entry named \"ROOF\"")},
        {plan, QStringLiteral("DOOR"),
         QStringLiteral("its entry \"DOOR\" has no length: the next entry's position comes before its own")},
        {images, QStringLiteral("PHOTO"),
         QStringLiteral("its entry \"PHOTO\" is not a readable slide: its 4 bytes are too few for a slide header (31 bytes)")},
        {m_dir.filePath(QStringLiteral("missing.slb")), QStringLiteral("DOOR"),
         QStringLiteral("it cannot be opened: No such file or directory")},
    };
    // Each row gets a new holder and a new reason string, so a reason left over from an earlier
    // row cannot make a later one pass.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reason.toStdString());
        C_SLD sld;
        QString why;
        EXPECT_FALSE(lv::fetchLibrarySlide(row.library, row.slide, lv::NameEncoding::automatic(), &sld.slide, &why));
        EXPECT_EQ(why, row.reason);
    }
}

} // namespace

namespace {

// Every cut of a library, from nothing to whole, read through the host's
// entry points and the core: nothing crashes, no block is left behind, and
// the two agree on whether the slide can be had.
TEST(RetrievalOfCutLibraries, EveryCutFailsCleanlyOrReadsWhatIsThere)
{
    // The .lib extension makes both the host and the core open the given name as it is, whichever
    // kind of library is written under it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.lib"));
    const QByteArray libraries[] = {
        SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).build(),
        ImageLibraryBuilder().entry("PHOTO", 0, "BMxyz").entry("DOOR", 2, kDoor).entry("WALL", 2, kWall).build(),
    };
    for (const QByteArray &library : libraries) {
        // Every prefix from 0 bytes to the whole file is tried, so each field of the header, the
        // directory and the slides is cut at every byte in turn.
        for (int length = 0; length <= library.size(); ++length) {
            SCOPED_TRACE(length);
            writeTestFile(path, library.left(length));
            const int liveBefore = liveBlocks();
            {
                C_SLD host, core;
                const int found = CLvImages::LVLB_GetSLD(host, path, QStringLiteral("WALL"));
                EXPECT_EQ(found != 0, lv::fetchLibrarySlide(path, QStringLiteral("WALL"), lv::NameEncoding::automatic(), &core.slide, nullptr));
                if (found) {
                    EXPECT_EQ(recordsOf(host.slide), recordsOf(core.slide));
                }
                // The results of the image-type query, the list and the listing are not checked.
                // These calls only have to finish and must leave no live block behind. A list that
                // was filled must be freed with DelEntryLibList.
                CLvImages::LVLB_GetImageType(path, QStringLiteral("DOOR"));
                ImageList head{};
                if (GetSlideLibList(path.toStdWString().c_str(), &head))
                    DelEntryLibList(&head);
                lv::LibraryListing listing;
                takeResult(lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), nullptr), &listing);
            }
            EXPECT_EQ(liveBlocks(), liveBefore);
        }
    }
}

} // namespace

namespace {

// Whether two names are the same bytes with ASCII letters in either case:
// what the core's lookup of a name typed in ASCII answers.
bool sameAsciiFolded(const QByteArray &stored, const QByteArray &typed)
{
    // QByteArray::toLower folds only ASCII letters, so bytes past ASCII must be identical. The
    // size check makes a name a match only as a whole, never as a prefix of a longer one.
    return stored.size() == typed.size() && stored.toLower() == typed.toLower();
}

// Most stored names are told apart from the wanted one by a look at their
// first sixteen bytes alone, without decoding them; names that share those
// bytes, names of one, two and more words of eight bytes, names that end on
// a word's edge or fill the field, and bytes past ASCII in any word must get
// the answer a full comparison gives: the host string class's on the decoded
// names for the host's fetch, the first entry of the same bytes (ASCII
// letters in either case) for the core's.
TEST(SlideLibraryNames, EveryFetchAgreesWithTheFullComparison)
{
    // The stored names have lengths of 7, 8, 9, 15, 16, 17, 31 and 32 bytes. Two share their first
    // 16 bytes and differ after them, and some carry bytes past ASCII in the first, second or
    // third word. "a`" is there because '`' (0x60) and '@' (0x40) differ only in the bit that
    // separates 'a' from 'A', so a case fold done by masking that bit would wrongly match "a@".
    const QByteArray stored[] = {
        "ABCDEFG", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ",
        "ABCDEFGHIJKLMNOP_1", "ABCDEFGHIJKLMNOP_2", "abcdefgh\xe2\x84\xaa" "ey", "ABCDEFGHKEY",
        "\xe2\x84\xaa" "ELVIN", "KELVIN", "ABCDEFGH\xc3\xa9" "JKLMNOP_1", "ABCDEFGHIJKLMNOP\xc3\xa9",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "abcdefghijklmnopqrstuvwxyz01234", "A", "a`",
    };
    // Besides names that must miss, such as "ABCDEFGHIJKLMNOP_3" whose first 16 bytes match two
    // stored names, every stored name is asked for both as decoded and in lower case.
    QStringList wanted = {QStringLiteral("abcdefgh"), QStringLiteral("abcdefghkey"), QStringLiteral("kelvin"),
                          QStringLiteral("abcdefghijklmnop_2"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"),
                          QStringLiteral("a@"), QStringLiteral("ABCDEFGHIJKLMNOP_3")};
    QTextCodec *locale = QTextCodec::codecForLocale();
    for (const QByteArray &name : stored)
        wanted << locale->toUnicode(name).toLower() << locale->toUnicode(name);
    SlideLibraryBuilder builder;
    std::vector<QByteArray> slides;
    for (const QByteArray &name : stored) {
        // Each slide's first vector starts at the slide's own index, so every entry has distinct
        // bytes and the index of the entry returned can be confirmed.
        slides.push_back(SlideBuilder(400, 300).vector(int(slides.size()), 0, 399, 299).end().build());
        builder.slide(name, slides.back());
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString library = dir.filePath(QStringLiteral("names.slb"));
    writeTestFile(library, builder.build());
    for (const QString &name : wanted) {
        SCOPED_TRACE(name.toStdString());
        // -1 means no match. Each expectation is set only while still -1, so it records the first
        // matching entry, as a fetch of the first of equal names must.
        int hostExpected = -1, coreExpected = -1;
        // toLatin1 is used only for names typed in ASCII, where it gives exactly the name's bytes.
        const QByteArray typed = name.toLatin1();
        bool typedInAscii = true;
        for (const QChar c : name)
            typedInAscii = typedInAscii && c.unicode() < 0x80;
        for (int i = 0; i < int(std::size(stored)); ++i) {
            // The host expectation compares the stored bytes as an OdAnsiString-backed CLvString
            // against the typed name with compareNoCase, where 0 means equal.
            if (hostExpected < 0
                && CLvString(OdAnsiString(stored[i].constData())).compareNoCase(CLvString(name)) == 0)
                hostExpected = i;
            if (coreExpected < 0 && typedInAscii && sameAsciiFolded(stored[i], typed))
                coreExpected = i;
        }
        C_SLD sld;
        ASSERT_EQ(CLvImages::LVLB_GetSLD(sld, library, name), hostExpected >= 0 ? 1 : 0);
        if (hostExpected >= 0) {
            EXPECT_EQ(recordsOf(sld.slide), slides[size_t(hostExpected)].mid(SlideFormat::kHeaderSize));
        }
        // The core is only checked for names typed in ASCII. For other names there is no
        // expectation to compare against.
        if (!typedInAscii)
            continue;
        C_SLD core;
        ASSERT_EQ(lv::fetchLibrarySlide(library, name, lv::NameEncoding::automatic(), &core.slide, nullptr), coreExpected >= 0);
        if (coreExpected >= 0) {
            EXPECT_EQ(recordsOf(core.slide), slides[size_t(coreExpected)].mid(SlideFormat::kHeaderSize));
        }
    }
}

} // namespace
