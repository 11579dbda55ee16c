// Changing image libraries, through the host's add and delete and through the
// changes of either kind: the bytes a change writes, the backup's name, and
// what every refused, failed or interrupted change leaves beside the library:
// its bytes as they were, and neither a backup nor a temporary file.
// Libraries are built with the test kit, from its own layout of the format,
// so that a writer and a reader that share a misreading of the format cannot
// agree with each other.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using lvtest::operator<<;
using namespace ImageLibraryFormat;

// Reads the little-endian 32-bit field at offset; a file too short to hold the field records a
// test failure and answers 0, so a cut library fails the comparison instead of reading past the
// array.
quint32 uint32At(const QByteArray &bytes, int offset)
{
    if (offset + 4 > bytes.size()) {
        ADD_FAILURE() << "the file ends before byte " << offset + 4;
        return 0;
    }
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// Bytes that differ from block to block, so that a block moved to the wrong
// place or cut short shows.
QByteArray block(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // Each byte is i*7 + seed*31 + 1 cut to eight bits, so seed 1 begins 32, 39, 46 and seed 2
    // begins 63, 70, 77: blocks of different seeds differ from their very first byte.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + seed * 31 + 1);
    return bytes;
}

// Overwrites with.size() bytes from offset and keeps the length, so one field can be given a wrong
// value without moving anything after it; le32(3) at kCountField changes only the four bytes of
// the count.
QByteArray patched(QByteArray bytes, int offset, const QByteArray &with)
{
    bytes.replace(offset, with.size(), with);
    return bytes;
}

// Entry "a" holds 10 bytes and "b" 20, 30 bytes of data in all; the fault rows' sentences and the
// sizes asserted below count on exactly these blocks.
QByteArray twoEntries()
{
    return imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}});
}

// What adding "c" with block(30, 3) to twoEntries must give, and what the tests that delete "b"
// start from.
QByteArray threeEntries()
{
    return imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"c", block(30, 3)}});
}

// The host's add and delete answer 1 or 0 and nothing more.
bool hostAdd(const QString &library, const QString &name, const QString &data, lv::ImageType type)
{
    // The type goes to the host as its 16-bit value; any answer other than 1 is taken as a
    // refusal.
    return CLvImages::LVLB_AddImageLib(library, name, data, quint16(type)) == 1;
}

bool hostDelete(const QString &library, const QString &name)
{
    return CLvImages::LVLB_DelImageLib(library, name) == 1;
}

// The changes of either kind, with names in the locale's encoding.
lv::ChangeOptions localeNames()
{
    return {lv::NameCodec(lv::localeEncoding())};
}

// ExistingName::Refused makes a name already stored fail the add, as the add_name_taken row shows.
bool addEntry(const QString &library, const QString &name, const QString &data, lv::ImageType type, QString *why)
{
    return lv::addLibraryEntries(library, {{name, data, type}}, 0, localeNames(), lv::ExistingName::Refused, why);
}

bool deleteEntry(const QString &library, const QString &name, QString *why)
{
    // Only whether the answer holds a value is kept, so these tests never look at the value
    // itself.
    return lv::deleteLibraryEntries(library, name, localeNames(), why).has_value();
}

// Every name in a directory with what it holds: a file's bytes, a link's
// target, or a mark for a directory.
using Listing = std::map<std::string, std::string>;

// Hidden brings in names that begin with a dot, and System brings in dangling links, which the
// leftover_backup_dangling_link row needs; a link is recorded by its target and not followed, so a
// change that replaced a link with a file would show.
Listing listingOf(const QString &path)
{
    Listing listing;
    const QDir dir(path);
    // A std::map keeps names sorted, so namesIn answers them in byte order; that is why "link.ilb"
    // comes before "real" in the expected vectors.
    const auto infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        const std::string name = info.fileName().toStdString();
        if (info.isSymLink())
            listing[name] = "-> " + QFile::symLinkTarget(info.filePath()).toStdString();
        else if (info.isDir())
            listing[name] = "<directory>";
        else
            listing[name] = readTestFile(info.filePath()).toStdString();
    }
    return listing;
}

std::vector<std::string> namesIn(const QString &path)
{
    std::vector<std::string> names;
    for (const auto &item : listingOf(path))
        names.push_back(item.first);
    return names;
}

// Masks with 07777 to keep only the permission bits, dropping the file-type bits, so the result
// compares with a plain 0640; a failed stat records a failure and answers the bits of the zeroed
// struct, 0.
mode_t permissionsOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        ADD_FAILURE() << "cannot stat " << path.toStdString();
    return status.st_mode & 07777;
}

class ImageLibWriterTest : public ::testing::Test
{
public:
    // Both directories must exist; a fatal failure here ends the test before any path built from
    // them is used.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid() && m_dataDir.isValid()); }
    // EncodedName sets the locale's codec; passing null puts Qt's default back, so the next test
    // stores names in the default encoding again.
    void TearDown() override { QTextCodec::setCodecForLocale(nullptr); }

    // The library and everything a change puts beside it live in m_dir; data
    // files live apart, so that listing m_dir shows exactly what a change left.
    QString dir() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    // dir() is canonical, so library() and backup() compare equal with paths the code resolves,
    // such as imageLibraryBackupPath's answer and canonicalFilePath in the link test.
    QString library() const { return dir() + QStringLiteral("/images.ilb"); }
    // The backup's name is the library's with the suffix .ilb replaced by .bak, as the BackupName
    // rows show.
    QString backup() const { return dir() + QStringLiteral("/images.bak"); }
    void writeLibrary(const QByteArray &bytes) const { writeTestFile(library(), bytes); }
    QByteArray libraryBytes() const { return readTestFile(library()); }
    Listing listing() const { return listingOf(dir()); }

    // Every call of dataFile writes this one path, so each call replaces the data of the last; it
    // lies outside m_dir, so rewriting it never shows in listing().
    QString dataPath() const { return m_dataDir.filePath(QStringLiteral("data.bin")); }
    QString dataFile(const QByteArray &bytes) const
    {
        writeTestFile(dataPath(), bytes);
        return dataPath();
    }
    // Never created, so it stays missing for the rows that need an absent data file.
    QString missingDataFile() const { return m_dataDir.filePath(QStringLiteral("missing.bin")); }

    // The sentence with {library}, {backup}, {data}, {missing} and {magic}
    // filled in.
    QString expanded(QString sentence) const
    {
        // Each placeholder is replaced in turn, with {magic} taken as the Latin-1 text of
        // magicText().
        return sentence.replace(QStringLiteral("{magic}"), QString::fromLatin1(magicText()))
            .replace(QStringLiteral("{library}"), library())
            .replace(QStringLiteral("{backup}"), backup())
            .replace(QStringLiteral("{data}"), dataPath())
            .replace(QStringLiteral("{missing}"), missingDataFile());
    }

    // Runs a change that must be refused with the given sentence and leave
    // every file beside the library exactly as it was.
    void expectRefused(const std::function<bool(QString *)> &change, const char *sentence) const
    {
        // Taken before the change, so any file the change creates, removes or rewrites in m_dir,
        // the library included, makes the comparison below fail.
        const Listing before = listing();
        QString why;
        EXPECT_FALSE(change(&why));
        // The whole sentence must match exactly, not just its beginning.
        EXPECT_EQ(why, expanded(QString::fromUtf8(sentence)));
        EXPECT_EQ(listing(), before);
    }

    // The same for a change of the host's, which tells no reason.
    void expectHostRefused(const std::function<bool()> &change) const
    {
        const Listing before = listing();
        EXPECT_FALSE(change());
        EXPECT_EQ(listing(), before);
    }

private:
    // Removed together with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    QTemporaryDir m_dataDir;
};

// ---------------------------------------------------------------------------
// Creating

// Entries go into a new library in one write, in the order given, each of
// its type; what would make a wrong library, or replace a file, is refused
// and writes nothing.
TEST_F(ImageLibWriterTest, CreatingWritesEveryEntryInOrderOrNothing)
{
    const lv::ChangeOptions locale = localeNames();
    // A second data file beside dataPath, because dataFile only ever writes one path.
    const QString second = QFileInfo(dataPath()).dir().filePath(QStringLiteral("second.bin"));
    writeTestFile(second, block(20, 2));
    const std::vector<lv::NewLibraryEntry> entries = {{QStringLiteral("b"), dataFile(block(10, 1)), lv::ImageType::Slide},
                                                      {QStringLiteral("a"), second, lv::ImageType::Metafile}};
    // The inner lambda copies kind and the entries, so the change still holds them after create
    // has returned.
    const auto create = [&](lv::LibraryKind kind, const std::vector<lv::NewLibraryEntry> &with) {
        return [=](QString *why) { return lv::createLibrary(library(), kind, with, locale, why); };
    };
    // An empty list is refused even though the library does not exist yet.
    expectRefused(create(lv::LibraryKind::ImageLibrary, {}), "no entry is given to add");
    // Two entries with the name "b" in one request are refused; the second entry gives no type.
    expectRefused(create(lv::LibraryKind::ImageLibrary, {entries[0], {QStringLiteral("b"), second}}),
                  "two of the entries added would be stored as \"b\"");
    // One missing data file refuses the whole request, so the first, readable entry is not written
    // alone and no library appears.
    expectRefused(create(lv::LibraryKind::ImageLibrary, {entries[0], {QStringLiteral("c"), missingDataFile()}}),
                  "the data file {missing} cannot be opened: No such file or directory");
    // The slide kind is refused even with entries that would make a sound image library.
    expectRefused(create(lv::LibraryKind::SlideLibrary, entries), "a slide library is made by building it from slide files");

    QString why;
    // Fatal, because the last refusal below needs this library to exist.
    ASSERT_TRUE(create(lv::LibraryKind::ImageLibrary, entries)(&why)) << why.toStdString();
    // "b" comes first and "a" second, in the order given and not by name, each with its own type.
    EXPECT_EQ(libraryBytes(), imageLibrary({{"b", block(10, 1), uint16_t(lv::ImageType::Slide)},
                                            {"a", block(20, 2), uint16_t(lv::ImageType::Metafile)}}));
    // Creating again on the same path is refused, and the unchanged listing shows the existing
    // library was kept.
    expectRefused(create(lv::LibraryKind::ImageLibrary, entries),
                  "it already exists; a new library is never written over a file");
}

// ---------------------------------------------------------------------------
// Adding

TEST_F(ImageLibWriterTest, AddingToTwoEntriesPutsTheThirdBlockAfterTheirs)
{
    const QByteArray a = block(10, 1), b = block(20, 2), c = block(30, 3);
    writeLibrary(twoEntries());
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("c"), dataFile(c), lv::ImageType::Slide));

    const QByteArray result = libraryBytes();
    // 892 bytes: header and three directory entries up to byte 832, then 10 + 20 + 30 bytes of
    // data.
    ASSERT_EQ(result.size(), 892);
    EXPECT_EQ(uint32At(result, kCountField), 3u);
    // The new entry takes the next ordinal, so ordinals run 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uint32At(result, entryAt(i) + kOrdinalField), quint32(i + 1)) << "entry " << i;
    // The old blocks keep their order but now start at 832, pushed back by the extra directory
    // entry; the new block follows them.
    EXPECT_EQ(result.mid(832, 10), a);
    EXPECT_EQ(result.mid(842, 20), b);
    EXPECT_EQ(result.mid(862, 30), c);
    EXPECT_EQ(result, imageLibrary({{"a", a}, {"b", b}, {"c", c, 2}}));
    // Nothing else is left beside the library: no backup, no temporary file and no lock file.
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"images.ilb"});
}

TEST_F(ImageLibWriterTest, AddingAnEmptyFileAddsAnEntryWhoseBlockTakesNoBytes)
{
    writeLibrary(twoEntries());
    // A block of zero bytes still gets an entry; Metafile is stored as type 1.
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("empty"), dataFile(QByteArray()), lv::ImageType::Metafile));
    EXPECT_EQ(libraryBytes(),
              imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"empty", QByteArray(), 1}}));
}

TEST_F(ImageLibWriterTest, AddingKeepsBytesTrailingTheLastBlockBehindTheNewOne)
{
    const QByteArray trailing("trailing bytes");
    // The trailing bytes follow the last block and must still follow the new one, at the end of
    // the file.
    writeLibrary(imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}}, trailing));
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("c"), dataFile(block(30, 3)), lv::ImageType::Bitmap));
    EXPECT_EQ(libraryBytes(),
              imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"c", block(30, 3)}}, trailing));
}

TEST_F(ImageLibWriterTest, NewEntryHasZeroReservedBytesWhileOldEntriesKeepTheirs)
{
    // Six reserved bytes that are not zero, so the test can tell copied reserved bytes from zeroed
    // ones.
    const QByteArray marked("\x01\x02\x03\x04\x05\x06", 6);
    writeLibrary(imageLibrary({{"a", block(10, 1), 0, marked}, {"b", block(20, 2), 1, marked}}));
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("c"), dataFile(block(30, 3)), lv::ImageType::Slide));
    const QByteArray result = libraryBytes();
    EXPECT_EQ(result.mid(entryAt(0) + kReservedField, 6), marked);
    EXPECT_EQ(result.mid(entryAt(1) + kReservedField, 6), marked);
    // Only the new entry has zeroed reserved bytes; the old entries' reserved bytes are copied
    // unchanged.
    EXPECT_EQ(result.mid(entryAt(2) + kReservedField, 6), QByteArray(6, '\0'));
    // The type field is two little-endian bytes.
    EXPECT_EQ(result.mid(entryAt(2) + kTypeField, 2), le16(2));
}

TEST_F(ImageLibWriterTest, NameDifferingOnlyInCaseIsANewName)
{
    writeLibrary(twoEntries());
    // Names are compared with their case, so "A" is added beside "a" and not taken as a duplicate.
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("A"), dataFile(block(5, 4)), lv::ImageType::Bitmap));
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"A", block(5, 4)}}));
}

TEST_F(ImageLibWriterTest, NameOf255CharactersFillsTheFieldUpToItsLastByte)
{
    const QByteArray longest(255, 'n');
    writeLibrary(twoEntries());
    // 255 Latin-1 characters make 255 bytes, the longest name stored whole; 256 characters are
    // refused by the host (add_name_of_256_characters).
    ASSERT_TRUE(hostAdd(library(), QString::fromLatin1(longest), dataFile(block(5, 4)), lv::ImageType::Bitmap));
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {longest, block(5, 4)}}));
}

// ---------------------------------------------------------------------------
// Deleting

TEST_F(ImageLibWriterTest, DeletingTheSecondOfThreeClosesItsGap)
{
    const QByteArray before = threeEntries();
    writeLibrary(before);
    ASSERT_TRUE(hostDelete(library(), QStringLiteral("b")));

    const QByteArray result = libraryBytes();
    // 600 = 892 - 272 - 20: the file loses one directory entry and b's 20 bytes; header and two
    // entries end at 560.
    ASSERT_EQ(result.size(), 600);
    EXPECT_EQ(uint32At(result, kCountField), 2u);
    // The first entry is kept byte for byte.
    EXPECT_EQ(result.mid(entryAt(0), kEntrySize), before.mid(entryAt(0), kEntrySize));
    // c's entry moves up into b's slot, with its name field copied as it was.
    EXPECT_EQ(result.mid(entryAt(1), kNameSize), before.mid(entryAt(2), kNameSize));
    // The ordinal is renumbered to 2; it does not keep c's old 3.
    EXPECT_EQ(uint32At(result, entryAt(1) + kOrdinalField), 2u);
    EXPECT_EQ(uint32At(result, entryAt(1) + kSizeField), 30u);
    // The data area holds a's block followed straight away by c's, so b's 20 bytes leave no gap.
    EXPECT_EQ(result.mid(560), block(10, 1) + block(30, 3));
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"images.ilb"});
}

TEST_F(ImageLibWriterTest, DeletingTheLastEntryKeepsEveryOtherBlockAndTrailingBytes)
{
    const QByteArray trailing("trailing bytes");
    writeLibrary(imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"c", block(30, 3)}}, trailing));
    ASSERT_TRUE(hostDelete(library(), QStringLiteral("c")));
    // Deleting the last block moves nothing else; the trailing bytes stay at the end.
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}}, trailing));
}

TEST_F(ImageLibWriterTest, OfTwoEntriesOfOneNameTheFirstGoes)
{
    writeLibrary(imageLibrary({{"a", block(10, 1)}, {"twin", block(20, 2)}, {"twin", block(30, 3), 2}}));
    // Only the first "twin" goes; the second keeps its block of 30 bytes and its type 2.
    ASSERT_TRUE(hostDelete(library(), QStringLiteral("twin")));
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"twin", block(30, 3), 2}}));
}

// The host takes an emptied library for one it cannot change; the changes of
// either kind add to it.
TEST_F(ImageLibWriterTest, DeletingTheOnlyEntryLeavesALibraryOnlyTheHostCannotChange)
{
    writeLibrary(imageLibrary({{"only", block(10, 1)}}));
    ASSERT_TRUE(hostDelete(library(), QStringLiteral("only")));
    // A library with no entries: a header whose count is 0.
    EXPECT_EQ(libraryBytes(), imageLibrary({}));

    const QString data = dataFile(block(10, 1));
    expectHostRefused([&] { return hostAdd(library(), QStringLiteral("only"), data, lv::ImageType::Bitmap); });
    expectHostRefused([&] { return hostDelete(library(), QStringLiteral("only")); });
    QString why;
    // addEntry takes the emptied library that the host refused just above; fatal, so the bytes are
    // only checked after a success.
    ASSERT_TRUE(addEntry(library(), QStringLiteral("first"), data, lv::ImageType::Bitmap, &why)) << why.toStdString();
    EXPECT_EQ(libraryBytes(), imageLibrary({{"first", block(10, 1)}}));
}

// ---------------------------------------------------------------------------
// Refusals

// Faults of the library itself: adding and deleting both refuse them, the
// host's and the changes of either kind, for the same reason, before anything
// is written.
struct LibraryFaultRow {
    const char *name;
    // Prepares m_dir before the change: it writes a faulty library, or leaves it absent.
    std::function<void(ImageLibWriterTest &)> arrange;
    const char *sentence; // null: only the host refuses it
};

class LibraryFault : public ImageLibWriterTest, public ::testing::WithParamInterface<LibraryFaultRow>
{
};

TEST_P(LibraryFault, RefusesEveryChangeLeavingTheFilesAsTheyWere)
{
    GetParam().arrange(*this);
    const QString data = dataFile(block(5, 4));
    // The host's add and delete are both refused, and both leave the files exactly as they were.
    expectHostRefused([&] { return hostAdd(library(), QStringLiteral("new"), data, lv::ImageType::Bitmap); });
    expectHostRefused([&] { return hostDelete(library(), QStringLiteral("a")); });
    // A null sentence (count_zero) stops the test after the host's checks, because the changes of
    // either kind do add to an empty library.
    if (!GetParam().sentence)
        return;
    {
        // The trace names which of the two changes failed, since both compare against the same
        // sentence.
        SCOPED_TRACE("adding");
        expectRefused([&](QString *why) { return addEntry(library(), QStringLiteral("new"), data, lv::ImageType::Bitmap, why); },
                      GetParam().sentence);
    }
    {
        SCOPED_TRACE("deleting");
        expectRefused([&](QString *why) { return deleteEntry(library(), QStringLiteral("a"), why); },
                      GetParam().sentence);
    }
}

// Rows other than "missing", "directory" and the two backup rows patch or cut twoEntries, whose
// data area is 30 bytes.
const LibraryFaultRow kLibraryFaults[] = {
    {"missing", [](ImageLibWriterTest &) {}, "it does not exist"},
    {"directory", [](ImageLibWriterTest &t) { ASSERT_TRUE(QDir().mkdir(t.library())); }, "it is a directory, not a library"},
    {"count_zero", [](ImageLibWriterTest &t) { t.writeLibrary(imageLibrary({})); }, nullptr},
    {"count_negative", [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), kCountField, le32(-2))); },
     "it holds no entries (its count is -2); an empty library cannot be changed"},
    {"version_2", [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), kVersionField, le32(2))); },
     "it is neither a slide library nor an image library"},
    {"magic_in_lower_case", [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), 0, magicText().toLower())); },
     "it is not an image library (it does not begin with \"{magic}\")"},
    {"magic_without_its_zero_byte", [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), kMagicSize - 1, "X")); },
     "it is not an image library (it does not begin with \"{magic}\")"},
    {"header_cut_short", [](ImageLibWriterTest &t) { t.writeLibrary(twoEntries().left(15)); },
     "it is neither a slide library nor an image library"},
    {"count_past_the_directory",
     [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), kCountField, le32(3))); },
     "its directory of 3 entries runs past the end of the file"},
    {"directory_cut_inside_an_entry",
     [](ImageLibWriterTest &t) { t.writeLibrary(twoEntries().left(entryAt(1) + 100)); },
     "its directory of 2 entries runs past the end of the file"},
    {"sizes_past_the_data",
     [](ImageLibWriterTest &t) { t.writeLibrary(patched(twoEntries(), entryAt(1) + kSizeField, le32(21))); },
     "its entries' sizes add up to 31 bytes, but it holds only 30 bytes of data"},
    // Summed in 32 bits these sizes would make 16 and fit the data area.
    {"sizes_wrapping_32_bits",
     [](ImageLibWriterTest &t) {
         // Entry "a" claims 0xfffffff6 = 4294967286 bytes; with b's 26 that makes the total of
         // 4294967312 that the sentence reports.
         const QByteArray lying = patched(twoEntries(), entryAt(0) + kSizeField, le32(0xfffffff6));
         t.writeLibrary(patched(lying, entryAt(1) + kSizeField, le32(0x1a)));
     },
     "its entries' sizes add up to 4294967312 bytes, but it holds only 30 bytes of data"},
    {"leftover_backup",
     [](ImageLibWriterTest &t) {
         t.writeLibrary(twoEntries());
         // Any file at the backup's name blocks the change, whatever it holds.
         writeTestFile(t.backup(), "an earlier library");
     },
     "a backup from an earlier change is in the way: {backup}; compare it with the library, keep the right one, "
     "and remove {backup}"},
    {"leftover_backup_dangling_link",
     [](ImageLibWriterTest &t) {
         t.writeLibrary(twoEntries());
         // The link points nowhere, so the name is taken though no file behind it exists; it still
         // counts as a backup in the way.
         ASSERT_TRUE(QFile::link(QStringLiteral("nowhere"), t.backup()));
     },
     "a backup from an earlier change is in the way: {backup}; compare it with the library, keep the right one, "
     "and remove {backup}"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LibraryFault, ::testing::ValuesIn(kLibraryFaults),
                         lvtest::RowName());

TEST_F(ImageLibWriterTest, LibraryNamedLikeItsOwnBackupIsRefused)
{
    // The library itself has the backup's name, so its backup would be the library.
    const QString named = dir() + QStringLiteral("/images.bak");
    writeTestFile(named, twoEntries());
    const char *sentence = "its name ends in .bak, the name its backup would take";
    const QString data = dataFile(block(5, 4));
    expectHostRefused([&] { return hostAdd(named, QStringLiteral("new"), data, lv::ImageType::Bitmap); });
    expectHostRefused([&] { return hostDelete(named, QStringLiteral("a")); });
    expectRefused([&](QString *why) { return addEntry(named, QStringLiteral("new"), data, lv::ImageType::Bitmap, why); },
                  sentence);
    expectRefused([&](QString *why) { return deleteEntry(named, QStringLiteral("a"), why); }, sentence);
}

// Faults of the request, on a sound library of two entries, "a" and "b":
// the host refuses them.
struct HostRequestFaultRow {
    const char *name;
    std::function<bool(ImageLibWriterTest &)> change;
};

class HostRequestFault : public ImageLibWriterTest, public ::testing::WithParamInterface<HostRequestFaultRow>
{
};

TEST_P(HostRequestFault, IsRefusedLeavingTheFilesAsTheyWere)
{
    writeLibrary(twoEntries());
    expectHostRefused([&] { return GetParam().change(*this); });
}

bool hostAddBlock(ImageLibWriterTest &t, const QString &name, lv::ImageType type)
{
    // Adds block(5, 4) under the given name and type to the fixture's library.
    return hostAdd(t.library(), name, t.dataFile(block(5, 4)), type);
}

// A data file of 4 GiB, sparse: it takes no room on the disk.
QString dataOf4GiB(ImageLibWriterTest &t)
{
    // The data file is written empty first and then resized to 2^32 bytes, one more than the
    // 4294967295 an unsigned 32-bit size holds.
    QFile data(t.dataFile(QByteArray()));
    // The file is extended without writing, which leaves a hole; on failure the name is still
    // answered, so the row runs with whatever file exists.
    if (!data.resize(qint64(1) << 32))
        ADD_FAILURE() << "cannot make a sparse file of 4 GiB";
    return data.fileName();
}

// Every row runs on twoEntries: "b" is taken and "c" is absent, while "B" differs from "b" only in
// case and "bb" merely begins with "b", so neither matches; deleting matches whole names only.
const HostRequestFaultRow kHostRequestFaults[] = {
    {"add_without_library_name",
     [](ImageLibWriterTest &t) { return hostAdd(QString(), QStringLiteral("c"), t.dataFile("x"), lv::ImageType::Bitmap); }},
    {"add_without_entry_name", [](ImageLibWriterTest &t) { return hostAddBlock(t, QString(), lv::ImageType::Bitmap); }},
    // The host refuses what the changes of either kind would cut to fit.
    {"add_name_of_256_characters",
     [](ImageLibWriterTest &t) { return hostAddBlock(t, QString(256, QLatin1Char('n')), lv::ImageType::Bitmap); }},
    {"add_type_3", [](ImageLibWriterTest &t) { return hostAddBlock(t, QStringLiteral("c"), lv::ImageType(3)); }},
    {"add_name_taken", [](ImageLibWriterTest &t) { return hostAddBlock(t, QStringLiteral("b"), lv::ImageType::Bitmap); }},
    {"add_missing_data_file",
     [](ImageLibWriterTest &t) { return hostAdd(t.library(), QStringLiteral("c"), t.missingDataFile(), lv::ImageType::Bitmap); }},
    {"add_data_file_of_4_GiB",
     [](ImageLibWriterTest &t) { return hostAdd(t.library(), QStringLiteral("c"), dataOf4GiB(t), lv::ImageType::Bitmap); }},
    {"delete_without_library_name", [](ImageLibWriterTest &) { return hostDelete(QString(), QStringLiteral("a")); }},
    {"delete_without_entry_name", [](ImageLibWriterTest &t) { return hostDelete(t.library(), QString()); }},
    {"delete_name_missing", [](ImageLibWriterTest &t) { return hostDelete(t.library(), QStringLiteral("c")); }},
    {"delete_name_differing_in_case", [](ImageLibWriterTest &t) { return hostDelete(t.library(), QStringLiteral("B")); }},
    {"delete_name_extending_a_stored_one", [](ImageLibWriterTest &t) { return hostDelete(t.library(), QStringLiteral("bb")); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostRequestFault, ::testing::ValuesIn(kHostRequestFaults), lvtest::RowName());

// The same faults, where the changes of either kind refuse them too, each
// with its reason.
struct RequestFaultRow {
    const char *name;
    std::function<bool(ImageLibWriterTest &, QString *)> change;
    const char *sentence;
};

class RequestFault : public ImageLibWriterTest, public ::testing::WithParamInterface<RequestFaultRow>
{
};

TEST_P(RequestFault, IsRefusedLeavingTheFilesAsTheyWere)
{
    // The same sound library of "a" and "b" as the host's rows use.
    writeLibrary(twoEntries());
    expectRefused([&](QString *why) { return GetParam().change(*this, why); }, GetParam().sentence);
}

bool addBlock(ImageLibWriterTest &t, const QString &name, lv::ImageType type, QString *why)
{
    return addEntry(t.library(), name, t.dataFile(block(5, 4)), type, why);
}

// A missing data file is named here with "does not exist", while createLibrary's refusal above
// ends with "cannot be opened" and the system's reason.
const RequestFaultRow kRequestFaults[] = {
    {"add_without_entry_name",
     [](ImageLibWriterTest &t, QString *why) { return addBlock(t, QString(), lv::ImageType::Bitmap, why); },
     "the entry name is empty"},
    {"add_name_taken",
     [](ImageLibWriterTest &t, QString *why) { return addBlock(t, QStringLiteral("b"), lv::ImageType::Bitmap, why); },
     "an entry named \"b\" is already there"},
    {"add_missing_data_file",
     [](ImageLibWriterTest &t, QString *why) {
         return addEntry(t.library(), QStringLiteral("c"), t.missingDataFile(), lv::ImageType::Bitmap, why);
     },
     "the file {missing} does not exist"},
    {"add_data_file_of_4_GiB",
     [](ImageLibWriterTest &t, QString *why) {
         // 4294967296 bytes is 2^32, one more than the largest size an entry can hold.
         return addEntry(t.library(), QStringLiteral("c"), dataOf4GiB(t), lv::ImageType::Bitmap, why);
     },
     "the data file {data} has 4294967296 bytes; an entry holds less than 4 GiB"},
    {"delete_name_missing",
     [](ImageLibWriterTest &t, QString *why) { return deleteEntry(t.library(), QStringLiteral("c"), why); },
     "it holds no entry named \"c\" (names must match exactly, case included)"},
    {"delete_name_differing_in_case",
     [](ImageLibWriterTest &t, QString *why) { return deleteEntry(t.library(), QStringLiteral("B"), why); },
     "it holds no entry named \"B\" (names must match exactly, case included)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, RequestFault, ::testing::ValuesIn(kRequestFaults), lvtest::RowName());

// ---------------------------------------------------------------------------
// What the file system sees

TEST_F(ImageLibWriterTest, ChangesKeepTheLibrarysPermissions)
{
    writeLibrary(twoEntries());
    // The mode is set first, so the checks see a mode the change carried over, after an add and
    // again after a delete.
    ASSERT_EQ(::chmod(QFile::encodeName(library()).constData(), 0640), 0);
    ASSERT_TRUE(hostAdd(library(), QStringLiteral("c"), dataFile(block(30, 3)), lv::ImageType::Bitmap));
    EXPECT_EQ(permissionsOf(library()), mode_t(0640));
    ASSERT_TRUE(hostDelete(library(), QStringLiteral("a")));
    EXPECT_EQ(permissionsOf(library()), mode_t(0640));
}

TEST_F(ImageLibWriterTest, LibraryReachedThroughALinkStaysALinkToTheChangedFile)
{
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("real")));
    const QString real = dir() + QStringLiteral("/real/images.ilb");
    const QString link = dir() + QStringLiteral("/link.ilb");
    writeTestFile(real, twoEntries());
    // The target is relative, resolved from the link's own directory, so the link reaches
    // real/images.ilb.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/images.ilb"), link));

    ASSERT_TRUE(hostAdd(link, QStringLiteral("c"), dataFile(block(30, 3)), lv::ImageType::Bitmap));
    ASSERT_TRUE(hostDelete(link, QStringLiteral("a")));

    // The link must still be a link, pointing at the real file; the changed bytes land in that
    // file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), real);
    EXPECT_EQ(readTestFile(real), imageLibrary({{"b", block(20, 2)}, {"c", block(30, 3)}}));
    // Neither directory keeps a backup, temporary or lock file, and the link is not replaced by a
    // file.
    EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"link.ilb", "real"}));
    EXPECT_EQ(namesIn(dir() + QStringLiteral("/real")), std::vector<std::string>{"images.ilb"});
}

struct BackupNameRow {
    const char *name;
    const char *library;
    const char *backup;
};

class BackupName : public ImageLibWriterTest, public ::testing::WithParamInterface<BackupNameRow>
{
};

TEST_P(BackupName, ReplacesTheSuffixOfTheCanonicalPath)
{
    // A row's library path may contain directories and "..", so its directory is made first.
    const QString library = dir() + QLatin1Char('/') + QString::fromUtf8(GetParam().library);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).path()));
    writeTestFile(library, twoEntries());
    // The backup path is taken from the canonical path, so "sub/../images.ilb" gives images.bak
    // directly in dir().
    EXPECT_EQ(lv::imageLibraryBackupPath(library), dir() + QLatin1Char('/') + QString::fromUtf8(GetParam().backup));
}

// Only what follows the last dot of the file name is replaced; a name with no dot gets "bak"
// appended, with no dot added.
const BackupNameRow kBackupNames[] = {
    {"suffix_replaced", "images.ilb", "images.bak"},
    {"no_suffix_gets_bak_appended", "images", "imagesbak"},
    {"dot_in_a_directory_is_no_suffix", "set.d/images", "set.d/imagesbak"},
    {"only_the_last_suffix", "images.tar.ilb", "images.tar.bak"},
    {"relative_steps_resolved", "sub/../images.ilb", "images.bak"},
};

INSTANTIATE_TEST_SUITE_P(Rows, BackupName, ::testing::ValuesIn(kBackupNames),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// Names outside ASCII: stored in the locale's encoding, cut only between
// characters, and matched in that same encoding by adding and deleting.

struct EncodedNameRow {
    const char *name;
    const char *codec;
    QString entryName;
    QByteArray stored;
};

class EncodedName : public ImageLibWriterTest, public ::testing::WithParamInterface<EncodedNameRow>
{
};

TEST_P(EncodedName, IsStoredInTheLocaleEncodingAndMatchedByTheSameName)
{
    // A codec this Qt build does not know stops the test here.
    QTextCodec *codec = QTextCodec::codecForName(GetParam().codec);
    ASSERT_NE(codec, nullptr);
    QTextCodec::setCodecForLocale(codec);
    const QByteArray before = twoEntries();
    writeLibrary(before);
    const QString name = GetParam().entryName;

    // The name is stored as the locale codec's bytes, cut to fit the field.
    ASSERT_TRUE(hostAdd(library(), name, dataFile(block(30, 3)), lv::ImageType::Bitmap));
    EXPECT_EQ(libraryBytes(),
              imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {GetParam().stored, block(30, 3)}}));
    // Adding the same name again is refused, so the match is made on the stored, encoded bytes.
    EXPECT_FALSE(hostAdd(library(), name, dataFile(block(30, 3)), lv::ImageType::Bitmap));
    ASSERT_TRUE(hostDelete(library(), name));
    // Deleting by the same QString removes the entry, which brings the library back to its earlier
    // bytes exactly.
    EXPECT_EQ(libraryBytes(), before);
}

QString repeated(char32_t character, int times)
{
    // fromUcs4 turns a code point above U+FFFF into a surrogate pair, so 0x1f600 gives two UTF-16
    // units per repeat.
    return QString::fromUcs4(&character, 1).repeated(times);
}

// The field holds at most 255 bytes: 100 euro signs need 300 bytes and 85 of them fill 255
// exactly; 100 of the four-byte characters need 400 bytes, and 63 make 252, because 64 would need
// 256.
const EncodedNameRow kEncodedNames[] = {
    {"latin1", "ISO-8859-1", QStringLiteral("B\u00fcro"), QByteArray("B\xfcro")},
    {"utf8", "UTF-8", QStringLiteral("B\u00fcro"), QByteArray("B\xc3\xbcro")},
    // 200 two-byte characters: 255 bytes would split the 128th.
    {"utf8_cut_before_a_split_two_byte_character", "UTF-8", repeated(0xe9, 200),
     QByteArray("\xc3\xa9").repeated(127)},
    {"utf8_cut_after_whole_three_byte_characters", "UTF-8", repeated(0x20ac, 100),
     QByteArray("\xe2\x82\xac").repeated(85)},
    // Each of these takes two UTF-16 units and four bytes.
    {"utf8_cut_between_surrogate_pairs", "UTF-8", repeated(0x1f600, 100),
     QByteArray("\xf0\x9f\x98\x80").repeated(63)},
};

INSTANTIATE_TEST_SUITE_P(Rows, EncodedName, ::testing::ValuesIn(kEncodedNames),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// Failing and interrupted writes. The largest file this process may write is
// lowered, the way a full disk stops a write: a write past it fails, or, when
// SIGXFSZ keeps its default action, the system kills the process there.

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        // SIGXFSZ is ignored, so a write past the limit fails with an error instead of killing the
        // test process; the old handler is kept for the destructor.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit lowered = m_saved;
        // Only the soft limit is lowered; the hard limit stays, so an unprivileged process can
        // raise it back afterwards.
        lowered.rlim_cur = rlim_t(bytes);
        // m_set is true only when both getrlimit and setrlimit succeeded.
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit is put back before the handler, so SIGXFSZ stays ignored until the limit is high
    // again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

// The data file is written before the limit is lowered, and a change only
// reads it (dataPath).
struct WriteFailureRow {
    const char *name;
    // A null array, not merely an empty one, means no library is written before the change.
    QByteArray before; // null: no library yet
    QByteArray data;
    std::function<bool(ImageLibWriterTest &, QString *)> change;
    QByteArray after;
    bool explains = true; // false: the host's change, which tells no reason
};

class WriteFailure : public ImageLibWriterTest, public ::testing::WithParamInterface<WriteFailureRow>
{
};

// For every size the new library could be cut at, the change fails and the
// files stay as they were; once the whole new library fits, it succeeds.
TEST_P(WriteFailure, AtEveryByteLeavesTheFilesAsTheyWere)
{
    const WriteFailureRow &row = GetParam();
    if (!row.before.isNull())
        writeLibrary(row.before);
    // The data file is written while no limit is set.
    dataFile(row.data);
    const Listing untouched = listing();
    // Runs once for every limit from 0 to after.size() inclusive: 893 runs for the add rows, whose
    // library is 892 bytes; at 0 not even a lock file can be written.
    for (qint64 limit = 0; limit <= row.after.size(); ++limit) {
        QString why;
        bool changed = false;
        {
            // The limit is scoped, so nothing the test writes after the change is held to it.
            FileSizeLimit cap(limit);
            ASSERT_TRUE(cap.isSet());
            changed = row.change(*this, &why);
        }
        if (limit < row.after.size()) {
            ASSERT_FALSE(changed) << "a library cut at " << limit << " bytes was taken as written";
            // Rows that explain must fill why; the host's rows must leave it empty.
            ASSERT_TRUE(why.isEmpty() != row.explains);
            // No partial library, backup, temporary file or lock may remain.
            ASSERT_EQ(listing(), untouched) << "cut at " << limit << " bytes";
        } else {
            // Only the last limit can succeed, so the library is changed once, after every refusal
            // above has been checked.
            ASSERT_TRUE(changed) << why.toStdString();
            EXPECT_EQ(libraryBytes(), row.after);
            EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"images.ilb"});
        }
    }
}

// The "create" row has no library beforehand and must leave none until its one entry fits.
const WriteFailureRow kWriteFailures[] = {
    {"add", twoEntries(), block(30, 3),
     [](ImageLibWriterTest &t, QString *why) {
         return addEntry(t.library(), QStringLiteral("c"), t.dataPath(), lv::ImageType::Bitmap, why);
     },
     threeEntries()},
    {"host_add", twoEntries(), block(30, 3),
     [](ImageLibWriterTest &t, QString *) {
         return hostAdd(t.library(), QStringLiteral("c"), t.dataPath(), lv::ImageType::Bitmap);
     },
     threeEntries(), false},
    {"delete", threeEntries(), QByteArray(),
     [](ImageLibWriterTest &t, QString *why) { return deleteEntry(t.library(), QStringLiteral("b"), why); },
     imageLibrary({{"a", block(10, 1)}, {"c", block(30, 3)}})},
    {"host_delete", threeEntries(), QByteArray(),
     [](ImageLibWriterTest &t, QString *) { return hostDelete(t.library(), QStringLiteral("b")); },
     imageLibrary({{"a", block(10, 1)}, {"c", block(30, 3)}}), false},
    {"create", QByteArray(), block(10, 1),
     [](ImageLibWriterTest &t, QString *why) {
         return lv::createLibrary(t.library(), lv::LibraryKind::ImageLibrary,
                                  {{QStringLiteral("a"), t.dataPath(), lv::ImageType::Bitmap}},
                                  localeNames(), why);
     },
     imageLibrary({{"a", block(10, 1)}})},
};

INSTANTIATE_TEST_SUITE_P(Rows, WriteFailure, ::testing::ValuesIn(kWriteFailures),
                         lvtest::RowName());

// Runs change in a child process that the system kills at its first write past
// limit bytes; answers the child's wait status.
int statusOfChangeKilledAt(qint64 limit, const std::function<void()> &change)
{
    // Only the child, where fork answers 0, lowers its limit and runs the change; the parent
    // waits.
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGXFSZ's default action dumps core, so with a core limit of 0 the killed child leaves
        // no core file.
        const rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // fork keeps the parent's signal dispositions, so the default is set explicitly to make
        // the system kill the child.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit capped {};
        ::getrlimit(RLIMIT_FSIZE, &capped);
        capped.rlim_cur = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &capped);
        // If the change finishes without being killed, _exit(0) ends the child without running
        // exit handlers or the test framework's teardown, and the status shows a normal exit.
        change();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

struct InterruptionRow {
    const char *name;
    std::function<bool(ImageLibWriterTest &, QString *)> change;
    // The library's size in bytes after the change completes.
    qint64 newSize;
    bool explains = true; // false: the host's change, which tells no reason
};

class Interruption : public ImageLibWriterTest, public ::testing::WithParamInterface<InterruptionRow>
{
};

// Blocks of several copying pieces, so that the kill falls before, among and
// after the pieces of the data area.
const QByteArray kBigLibrary = imageLibrary({{"a", block(1536 * 1024, 1)}, {"b", block(2048 * 1024, 2)}});
// The added data is 1 MiB and 7 bytes.
constexpr int kBigDataSize = 1024 * 1024 + 7;

// A change first writes its lock's lines (process id, program, host and the
// machine's ids), a little over 100 bytes; a limit this far past them falls
// in the first bytes of the new library, whatever the child's process id.
qint64 pastTheLock(const QString &dir)
{
    // Measured by making a real QLockFile in the same directory, so the size matches what Qt
    // writes for this process.
    QLockFile lock(dir + QStringLiteral("/measure.lock"));
    // tryLock(0) does not wait; if a lock cannot be made at all, 0 is answered along with a
    // failure.
    if (!lock.tryLock(0)) {
        ADD_FAILURE() << "no lock file can be made in " << dir.toStdString();
        return 0;
    }
    const qint64 size = QFileInfo(dir + QStringLiteral("/measure.lock")).size();
    lock.unlock();
    // 8 bytes of slack past the lock's size.
    return size + 8;
}

TEST_P(Interruption, LeavesTheOldLibraryAndABackupThatRefusesTheNextChange)
{
    const InterruptionRow &row = GetParam();
    dataFile(block(kBigDataSize, 3));
    // Four limits: just past the lock; 560, the header plus two directory entries, which falls
    // inside the new directory for an add (three entries) and in the data area for a delete (one
    // entry); half the new size; and one byte short of it.
    for (qint64 limit : {pastTheLock(dir()), qint64(kHeaderSize + 2 * kEntrySize), row.newSize / 2, row.newSize - 1}) {
        SCOPED_TRACE(testing::Message() << "killed at " << limit << " bytes");
        // Rewritten every round, because the previous round's last change succeeded.
        writeLibrary(kBigLibrary);
        const int status = statusOfChangeKilledAt(limit, [&] {
            QString why;
            row.change(*this, &why);
        });
        // The child must have died of SIGXFSZ; a normal exit means the change stayed under the
        // limit.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a failure does not print megabytes of both
        // arrays.
        EXPECT_TRUE(libraryBytes() == kBigLibrary);
        // The backup left by the killed child holds the old library's bytes.
        EXPECT_TRUE(readTestFile(backup()) == kBigLibrary);

        QString why;
        // The backup refuses the next change, the host's as well as the explaining ones.
        EXPECT_FALSE(row.change(*this, &why));
        if (row.explains) {
            EXPECT_TRUE(why.startsWith(QStringLiteral("a backup from an earlier change is in the way")))
                << why.toStdString();
        }
        EXPECT_TRUE(libraryBytes() == kBigLibrary);

        // What a person does after looking: the library is the right one.
        for (const auto &item : listing()) {
            if (item.first != "images.ilb") {
                ASSERT_TRUE(QFile::remove(dir() + QLatin1Char('/') + QString::fromStdString(item.first)));
            }
        }
        ASSERT_TRUE(row.change(*this, &why)) << why.toStdString();
        // Only the size is checked, and it must be the row's newSize.
        EXPECT_EQ(QFileInfo(library()).size(), row.newSize);
    }
}

// An add grows the file by one directory entry and kBigDataSize; a delete shrinks it by a's entry
// and its 1536 KiB block.
const InterruptionRow kInterruptions[] = {
    {"add",
     [](ImageLibWriterTest &t, QString *why) {
         return addEntry(t.library(), QStringLiteral("c"), t.dataPath(), lv::ImageType::Bitmap, why);
     },
     kBigLibrary.size() + kEntrySize + kBigDataSize},
    {"host_add",
     [](ImageLibWriterTest &t, QString *) {
         return hostAdd(t.library(), QStringLiteral("c"), t.dataPath(), lv::ImageType::Bitmap);
     },
     kBigLibrary.size() + kEntrySize + kBigDataSize, false},
    {"delete",
     [](ImageLibWriterTest &t, QString *why) { return deleteEntry(t.library(), QStringLiteral("a"), why); },
     kBigLibrary.size() - kEntrySize - 1536 * 1024},
    {"host_delete", [](ImageLibWriterTest &t, QString *) { return hostDelete(t.library(), QStringLiteral("a")); },
     kBigLibrary.size() - kEntrySize - 1536 * 1024, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, Interruption, ::testing::ValuesIn(kInterruptions),
                         lvtest::RowName());

// ---------------------------------------------------------------------------
// The host's entry points

TEST_F(ImageLibWriterTest, HostEntryPointsAnswerOneOrZero)
{
    writeLibrary(twoEntries());
    const QString data = dataFile(block(30, 3));
    // Type 2 is stored as it is given.
    EXPECT_EQ(CLvImages::LVLB_AddImageLib(library(), QStringLiteral("c"), data, 2), 1);
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"b", block(20, 2)}, {"c", block(30, 3), 2}}));
    // The same name again answers 0, and so does type 3 on the next line.
    EXPECT_EQ(CLvImages::LVLB_AddImageLib(library(), QStringLiteral("c"), data, 2), 0);
    EXPECT_EQ(CLvImages::LVLB_AddImageLib(library(), QStringLiteral("d"), data, 3), 0);
    EXPECT_EQ(CLvImages::LVLB_DelImageLib(library(), QStringLiteral("b")), 1);
    // "b" is already gone, so deleting it again answers 0.
    EXPECT_EQ(CLvImages::LVLB_DelImageLib(library(), QStringLiteral("b")), 0);
    EXPECT_EQ(libraryBytes(), imageLibrary({{"a", block(10, 1)}, {"c", block(30, 3), 2}}));
    // After two successes and three refusals, only the library remains in the directory.
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"images.ilb"});
}

} // namespace
