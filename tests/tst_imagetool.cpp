// lvimages create, add and delete: the libraries they write, the kind of
// image they tell from a file's content, and their refusals: one line on
// standard error, a non-zero status, and every file as it was.
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// Encodes a 4 by 3 image filled with one colour through Qt's writer for the given format. The
// expected libraries are built from a fresh call in the same run rather than from fixed bytes, so
// a different Qt encoder changes nothing here.
QByteArray picture(const char *format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 10));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// The checksum of this PNG's header puts 12 34 at bytes 29 and 30, where a
// slide keeps its byte-order test number.
QByteArray pngWithASlideTestNumber()
{
    QImage image(14, 365, QImage::Format_Grayscale8);
    image.fill(0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // ADD_FAILURE rather than an assertion, because the function must still return bytes. The row
    // still runs, but the test is marked failed once the encoder no longer puts the number at
    // offsets 29 and 30.
    if (buffer.data().mid(29, 2) != QByteArray("\x12\x34", 2))
        ADD_FAILURE() << "the PNG's header no longer carries a slide's test number";
    return buffer.data();
}

QByteArray slide()
{
    // Two vectors with a colour change between them, then the end mark. Tests build the expected
    // library from a second call and compare it with what the tool stored from an earlier one, so
    // each call must give the same bytes.
    return SlideBuilder().vector(0, 0, 100, 50).colour(3).vector(100, 50, 0, 0).end().build();
}

// Placeable metafiles begin with the key D7 CD C6 9A.
QByteArray placeableMetafile()
{
    // The key followed by 18 filler bytes, 22 in all. The filler is no drawing, and kKinds still
    // expects type 1, so the kind is told from the leading key.
    return QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(18, '\x01');
}

QByteArray png()
{
    return picture("PNG");
}

QByteArray bmp()
{
    return picture("BMP");
}

QByteArray text()
{
    // Content with no picture key, for the cases where no kind can be told.
    return QByteArrayLiteral("plain text, not a picture\n");
}

// status stays -1, and out and err stay empty, when the tool times out or does not end normally.
// Any check for status 0 then fails.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

using Listing = std::map<std::string, std::string>;

// Each test gets its own temporary directory, which QTemporaryDir removes when the fixture is
// destroyed.
class ImageToolTest : public ::testing::Test
{
public:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The canonical path resolves symbolic links, so paths built here match the paths the tool
    // puts in its messages, such as the backup in the refusal rows.
    QString dir() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString path(const char *name) const { return dir() + QLatin1Char('/') + QString::fromUtf8(name); }
    void write(const char *name, const QByteArray &bytes) const { writeTestFile(path(name), bytes); }
    QByteArray read(const char *name) const { return readTestFile(path(name)); }

    // Run in the directory, so that files are named as a person names them.
    ToolRun run(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setWorkingDirectory(dir());
        tool.start(QStringLiteral(LVIMAGES_TOOL), arguments);
        ToolRun result;
        // Thirty seconds at most. A hang or crash leaves the ToolRun at its defaults instead of
        // reading partial output.
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
            return result;
        result.status = tool.exitCode();
        result.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(tool.readAllStandardError());
        return result;
    }

    // Maps each file name, hidden ones included, to its whole content. Comparing two listings
    // catches a file added, removed or changed.
    Listing listing() const
    {
        Listing files;
        for (const QFileInfo &info : QDir(dir()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            files[info.fileName().toStdString()] = readTestFile(info.filePath()).toStdString();
        return files;
    }

private:
    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------------------
// What the commands write

struct KindRow {
    const char *name;
    // A function rather than bytes, so the content is made when each test runs and not when the
    // table is initialised.
    QByteArray (*content)();
    QStringList options;
    // The type number the library should store: 0 for a picture, 1 for a metafile and 2 for a
    // slide, going by the rows below.
    quint16 type;
};

class KindOfImage : public ImageToolTest, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(KindOfImage, CreateStoresTheFileAsTheOnlyEntry)
{
    const QByteArray content = GetParam().content();
    write("data", content);
    const ToolRun result = run(QStringList{QStringLiteral("create"), QStringLiteral("images.ilb"),
                                           QStringLiteral("pic"), QStringLiteral("data")}
                               + GetParam().options);
    EXPECT_EQ(result.err, QString());
    EXPECT_EQ(result.status, 0);
    // The library must hold exactly one entry, named pic, with the file's bytes unchanged and the
    // row's type.
    EXPECT_EQ(read("images.ilb"), imageLibrary({{"pic", content, GetParam().type}}));
}

// The fifth row expects a picture even though bytes 29 and 30 carry the slide test number, so that
// number alone does not make a file a slide. The last two rows show that --force with --type wins
// over the content.
const KindRow kKinds[] = {
    {"slide_told_from_its_header", slide, {}, 2},
    {"placeable_metafile_told_from_its_key", placeableMetafile, {}, 1},
    {"png_told_by_the_picture_reader", png, {}, 0},
    {"bmp_told_by_the_picture_reader", bmp, {}, 0},
    {"png_holding_a_slide_test_number_is_a_picture", pngWithASlideTestNumber, {}, 0},
    // A type that is not what the content is needs --force (tst_safetool
    // holds the refusals without it).
    {"forced_type_for_content_of_no_known_kind", text,
     {QStringLiteral("--type"), QStringLiteral("metafile"), QStringLiteral("--force")}, 1},
    {"forced_type_overrules_the_content", png, {QStringLiteral("--type"), QStringLiteral("slide"), QStringLiteral("--force")}, 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, KindOfImage, ::testing::ValuesIn(kKinds),
                         lvtest::RowName());

TEST_F(ImageToolTest, CreateAddAndDeleteChangeOnlyTheLibrary)
{
    const QByteArray pic = png();
    write("pic.png", pic);
    write("door.sld", slide());
    // Each step works on the library the previous step left, so the order matters. After the
    // delete, only door is left, and it keeps the slide type.
    const std::vector<std::pair<QStringList, QByteArray>> steps = {
        {{QStringLiteral("create"), QStringLiteral("images.ilb"), QStringLiteral("pic"), QStringLiteral("pic.png")},
         imageLibrary({{"pic", pic, 0}})},
        {{QStringLiteral("add"), QStringLiteral("images.ilb"), QStringLiteral("door"), QStringLiteral("door.sld")},
         imageLibrary({{"pic", pic, 0}, {"door", slide(), 2}})},
        {{QStringLiteral("delete"), QStringLiteral("images.ilb"), QStringLiteral("pic")},
         imageLibrary({{"door", slide(), 2}})},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.first.join(QLatin1Char(' ')).toStdString());
        const ToolRun result = run(step.first);
        EXPECT_EQ(result.err, QString());
        EXPECT_EQ(result.out, QString());
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read("images.ilb"), step.second);
        // QDir sorts by name by default, and System also lists sockets and pipes. The three names
        // expected mean no backup or temporary file of any kind is left after a step.
        EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  (QStringList{QStringLiteral("door.sld"), QStringLiteral("images.ilb"), QStringLiteral("pic.png")}));
    }
}

// A pattern removes every entry it matches in one change, keeps the others
// and their blocks in order with trailing bytes, and lists what it removed.
struct DeletePatternRow {
    const char *name;
    const char *pattern;
    std::vector<ImageLibraryEntry> left;
    // The names removed, one per line, in the order they stood in the library.
    const char *removed; // standard output
};

class DeletePattern : public ImageToolTest, public ::testing::WithParamInterface<DeletePatternRow>
{
};

std::vector<ImageLibraryEntry> fourEntries()
{
    // Entry order pic, door, Dome, wall. Each row's left keeps this order minus the matches.
    return {{"pic", png(), 0}, {"door", slide(), 2}, {"Dome", bmp(), 0}, {"wall", placeableMetafile(), 1}};
}

TEST_P(DeletePattern, RemovesEveryEntryThatMatches)
{
    // The trailing bytes must survive the delete unchanged, after the last remaining block.
    write("images.ilb", imageLibrary(fourEntries(), "trailing"));
    const ToolRun result = run({QStringLiteral("delete"), QStringLiteral("images.ilb"), QString::fromUtf8(GetParam().pattern)});
    EXPECT_EQ(result.err, QString());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, QString::fromUtf8(GetParam().removed));
    EXPECT_EQ(read("images.ilb"), imageLibrary(GetParam().left, "trailing"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("images.ilb")});
}

// "D*" matches door and Dome whatever their case. "?i?" needs three characters with i in the
// middle, so only pic. "*L" matches wall, again ignoring case. "*" removes all four, leaving an
// empty library with only the trailing bytes.
const DeletePatternRow kDeletePatterns[] = {
    {"star_any_case", "D*", {{"pic", png(), 0}, {"wall", placeableMetafile(), 1}}, "door\nDome\n"},
    {"question_marks", "?i?", {{"door", slide(), 2}, {"Dome", bmp(), 0}, {"wall", placeableMetafile(), 1}}, "pic\n"},
    {"last_character", "*L", {{"pic", png(), 0}, {"door", slide(), 2}, {"Dome", bmp(), 0}}, "wall\n"},
    {"every_entry", "*", {}, "pic\ndoor\nDome\nwall\n"},
};

INSTANTIATE_TEST_SUITE_P(Rows, DeletePattern, ::testing::ValuesIn(kDeletePatterns), lvtest::RowName());

// ---------------------------------------------------------------------------
// Refusals

struct RefusalRow {
    const char *name;
    // Runs after pic.png is written and before the snapshot, so every file it makes must also come
    // out untouched.
    std::function<void(ImageToolTest &)> arrange;
    QStringList arguments;
    // The expected standard error without its newline, which the test adds.
    const char *line; // {backup}: the backup's canonical path
};

class Refusal : public ImageToolTest, public ::testing::WithParamInterface<RefusalRow>
{
};

TEST_P(Refusal, IsOneLineOnStandardErrorAndChangesNothing)
{
    write("pic.png", png());
    // The order matters. The snapshot is taken only after arrange, so the comparison covers the
    // files the row itself set up.
    GetParam().arrange(*this);
    const Listing before = listing();
    const ToolRun result = run(GetParam().arguments);
    EXPECT_NE(result.status, 0);
    // {backup} becomes the canonical path of images.bak, and exactly one newline must follow, so
    // the message is a single line.
    EXPECT_EQ(result.err, QString::fromUtf8(GetParam().line)
                              .replace(QStringLiteral("{backup}"), path("images.bak"))
                              + QLatin1Char('\n'));
    EXPECT_EQ(result.out, QString());
    // No file created, removed or changed, backups and half-written libraries included.
    EXPECT_EQ(listing(), before);
}

void libraryHoldingPic(ImageToolTest &t)
{
    t.write("images.ilb", imageLibrary({{"pic", png(), 0}}));
}

void libraryAndLeftoverBackup(ImageToolTest &t)
{
    libraryHoldingPic(t);
    // Any images.bak beside the library makes add and delete refuse, whatever it holds.
    t.write("images.bak", "the library before a change that was cut short");
}

QStringList words(const char *line)
{
    // Splits on single spaces with no quoting. No shell runs, so "p?x*" reaches the tool
    // literally, and no argument can contain a space.
    return QString::fromUtf8(line).split(QLatin1Char(' '));
}

// Exact names are matched with case, so "PIC" misses pic, while a pattern such as "D*" ignores
// case. "p?x*" matches nothing in a library holding only pic.
const RefusalRow kRefusals[] = {
    {"create_over_an_existing_file", [](ImageToolTest &t) { t.write("images.ilb", "not to be lost"); },
     words("create images.ilb pic pic.png"),
     "lvimages: images.ilb: it already exists; a new library is never written over a file"},
    {"create_from_content_of_no_known_kind", [](ImageToolTest &t) { t.write("notes.txt", text()); },
     words("create images.ilb notes notes.txt"),
     "lvimages: notes.txt: its kind of image cannot be told from its content; give --type bitmap, metafile or slide"},
    {"create_from_a_missing_file", [](ImageToolTest &) {}, words("create images.ilb pic missing.png"),
     "lvimages: missing.png: it cannot be opened: No such file or directory"},
    {"add_a_name_taken", libraryHoldingPic, words("add images.ilb pic pic.png"),
     "lvimages: images.ilb: an entry named \"pic\" is already there"},
    {"add_to_a_slide", [](ImageToolTest &t) { t.write("door.sld", slide()); }, words("add door.sld pic pic.png"),
     "lvimages: door.sld: it is neither a slide library nor an image library"},
    {"add_beside_a_leftover_backup", libraryAndLeftoverBackup, words("add images.ilb new pic.png"),
     "lvimages: images.ilb: a backup from an earlier change is in the way: {backup}; compare it with the library, "
     "keep the right one, and remove {backup}"},
    {"add_with_an_unknown_type", libraryHoldingPic, words("add images.ilb new pic.png --type png"),
     "lvimages: --type takes bitmap, metafile or slide, not \"png\""},
    {"add_without_a_file", libraryHoldingPic, words("add images.ilb new"), "lvimages: expected LIBRARY NAME FILE"},
    {"delete_a_name_missing", libraryHoldingPic, words("delete images.ilb PIC"),
     "lvimages: images.ilb: it holds no entry named \"PIC\" (names must match exactly, case included)"},
    {"delete_beside_a_leftover_backup", libraryAndLeftoverBackup, words("delete images.ilb pic"),
     "lvimages: images.ilb: a backup from an earlier change is in the way: {backup}; compare it with the library, "
     "keep the right one, and remove {backup}"},
    {"delete_a_pattern_matching_nothing", libraryHoldingPic, words("delete images.ilb p?x*"),
     "lvimages: images.ilb: no entry's name matches \"p?x*\""},
    {"delete_from_an_empty_library", [](ImageToolTest &t) { t.write("images.ilb", imageLibrary({})); },
     words("delete images.ilb pic"),
     "lvimages: images.ilb: it holds no entry named \"pic\" (names must match exactly, case included)"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Refusal, ::testing::ValuesIn(kRefusals),
                         lvtest::RowName());

} // namespace
