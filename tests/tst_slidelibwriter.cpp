// Building slide libraries: the bytes written, the reports to the host's
// callback in their order, and what a failed build leaves behind (nothing new,
// and the library that was there before, byte for byte).
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using lvtest::operator<<;

// A slide of exactly size bytes (at least 43) that draws: a colour, vectors,
// an end record, then padding.
QByteArray slideOfSize(int size, int seed = 0)
{
    // The length count starts at the header plus two bytes each for the colour and end records,
    // and each vector adds eight while it still fits. For size 50: 31 + 2 + 2 = 35, one vector
    // makes 43, a second would make 51, so the builder gives 43 bytes and seven zero bytes pad
    // them to 50.
    SlideBuilder builder;
    builder.colour(1);
    int length = SlideFormat::kHeaderSize + 2 + 2;
    for (int i = 0; length + 8 <= size; ++i, length += 8)
        builder.vector(10 * i + seed, 20, 300, 40 * i + seed);
    builder.end();
    QByteArray bytes = builder.build();
    // Zero bytes after the end record bring the slide to exactly size bytes. The library tests
    // rely on that size for the gaps between directory positions.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QByteArray libraryHeader()
{
    return SlideLibraryFormat::signature() + SlideLibraryFormat::headerTail();
}

QByteArray entry(const QByteArray &name, uint32_t position)
{
    // A directory entry as the tests expect it: the name in a field of kNameSize bytes, then the
    // slide's position as le32 writes it.
    return fixedField(name, SlideLibraryFormat::kNameSize) + le32(position);
}

QStringList messages()
{
    // Only the message texts of the recorded reports, in the order the callback received them;
    // codes and contexts are checked separately where they matter.
    QStringList texts;
    for (const Report &report : reports)
        texts << report.message;
    return texts;
}

class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // reports is shared with recordReport across every test, so it is emptied here to hold
        // only this test's reports.
        reports.clear();
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QString file(const QString &relative, const QByteArray &bytes) const
    {
        const QString where = path(relative);
        writeTestFile(where, bytes);
        return where;
    }

    // Everything in the working directory, to see that a failed build leaves
    // no temporary file.
    QStringList entries() const
    {
        // Hidden is included so that a temporary file whose name starts with a dot would show up
        // as well.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    int build(const QStringList &files, const QString &library)
    {
        // Goes through the host's entry point with recordReport as callback. The tests below
        // expect 1 for a written library and 0 otherwise.
        return CLvImages::createSlideLibrary(files, library, recordReport);
    }

    QTemporaryDir m_dir;
};

// A library from one slide is the 32-byte header, one 36-byte entry for DOOR at 104, a closing
// entry with an empty name that again holds 104, then the slide: 32 + 2·36 + 50 = 154 bytes.
TEST_F(WriterTest, OneSlideMakesA154ByteLibrary)
{
    const QByteArray door = slideOfSize(50);
    // The entry name is the slide's base name in capitals: door.sld gives DOOR.
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), door)}, path(QStringLiteral("plan.slb"))), 1);
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))),
              libraryHeader() + entry("DOOR", 104) + entry("", 104) + door);
    // The two opening messages start with a newline; the processing message names the file without
    // its directory.
    EXPECT_EQ(messages(), QStringList({QStringLiteral("\nSlide library creation started..."),
                                       QStringLiteral("\nCreating header"),
                                       QStringLiteral("Processing door.sld file")}));
    // Every report in a successful build carries code 1 and no context.
    for (const Report &report : reports) {
        EXPECT_EQ(report.code, 1);
        EXPECT_TRUE(report.nullContext);
    }
}

TEST_F(WriterTest, TwoSlidesMakeA300ByteLibrary)
{
    // Three entries put the first slide at 32 + 3·36 = 140; door's 100 bytes put wall at 240, and
    // the library ends at 300.
    const QByteArray door = slideOfSize(100, 1);
    const QByteArray wall = slideOfSize(60, 2);
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), door), file(QStringLiteral("wall.sld"), wall)},
                    path(QStringLiteral("plan.slb"))),
              1);
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))),
              libraryHeader() + entry("DOOR", 140) + entry("WALL", 240) + entry("", 140) + door + wall);
    // mid(2) skips the two opening messages, which the test above already checks.
    EXPECT_EQ(messages().mid(2), QStringList({QStringLiteral("Processing door.sld file"),
                                              QStringLiteral("Processing wall.sld file")}));
}

TEST_F(WriterTest, AFileThatCannotBeOpenedIsLeftOut)
{
    const QByteArray door = slideOfSize(100, 1);
    const QByteArray roof = slideOfSize(60, 2);
    // A directory named like a slide file: it has a status, but it cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("wall.sld"))));
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), door), path(QStringLiteral("wall.sld")),
                     file(QStringLiteral("roof.sld"), roof)},
                    path(QStringLiteral("plan.slb"))),
              1);
    // ROOF takes the place right after DOOR, as if wall.sld had never been listed.
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))),
              libraryHeader() + entry("DOOR", 140) + entry("ROOF", 240) + entry("", 140) + door + roof);
    // No report mentions wall at all, not even a failure.
    EXPECT_FALSE(messages().join(QString()).contains(QLatin1String("wall")));
}

// A socket has a status like any file but never opens: the host's build
// finds that out only as it copies, and writes the library again without it.
// Wherever it stands, the library and the reports are those of a build that
// never listed it.
class UnopenableFileTest : public WriterTest, public ::testing::WithParamInterface<int>
{
protected:
    QString socketFile(const QString &relative)
    {
        const QString where = path(relative);
        // The path is copied into sun_path without its NUL. The zero-initialised address supplies
        // the terminator, which is why the length must stay strictly below sun_path's size.
        const QByteArray native = QFile::encodeName(where);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        EXPECT_LT(size_t(native.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // Binding the Unix-domain socket creates the socket file at the path; the descriptor stays
        // open until TearDown.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        return where;
    }
    void TearDown() override
    {
        // m_socket stays -1 when socketFile was never called.
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int m_socket = -1;
};

TEST_P(UnopenableFileTest, IsLeftOutAndReportedNowhere)
{
    const QByteArray door = slideOfSize(100, 1);
    const QByteArray roof = slideOfSize(60, 2);
    QStringList files = {file(QStringLiteral("door.sld"), door), file(QStringLiteral("roof.sld"), roof)};
    // The socket goes in before door (0), between door and roof (1) or after roof (2).
    files.insert(GetParam(), socketFile(QStringLiteral("wall.sld")));
    ASSERT_EQ(build(files, path(QStringLiteral("plan.slb"))), 1);
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))),
              libraryHeader() + entry("DOOR", 140) + entry("ROOF", 240) + entry("", 140) + door + roof);
    EXPECT_EQ(messages(), QStringList({QStringLiteral("\nSlide library creation started..."),
                                       QStringLiteral("\nCreating header"), QStringLiteral("Processing door.sld file"),
                                       QStringLiteral("Processing roof.sld file")}));
    // No file is left from the first attempt (the socket is no entry of these).
    EXPECT_EQ(entries(), QStringList({QStringLiteral("door.sld"), QStringLiteral("plan.slb"),
                                      QStringLiteral("roof.sld")}));
}

INSTANTIATE_TEST_SUITE_P(Positions, UnopenableFileTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Each instance is named after where the socket was inserted.
                             return std::string(info.param == 0 ? "first" : info.param == 1 ? "middle" : "last");
                         });

// A device has a size of 0 whatever it gives when read: the host's build
// stores it as an entry of no bytes, and reads nothing of it.
TEST_F(WriterTest, ADeviceIsStoredWithTheSizeItsStatusGives)
{
    const QByteArray door = slideOfSize(100, 1);
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), door), QStringLiteral("/dev/zero")}, path(QStringLiteral("plan.slb"))),
              1);
    // ZERO's entry holds 240, right after door's 100 bytes. No bytes follow door's, because the
    // device is stored with a size of 0. The entry name is the device's base name in capitals.
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))),
              libraryHeader() + entry("DOOR", 140) + entry("ZERO", 240) + entry("", 140) + door);
    // The device is reported by its file name alone, like any slide file.
    EXPECT_EQ(messages().mid(2), QStringList({QStringLiteral("Processing door.sld file"),
                                              QStringLiteral("Processing zero file")}));
}

// One row of the checked build: a name for the case, what the second listed file is, and the
// outcome expected.
struct CheckedRow {
    const char *name;
    int size;          // a slide of that many bytes; 0: not a slide
    const char *device; // in place of the file, when given
    const char *reason; // the refusal after "PATH: "; null: built
};

class CheckedBuildTest : public WriterTest, public ::testing::WithParamInterface<CheckedRow>
{
};

// The checked build reads a small file whole in one call and checks it from
// memory, a large one or a device as the slide reader reads it: either way
// it writes the library the host's build writes, or refuses with one line.
TEST_P(CheckedBuildTest, BuildsWhatTheHostBuildsOrRefuses)
{
    const CheckedRow &row = GetParam();
    const QString door = file(QStringLiteral("door.sld"), slideOfSize(100, 1));
    // The second file is the device when one is given. Otherwise it is a slide of row.size bytes,
    // or 5000 'x' bytes that fail the test-number check.
    const QString tested = row.device ? QString::fromLatin1(row.device)
                                      : file(QStringLiteral("tested.sld"),
                                             row.size ? slideOfSize(row.size, 2) : QByteArray(5000, 'x'));
    const QString library = path(QStringLiteral("plan.slb"));
    QString why;
    // The checked build takes the locale's encoding for names and an empty progress sink; why
    // receives the refusal text.
    const bool built = lv::buildSlideLibrary({door, tested}, library, lv::ChangeOptions{lv::NameCodec(lv::localeEncoding())},
                                             lv::ProgressSink(), &why);
    if (row.reason) {
        EXPECT_FALSE(built);
        // The refusal is the tested file's full path, then ": " and the row's reason.
        EXPECT_EQ(why, tested + QStringLiteral(": ") + QLatin1String(row.reason));
        // A refused checked build writes no library at all.
        EXPECT_FALSE(QFile::exists(library));
        return;
    }
    ASSERT_TRUE(built) << why.toStdString();
    const QString reference = path(QStringLiteral("reference.slb"));
    // The host's build of the same two files into another path gives the bytes to compare with.
    ASSERT_EQ(build({door, tested}, reference), 1);
    EXPECT_EQ(readTestFile(library), readTestFile(reference));
}

const CheckedRow kCheckedRows[] = {
    {"small_slide_read_whole", 3000, nullptr, nullptr},
    {"slide_larger_than_what_is_read_whole", (1 << 20) + 4000, nullptr, nullptr},
    {"small_file_that_is_no_slide", 0, nullptr, "it is not a slide: its test number is 0x7878, neither 0x1234 nor 0x3412"},
    {"device_that_is_no_slide", 0, "/dev/zero", "it is not a slide: its test number is 0x0000, neither 0x1234 nor 0x3412"},
};

INSTANTIATE_TEST_SUITE_P(Rows, CheckedBuildTest, ::testing::ValuesIn(kCheckedRows), lvtest::RowName());

TEST_F(WriterTest, AnOldLibraryIsReplacedCompletely)
{
    // An old 1000-byte library must end as the 154-byte library of one 50-byte slide, so none of
    // the old tail may remain.
    const QString library = file(QStringLiteral("plan.slb"), QByteArray(1000, 'o'));
    const QByteArray door = slideOfSize(50);
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), door)}, library), 1);
    EXPECT_EQ(readTestFile(library).size(), 154);
    // Only the slide and the library are left: no temporary file stays behind.
    EXPECT_EQ(entries(), QStringList({QStringLiteral("door.sld"), QStringLiteral("plan.slb")}));
}

TEST_F(WriterTest, ALibraryPathWithoutExtensionIsUsedAsItComes)
{
    // The path is taken as given: no .slb is added to it.
    ASSERT_EQ(build({file(QStringLiteral("door.sld"), slideOfSize(50))}, path(QStringLiteral("plan"))), 1);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("door.sld"), QStringLiteral("plan")}));
}

TEST_F(WriterTest, WorksWithoutACallback)
{
    const QString library = path(QStringLiteral("plan.slb"));
    // Every call here passes a null callback. Success, a missing slide file, an empty list and a
    // target in a directory that does not exist must all return without reporting anywhere.
    EXPECT_EQ(CLvImages::createSlideLibrary({file(QStringLiteral("door.sld"), slideOfSize(50))}, library, nullptr),
              1);
    EXPECT_EQ(readTestFile(library).size(), 154);
    // gone.sld was never written, so this build fails.
    EXPECT_EQ(CLvImages::createSlideLibrary({path(QStringLiteral("gone.sld"))}, library, nullptr), 0);
    EXPECT_EQ(CLvImages::createSlideLibrary({}, library, nullptr), 0);
    // door.sld still exists from the first call; only the no directory is missing.
    EXPECT_EQ(CLvImages::createSlideLibrary({path(QStringLiteral("door.sld"))}, path(QStringLiteral("no/plan.slb")),
                                            nullptr),
              0);
}

// Built slides come back out through retrieval and draw exactly as the slide
// files they came from.
TEST_F(WriterTest, BuiltLibrariesReadBackAndDraw)
{
    const QStringList names = {QStringLiteral("door"), QStringLiteral("wall"), QStringLiteral("roof")};
    QStringList files;
    for (int i = 0; i < names.size(); ++i)
        files << file(names[i] + QStringLiteral(".sld"), slideOfSize(80 + 24 * i, i));
    const QString library = path(QStringLiteral("plan.slb"));
    ASSERT_EQ(build(files, library), 1);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        C_SLD fromLibrary, fromFile;
        // Retrieval is by base name, without the .sld extension.
        ASSERT_EQ(CLvImages::LVLB_GetSLD(fromLibrary, library, names[i]), 1);
        ASSERT_EQ(fromFile.OpenSLD(files[i]), 1);
        // The record lengths must match before the bytes are compared.
        ASSERT_EQ(fromLibrary.slide.dataLength, fromFile.slide.dataLength);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(fromLibrary.slide.data), fromLibrary.slide.dataLength),
                  QByteArray(reinterpret_cast<char *>(fromFile.slide.data), fromFile.slide.dataLength));
        QPixmap drawnFromLibrary(200, 100), drawnFromFile(200, 100);
        // Both pixmaps start as the same black image, so any difference comes from the drawing.
        drawnFromLibrary.fill(Qt::black);
        drawnFromFile.fill(Qt::black);
        ASSERT_EQ(fromLibrary.DrawSLD(drawnFromLibrary, 0, 0, 200, 100, 0), 1);
        ASSERT_EQ(fromFile.DrawSLD(drawnFromFile, 0, 0, 200, 100, 0), 1);
        EXPECT_EQ(drawnFromLibrary.toImage(), drawnFromFile.toImage());
        // A black image of the same size and format. Drawing must change at least one pixel, so
        // that the equality checked above is not just two blank images.
        QImage blank(drawnFromFile.size(), drawnFromFile.toImage().format());
        blank.fill(Qt::black);
        EXPECT_NE(drawnFromFile.toImage(), blank) << "the slide draws something";
    }
}

struct NameRow {
    const char *label;
    // The slide file's base name, from which the entry name is made.
    QString baseName;
    QByteArray field; // the 32 bytes stored, UTF-8
};

class WriterNameTest : public WriterTest, public ::testing::WithParamInterface<NameRow>
{
};

// Names are cut to the 32-byte field between characters, counting the bytes
// of their 8-bit form; a name that fills the field has no NUL.
TEST_P(WriterNameTest, NamesFitTheField)
{
    QTextCodec *saved = QTextCodec::codecForLocale();
    // The name's 8-bit form comes from the locale codec, so UTF-8 is set for the build and the
    // previous codec is put back afterwards.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    const int result = build({file(GetParam().baseName + QStringLiteral(".sld"), slideOfSize(50))},
                             path(QStringLiteral("plan.slb")));
    // Restored before the assertion, so a failed ASSERT cannot leave UTF-8 as the locale codec for
    // later tests.
    QTextCodec::setCodecForLocale(saved);
    ASSERT_EQ(result, 1);
    // Only the first directory entry is compared, taken at entryAt(0) for kEntrySize bytes.
    EXPECT_EQ(readTestFile(path(QStringLiteral("plan.slb"))).mid(SlideLibraryFormat::entryAt(0), SlideLibraryFormat::kEntrySize),
              entry(GetParam().field, 104));
}

const QString kEAcute(QChar(0x00e9));

INSTANTIATE_TEST_SUITE_P(
    Names, WriterNameTest,
    ::testing::Values(NameRow{"exactly_32_bytes", QString(32, QLatin1Char('k')), QByteArray(32, 'K')},
                      NameRow{"longer_than_32_bytes", QString(40, QLatin1Char('k')), QByteArray(32, 'K')},
                      NameRow{"two_byte_letter_across_the_end", QStringLiteral("a") + kEAcute.repeated(16),
                              (QStringLiteral("A") + QString(QChar(0x00c9)).repeated(15)).toUtf8()}),
    lvtest::RowName());

TEST_F(WriterTest, AnEmptyFirstNameGivesUpSilently)
{
    const QString library = path(QStringLiteral("plan.slb"));
    // ".sld" has an empty base name, so the first entry would have no name. The build returns 0
    // before any report and writes no file, even though door.sld is a valid slide.
    EXPECT_EQ(build({file(QStringLiteral(".sld"), slideOfSize(50)), file(QStringLiteral("door.sld"), slideOfSize(50))},
                    library),
              0);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(QFile::exists(library));
}

struct InputRow {
    const char *label;
    // Whether the file list holds a slide; without it the list is empty.
    bool withFiles;
    // Whether a library path is given; without it the path is an empty string.
    bool withLibrary;
};

class InvalidInputTest : public WriterTest, public ::testing::WithParamInterface<InputRow>
{
};

TEST_P(InvalidInputTest, IsRefusedWithOneReport)
{
    const QStringList files = GetParam().withFiles ? QStringList{file(QStringLiteral("door.sld"), slideOfSize(50))}
                                                   : QStringList{};
    EXPECT_EQ(build(files, GetParam().withLibrary ? path(QStringLiteral("plan.slb")) : QString()), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 0);
    // The refusal carries code 0, unlike the code 1 of a successful build's reports.
    EXPECT_EQ(reports[0].message, QStringLiteral("\nInvalid Input"));
    // No library file is created for refused input.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("plan.slb"))));
}

INSTANTIATE_TEST_SUITE_P(Inputs, InvalidInputTest,
                         ::testing::Values(InputRow{"no_files", false, true}, InputRow{"no_library", true, false},
                                           InputRow{"neither", false, false}),
                         lvtest::RowName());

class MissingFileTest : public WriterTest, public ::testing::WithParamInterface<int>
{
};

// Wherever the missing file stands in the list, its report is the only one.
TEST_P(MissingFileTest, IsTheOnlyReportAndTheOldLibraryStays)
{
    // An existing library whose bytes must survive the failed build.
    const QByteArray old = QByteArrayLiteral("the library that was there");
    const QString library = file(QStringLiteral("plan.slb"), old);
    QStringList files = {file(QStringLiteral("door.sld"), slideOfSize(50)),
                         file(QStringLiteral("wall.sld"), slideOfSize(60))};
    // gone.sld is never written. It goes in before door, between door and wall, or after wall.
    files.insert(GetParam(), path(QStringLiteral("gone.sld")));
    EXPECT_EQ(build(files, library), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 0);
    // The file is named without its directory. The processing messages for the slides before it
    // are not reported either.
    EXPECT_EQ(reports[0].message,
              QStringLiteral("\nCannot open file gone.sld. \nAn error occured. Slide library file creation failed."));
    // The old library stays byte for byte.
    EXPECT_EQ(readTestFile(library), old);
}

INSTANTIATE_TEST_SUITE_P(Positions, MissingFileTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == 0 ? "first" : info.param == 1 ? "middle" : "last");
                         });

TEST_F(WriterTest, ATargetThatCannotBeWrittenIsReported)
{
    const QString door = file(QStringLiteral("door.sld"), slideOfSize(50));
    // One target is a directory where the library should go; the other lies in a directory that
    // does not exist.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.slb"))));
    for (const QString &library : {path(QStringLiteral("missing/plan.slb")), path(QStringLiteral("folder.slb"))}) {
        SCOPED_TRACE(library.toStdString());
        std::vector<lv::BuildProgress> core;
        QString why;
        // This overload of the core build takes a BuildProgress callback and why. Each target must
        // give exactly one report, of kind Failed.
        EXPECT_FALSE(lv::buildSlideLibrary(
            {door}, library, [&core](const lv::BuildProgress &report) { core.push_back(report); }, &why));
        ASSERT_EQ(core.size(), 1u);
        EXPECT_EQ(core[0].kind, lv::BuildProgress::Kind::Failed);
        EXPECT_EQ(core[0].message, QStringLiteral("\n%1 file(s) failed to create.").arg(library));
        // The host's callback receives the same report with its code 1.
        reports.clear();
        EXPECT_EQ(build({door}, library), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, 1);
        EXPECT_EQ(reports[0].message, core[0].message);
        // why starts with the same line, then "It cannot be written: " and a system reason that is
        // not fixed, hence startsWith.
        EXPECT_TRUE(why.startsWith(QStringLiteral("%1 file(s) failed to create. It cannot be written: ").arg(library)))
            << why.toStdString();
    }
    // The directory in the target's place is neither removed nor replaced.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.slb"))).isDir());
    EXPECT_EQ(entries(), QStringList({QStringLiteral("door.sld"), QStringLiteral("folder.slb")}));
}

// A library past 4 GiB cannot be addressed by its 32-bit positions. Sparse
// files give the sizes without the disk space.
TEST_F(WriterTest, ALibraryPastFourGiBIsRefusedBeforeWriting)
{
    const QString library = file(QStringLiteral("plan.slb"), QByteArrayLiteral("old"));
    const auto sparse = [this](const QString &name, qint64 size) {
        // Each sparse file is created empty and then resized; its name is returned for the build's
        // file list.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
        return file.fileName();
    };
    const QString door = file(QStringLiteral("door.sld"), slideOfSize(50));
    const std::vector<std::pair<const char *, QStringList>> cases = {
        {"one file whose size cut to 32 bits looks small", {door, sparse(QStringLiteral("huge.sld"), (qint64(1) << 32) + 50)}},
        {"files that pass 4 GiB together",
         {sparse(QStringLiteral("big1.sld"), qint64(3) << 30), sparse(QStringLiteral("big2.sld"), qint64(1) << 30)}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.first);
        reports.clear();
        // Each case is refused with 0 and a single report with code 0.
        EXPECT_EQ(build(row.second, library), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, 0);
        EXPECT_EQ(reports[0].message,
                  QStringLiteral("\nThe slide library %1 would be larger than 4 GiB. Slide library file creation failed.")
                      .arg(library));
        // The old library's three bytes stay, because the size check comes before any write.
        EXPECT_EQ(readTestFile(library), QByteArrayLiteral("old"));
    }
}

struct ChangeRow {
    const char *label;
    // Applied to the path of wall.sld from inside the progress callback.
    void (*change)(const QString &path);
    const char *reason; // how the error goes on after the path of wall.sld
};

class ChangedSlideTest : public WriterTest, public ::testing::WithParamInterface<ChangeRow>
{
};

// The second slide file changes after it was listed, while the first one is
// being copied: the directory already promises its old size, so the build
// fails and the library that was there stays.
TEST_P(ChangedSlideTest, FailsTheBuildAndKeepsTheOldLibrary)
{
    const QByteArray old = QByteArrayLiteral("the library that was there");
    const QString library = file(QStringLiteral("plan.slb"), old);
    const QString door = file(QStringLiteral("door.sld"), slideOfSize(100));
    const QString wall = file(QStringLiteral("wall.sld"), slideOfSize(60));
    const QStringList before = entries();
    QString why;
    std::vector<lv::BuildProgress> core;
    const bool built = lv::buildSlideLibrary(
        {door, wall}, library,
        [&](const lv::BuildProgress &report) {
            core.push_back(report);
            // Only door's processing report triggers the change. It runs inside the callback, so
            // the build goes on with wall already changed.
            if (report.message == QLatin1String("Processing door.sld file"))
                GetParam().change(wall);
        },
        &why);
    EXPECT_FALSE(built);
    ASSERT_FALSE(core.empty());
    // Whatever reports came before, the last one is the Failed line naming the library.
    EXPECT_EQ(core.back().kind, lv::BuildProgress::Kind::Failed);
    EXPECT_EQ(core.back().message, QStringLiteral("\n%1 file(s) failed to create.").arg(library));
    // why is the failure line, then the full path of wall.sld and the row's reason.
    EXPECT_EQ(why, QStringLiteral("%1 file(s) failed to create. %2 %3").arg(library, wall, QLatin1String(GetParam().reason)));
    EXPECT_EQ(readTestFile(library), old);
    // No name may appear that was not there before the build, so no temporary file is left.
    for (const QString &name : entries())
        EXPECT_TRUE(before.contains(name)) << "left behind: " << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedSlideTest,
    ::testing::Values(
        ChangeRow{"removed", [](const QString &p) { QFile::remove(p); },
                  "cannot be opened any more: No such file or directory"},
        ChangeRow{"shortened", [](const QString &p) { QFile(p).resize(10); }, "is now 10 bytes long, not 60."},
        ChangeRow{"grown", [](const QString &p) { QFile(p).resize(70); }, "is now 70 bytes long, not 60."},
        ChangeRow{"replaced_by_a_directory",
                  [](const QString &p) {
                      // The file is removed first, so that a directory can take its path.
                      QFile::remove(p);
                      QDir().mkpath(p);
                  },
                  "cannot be opened any more: file to open is a directory"}),
    lvtest::RowName());

// The file size limit makes the Nth byte written fail, as a full disk would:
// for every N short of the whole library the build fails, the old library
// stays byte for byte and no temporary file is left; with room for every byte
// the build succeeds.
TEST_F(WriterTest, AWriteThatFailsAtAnyByteKeepsTheOldLibrary)
{
    const QByteArray old(1000, 'o'); // larger than the limits: only new writes are held back
    const QString library = file(QStringLiteral("plan.slb"), old);
    const QStringList files = {file(QStringLiteral("door.sld"), slideOfSize(100)),
                               file(QStringLiteral("wall.sld"), slideOfSize(60))};
    const QStringList before = entries();
    // The full library: 32 + 3·36 + 100 + 60 = 300 bytes.
    constexpr rlim_t kLibrarySize = 300;

    rlimit saved = {};
    // The current limits are kept, so that each build can put them back.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so that a write past the limit fails with an error instead of ending the
    // test process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    const auto buildWithin = [&](rlim_t bytes) {
        rlimit limit = saved;
        // Only the soft limit changes; the hard limit stays as it was.
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const int result = build(files, library);
        // Restored right after the build, so the test's own reads and directory checks run without
        // the limit.
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        return result;
    };
    // Every limit from 0 to 299 bytes stops the writing somewhere inside the 300-byte library.
    for (rlim_t bytes = 0; bytes < kLibrarySize; ++bytes) {
        SCOPED_TRACE(bytes);
        reports.clear();
        ASSERT_EQ(buildWithin(bytes), 0);
        ASSERT_FALSE(reports.empty());
        // Whatever came before, the last report is the failure line naming the library.
        EXPECT_EQ(reports.back().message, QStringLiteral("\n%1 file(s) failed to create.").arg(library));
        ASSERT_EQ(readTestFile(library), old);
        ASSERT_EQ(entries(), before);
    }
    // With room for all 300 bytes the build succeeds.
    EXPECT_EQ(buildWithin(kLibrarySize), 1);
    // The handler that SIGXFSZ had before the test is restored.
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(readTestFile(library).size(), int(kLibrarySize));
}

} // namespace
