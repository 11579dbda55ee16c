// lvimages never destroys a file the user did not mean to replace, and checks
// what goes in. Each row runs one command in a directory of known files and
// says how it ends: the exit status, the exact lines on standard error and
// standard output, and which files are different afterwards (every other file,
// and the directory's list of names, is as it was; a refusal changes nothing).
#include "LvImagesCore.h"
#include "fileio/files.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace {

using lvtest::operator<<;

// The seed moves both vectors, so each seed yields a slide with its own bytes, and the snapshots
// can tell the fixture's slide files apart.
QByteArray slideBytes(int seed)
{
    return SlideBuilder().colour(2).vector(seed, 0, 500, 400).vector(0, seed, 300, 20).end().build();
}

// A standard (not placeable) metafile header: type 1, 9 words, version 0x0300.
const QByteArray kStandardMetafile = QByteArray::fromHex("010009000003220000000000") + QByteArray(32, '\0');
// A placeable metafile's key, then a standard header.
const QByteArray kPlaceableMetafile = QByteArray::fromHex("d7cdc69a") + QByteArray(18, '\0') + kStandardMetafile;

// Exactly 40 characters. Its first 32 plus "_other" makes a second name that is cut to the same 32
// bytes, as the collision rows need.
const QString kLongName = QStringLiteral("a_name_of_forty_characters_for_one_slide");

// One run of the tool and every visible outcome it must have. changed holds paths relative to the
// test directory, the same keys snapshot produces.
struct Row {
    const char *label;
    QStringList args;       // "{d}" stands for the directory
    int status;
    QString err;            // every line; "{d}" as above, "{bytes:FILE}" for FILE's size afterwards
    QString out;
    QStringList changed;    // files that are new or different afterwards
};

class SafeToolTest : public ::testing::TestWithParam<Row>
{
protected:
    // Every row starts from the same directory. It holds slides, including north/North, which
    // differ only in case, and two names that agree in their first 32 characters. It also holds a
    // picture, text, junk, two metafiles, libraries built through the core, output targets that
    // already exist, and a symbolic and a hard link to door.sld.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString door = write(QStringLiteral("door.sld"), slideBytes(1));
        const QString wall = write(QStringLiteral("wall.sld"), slideBytes(2));
        write(QStringLiteral("north.sld"), slideBytes(3));
        write(QStringLiteral("North.sld"), slideBytes(4));
        write(kLongName + QStringLiteral(".sld"), slideBytes(5));
        write(kLongName.left(32) + QStringLiteral("_other.sld"), slideBytes(6));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        write(QStringLiteral("pic.png"), encoded(picture, "PNG"));
        write(QStringLiteral("notes.txt"), "hello\n");
        write(QStringLiteral("junk.bin"), "junk!");
        write(QStringLiteral("standard.wmf"), kStandardMetafile);
        write(QStringLiteral("placeable.wmf"), kPlaceableMetafile);
        C_SLD slide;
        // door.txt is door.sld turned into text, so make has a valid input whose output can
        // collide with existing files.
        ASSERT_TRUE(lv::readSlideFile(door, &slide.slide, nullptr));
        const std::optional<QString> text = lv::slideToText(slide.slide, nullptr);
        ASSERT_TRUE(text);
        write(QStringLiteral("door.txt"), text->toUtf8());
        ASSERT_TRUE(lv::buildSlideLibrary({door, wall}, path(QStringLiteral("plan.slb")), lv::ProgressSink(), nullptr));
        // The host's build takes two files of one base name, as it always has.
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("twin"))));
        const QString twin = write(QStringLiteral("twin/door.sld"), slideBytes(7));
        // twins.slb stores two slides both named DOOR, which gives the extract rows an entry that
        // needs renaming.
        ASSERT_TRUE(lv::buildSlideLibrary({door, twin}, path(QStringLiteral("twins.slb")), lv::ProgressSink(), nullptr));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("lib"))));
        // lib/DOOR.sld is a library under a slide's file name. Extracting its DOOR entry into lib
        // would therefore write over the library itself.
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("plan.slb")), path(QStringLiteral("lib/DOOR.sld"))));
        ASSERT_TRUE(lv::createLibrary(path(QStringLiteral("icons.ilb")), lv::LibraryKind::ImageLibrary,
                                      {{QStringLiteral("DOOR"), door, lv::ImageType::Slide}},
                                      {lv::NameCodec(lv::localeEncoding())}, nullptr));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("sub"))));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("out"))));
        write(QStringLiteral("out/DOOR.sld"), "kept");
        write(QStringLiteral("out/WALL.sld"), "kept too");
        // Two more names for door.sld's file: link.sld through a symbolic link and hard.sld
        // through a second directory entry for the same file. The rows use them to check that
        // sameness goes by file and not by spelling.
        ASSERT_TRUE(QFile::link(door, path(QStringLiteral("link.sld"))));
        ASSERT_EQ(::link(QFile::encodeName(door).constData(), QFile::encodeName(path(QStringLiteral("hard.sld"))).constData()), 0);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        writeTestFile(path(name), bytes);
        return path(name);
    }
    // Expands "{d}" first. Then each "{bytes:FILE}" is replaced by FILE's current size. The match
    // is searched again from the start after every replacement, because the text has shifted. The
    // output text is expanded only after the run, so "{bytes:plan.slb}" gives the size of the
    // rebuilt library.
    QString expand(QString text) const
    {
        text.replace(QLatin1String("{d}"), m_dir.path());
        const QRegularExpression size(QStringLiteral("\\{bytes:([^}]*)\\}"));
        for (QRegularExpressionMatch m = size.match(text); m.hasMatch(); m = size.match(text))
            text.replace(m.capturedStart(), m.capturedLength(), QString::number(QFileInfo(path(m.captured(1))).size()));
        return text;
    }
    // Every file and directory under the test directory, with its bytes.
    std::map<QString, QByteArray> snapshot() const
    {
        std::map<QString, QByteArray> files;
        // Hidden and system entries are included, so no file the tool might touch is missed. A
        // directory is recorded with a marker rather than bytes, so a new directory still appears
        // as a new key.
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            const QString relative = QDir(m_dir.path()).relativeFilePath(name);
            files[relative] = it.fileInfo().isDir() ? QByteArray("(directory)") : readTestFile(name);
        }
        return files;
    }

    QTemporaryDir m_dir;
};

// Arguments are expanded before the run, and the expected error and output after it. The
// comparison uses std::string so a mismatch prints both texts.
TEST_P(SafeToolTest, EndsAsTheRowSays)
{
    const Row &row = GetParam();
    const std::map<QString, QByteArray> before = snapshot();
    QStringList args;
    for (const QString &arg : row.args)
        args << expand(arg);
    const ToolResult run = runLvImages(args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err.toStdString(), expand(row.err).toStdString());
    EXPECT_EQ(run.out.toStdString(), expand(row.out).toStdString());
    std::map<QString, QByteArray> after = snapshot();
    // A file listed in changed must be gone or different, and every other file must still exist
    // with the same bytes. Each file found is removed from after, so what remains is new. For
    // example, "into_a_new_directory" leaves "new" and "new/DOOR.sld", and both are listed.
    for (const auto &file : before) {
        const auto now = after.find(file.first);
        if (row.changed.contains(file.first)) {
            EXPECT_TRUE(now == after.end() || now->second != file.second) << "unchanged: " << file.first.toStdString();
        } else {
            ASSERT_TRUE(now != after.end()) << "gone: " << file.first.toStdString();
            EXPECT_EQ(now->second, file.second) << "changed: " << file.first.toStdString();
        }
        if (now != after.end())
            after.erase(now);
    }
    for (const auto &file : after)
        EXPECT_TRUE(row.changed.contains(file.first)) << "new: " << file.first.toStdString();
}

// Turns UTF-8 literals into the argument list that runLvImages takes.
QStringList cmd(std::initializer_list<const char *> words)
{
    QStringList args;
    for (const char *word : words)
        args << QString::fromUtf8(word);
    return args;
}

const QString kNotSlideLibrary = QStringLiteral("it exists and is not a slide library; give --force to replace it\n");

// A build never writes over one of its own inputs, and replaces no file but a
// slide library without --force.
const Row kBuildRows[] = {
    {"forgotten_library_name", cmd({"build", "{d}/door.sld", "{d}/wall.sld"}), 1,
     QStringLiteral("lvimages: {d}/door.sld: ") + kNotSlideLibrary, {}, {}},
    {"library_listed_as_a_slide", cmd({"build", "{d}/door.sld", "{d}/door.sld", "--force"}), 1,
     "lvimages: {d}/door.sld: it is the library being built; a build never writes over one of its slides\n", {}, {}},
    {"rebuild_that_lists_itself", cmd({"build", "{d}/plan.slb", "{d}/wall.sld", "{d}/plan.slb"}), 1,
     "lvimages: {d}/plan.slb: it is the library being built; a build never writes over one of its slides\n", {}, {}},
    {"library_is_a_hard_link_to_a_slide", cmd({"build", "{d}/hard.sld", "{d}/door.sld", "--force"}), 1,
     "lvimages: {d}/door.sld: it is the library being built; a build never writes over one of its slides\n", {}, {}},
    {"library_is_a_symlink_to_a_slide", cmd({"build", "{d}/link.sld", "{d}/wall.sld", "{d}/./door.sld", "--force"}), 1,
     "lvimages: {d}/./door.sld: it is the library being built; a build never writes over one of its slides\n", {}, {}},
    {"library_is_the_list", cmd({"build", "{d}/notes.txt", "--from-list", "{d}/notes.txt", "--force"}), 1,
     "lvimages: {d}/notes.txt: it is the input {d}/notes.txt; nothing is ever written over an input\n", {}, {}},
    {"over_a_text_file", cmd({"build", "{d}/notes.txt", "{d}/door.sld"}), 1,
     QStringLiteral("lvimages: {d}/notes.txt: ") + kNotSlideLibrary, {}, {}},
    {"over_an_image_library", cmd({"build", "{d}/icons.ilb", "{d}/door.sld"}), 1,
     QStringLiteral("lvimages: {d}/icons.ilb: ") + kNotSlideLibrary, {}, {}},
    {"over_a_directory", cmd({"build", "{d}/sub", "{d}/door.sld"}), 1,
     QStringLiteral("lvimages: {d}/sub: ") + kNotSlideLibrary, {}, {}},
    {"rebuild_of_a_slide_library", cmd({"build", "{d}/plan.slb", "{d}/wall.sld"}), 0,
     "built {d}/plan.slb: 1 slide, {bytes:plan.slb} bytes\n", {}, {"plan.slb"}},
    {"forced_over_a_text_file", cmd({"build", "{d}/notes.txt", "{d}/door.sld", "{d}/wall.sld", "--force"}), 0,
     "built {d}/notes.txt: 2 slides, {bytes:notes.txt} bytes\n", {}, {"notes.txt"}},
    {"new_library_quietly", cmd({"build", "{d}/new.slb", "{d}/door.sld", "--quiet"}), 0, {}, {}, {"new.slb"}},
};
INSTANTIATE_TEST_SUITE_P(Build, SafeToolTest, ::testing::ValuesIn(kBuildRows), lvtest::RowName());

// Every listed file is read, and must be a slide stored under a name of its own.
const Row kBuildInputRows[] = {
    {"picture_in_the_list", cmd({"build", "{d}/new.slb", "{d}/door.sld", "{d}/pic.png"}), 1,
     "lvimages: {d}/pic.png: it is not a slide: its test number is 0x9326, neither 0x1234 nor 0x3412\n", {}, {}},
    {"junk_in_the_list", cmd({"build", "{d}/new.slb", "{d}/junk.bin"}), 1,
     "lvimages: {d}/junk.bin: it is not a slide: it is too short for a slide header (31 bytes)\n", {}, {}},
    {"directory_in_the_list", cmd({"build", "{d}/new.slb", "{d}/door.sld", "{d}/sub"}), 1,
     "lvimages: {d}/sub: it is a directory, not a slide\n", {}, {}},
    {"missing_slide", cmd({"build", "{d}/new.slb", "{d}/nothere.sld"}), 1,
     "lvimages: {d}/nothere.sld: it does not exist\n", {}, {}},
    {"missing_slide_keeps_the_old_library", cmd({"build", "{d}/plan.slb", "{d}/door.sld", "{d}/nothere.sld"}), 1,
     "lvimages: {d}/nothere.sld: it does not exist\n", {}, {}},
    {"names_that_differ_in_case", cmd({"build", "{d}/new.slb", "{d}/north.sld", "{d}/door.sld", "{d}/North.sld"}), 1,
     "lvimages: {d}/North.sld: it would be stored as \"NORTH\", as {d}/north.sld is; only the first of the two "
     "could be found\n", {}, {}},
    {"names_alike_once_cut",
     cmd({"build", "{d}/new.slb", "{d}/a_name_of_forty_characters_for_one_slide.sld",
          "{d}/a_name_of_forty_characters_for_o_other.sld"}), 1,
     "lvimages: {d}/a_name_of_forty_characters_for_one_slide.sld: its name is cut to 32 bytes to fit the "
     "directory: it is stored as \"A_NAME_OF_FORTY_CHARACTERS_FOR_O\"\n"
     "lvimages: {d}/a_name_of_forty_characters_for_o_other.sld: its name is cut to 32 bytes to fit the "
     "directory: it is stored as \"A_NAME_OF_FORTY_CHARACTERS_FOR_O\"\n"
     "lvimages: {d}/a_name_of_forty_characters_for_o_other.sld: it would be stored as "
     "\"A_NAME_OF_FORTY_CHARACTERS_FOR_O\", as {d}/a_name_of_forty_characters_for_one_slide.sld is; only the "
     "first of the two could be found\n", {}, {}},
    {"long_name_is_cut_with_a_notice",
     cmd({"build", "{d}/new.slb", "{d}/a_name_of_forty_characters_for_one_slide.sld"}), 0,
     "lvimages: {d}/a_name_of_forty_characters_for_one_slide.sld: its name is cut to 32 bytes to fit the "
     "directory: it is stored as \"A_NAME_OF_FORTY_CHARACTERS_FOR_O\"\n"
     "built {d}/new.slb: 1 slide, {bytes:new.slb} bytes\n", {}, {"new.slb"}},
    {"long_name_cut_quietly",
     cmd({"build", "{d}/new.slb", "{d}/a_name_of_forty_characters_for_one_slide.sld", "--quiet"}), 0, {}, {},
     {"new.slb"}},
    {"no_slide_files", cmd({"build", "{d}/new.slb"}), 1, "lvimages: {d}/new.slb: no slide files are given\n", {}, {}},
};
// "missing_slide_keeps_the_old_library" leaves plan.slb unchanged, so every input is checked
// before anything is written. North and north are both stored as "NORTH", so the second is
// refused. The two long names print their cut notices first and are then refused as a collision.
INSTANTIATE_TEST_SUITE_P(BuildInput, SafeToolTest, ::testing::ValuesIn(kBuildInputRows), lvtest::RowName());

// Shared endings of the refusal messages. The rows prepend the path and, for an input, the input's
// own spelling.
const QString kExists = QStringLiteral("it exists; give --force to replace it\n");
const QString kInput = QStringLiteral("nothing is ever written over an input\n");

// make, render, dump -o and sheet replace a file only with --force, and never
// one of their inputs.
const Row kOutputRows[] = {
    {"make_over_a_file", cmd({"make", "{d}/door.txt", "-o", "{d}/wall.sld"}), 1,
     QStringLiteral("lvimages: {d}/wall.sld: ") + kExists, {}, {}},
    {"make_over_its_text", cmd({"make", "{d}/door.txt", "-o", "{d}/door.txt", "--force"}), 1,
     QStringLiteral("lvimages: {d}/door.txt: it is the input {d}/door.txt; ") + kInput, {}, {}},
    {"make_new", cmd({"make", "{d}/door.txt", "-o", "{d}/new.sld"}), 0, {}, {}, {"new.sld"}},
    {"make_forced", cmd({"make", "{d}/door.txt", "-o", "{d}/wall.sld", "--force"}), 0, {}, {}, {"wall.sld"}},
    {"render_over_a_file", cmd({"render", "{d}/door.sld", "-o", "{d}/pic.png"}), 1,
     QStringLiteral("lvimages: {d}/pic.png: ") + kExists, {}, {}},
    {"render_over_its_slide_through_a_link", cmd({"render", "{d}/link.sld", "-o", "{d}/door.sld", "--force"}), 1,
     QStringLiteral("lvimages: {d}/door.sld: it is the input {d}/link.sld; ") + kInput, {}, {}},
    {"render_over_its_library", cmd({"render", "{d}/plan.slb", "DOOR", "-o", "{d}/plan.slb", "--force"}), 1,
     QStringLiteral("lvimages: {d}/plan.slb: it is the input {d}/plan.slb; ") + kInput, {}, {}},
    {"render_forced", cmd({"render", "{d}/door.sld", "-o", "{d}/pic.png", "--force"}), 0, {}, {}, {"pic.png"}},
    {"dump_over_a_file", cmd({"dump", "{d}/door.sld", "-o", "{d}/notes.txt"}), 1,
     QStringLiteral("lvimages: {d}/notes.txt: ") + kExists, {}, {}},
    {"dump_over_its_slide_through_a_hard_link", cmd({"dump", "{d}/hard.sld", "-o", "{d}/door.sld", "--force"}), 1,
     QStringLiteral("lvimages: {d}/door.sld: it is the input {d}/hard.sld; ") + kInput, {}, {}},
    {"sheet_over_a_file", cmd({"sheet", "{d}/plan.slb", "-o", "{d}/pic.png"}), 1,
     QStringLiteral("lvimages: {d}/pic.png: ") + kExists, {}, {}},
    {"sheet_over_its_library", cmd({"sheet", "{d}/plan.slb", "-o", "{d}/plan.slb", "--force"}), 1,
     QStringLiteral("lvimages: {d}/plan.slb: it is the input {d}/plan.slb; ") + kInput, {}, {}},
};
// For an output given through a link, the refusal names the input as spelled on the command line
// ({d}/link.sld or {d}/hard.sld), while the path at the start of the message is the output. A
// refusal changes nothing even with --force.
INSTANTIATE_TEST_SUITE_P(Output, SafeToolTest, ::testing::ValuesIn(kOutputRows), lvtest::RowName());

// extract names every file first; a refusal writes nothing and makes no
// directory.
const Row kExtractRows[] = {
    {"over_two_files", cmd({"extract", "{d}/plan.slb", "-o", "{d}/out"}), 1,
     "lvimages: {d}/out: 2 files would be replaced, the first {d}/out/DOOR.sld; give --force to replace them\n", {},
     {}},
    {"over_one_file", cmd({"extract", "{d}/plan.slb", "WALL", "-o", "{d}/out"}), 1,
     "lvimages: {d}/out: 1 file would be replaced, the first {d}/out/WALL.sld; give --force to replace it\n", {}, {}},
    {"over_its_library", cmd({"extract", "{d}/lib/DOOR.sld", "-o", "{d}/lib", "--force"}), 1,
     QStringLiteral("lvimages: {d}/lib/DOOR.sld: it is the input {d}/lib/DOOR.sld; ") + kInput, {}, {}},
    {"forced", cmd({"extract", "{d}/plan.slb", "-o", "{d}/out", "--force"}), 0, {},
     "{d}/out/DOOR.sld\n{d}/out/WALL.sld\n", {"out/DOOR.sld", "out/WALL.sld"}},
    {"into_a_new_directory", cmd({"extract", "{d}/plan.slb", "DOOR", "-o", "{d}/new"}), 0, {}, "{d}/new/DOOR.sld\n",
     {"new", "new/DOOR.sld"}},
    {"renamed_with_a_notice", cmd({"extract", "{d}/twins.slb", "-o", "{d}/new"}), 0,
     "lvimages: {d}/twins.slb: entry #2 \"DOOR\" is written as DOOR~2.sld: an earlier entry takes DOOR.sld\n",
     "{d}/new/DOOR.sld\n{d}/new/DOOR~2.sld\n", {"new", "new/DOOR.sld", "new/DOOR~2.sld"}},
    {"renamed_quietly", cmd({"extract", "{d}/twins.slb", "-o", "{d}/new", "--quiet"}), 0, {},
     "{d}/new/DOOR.sld\n{d}/new/DOOR~2.sld\n", {"new", "new/DOOR.sld", "new/DOOR~2.sld"}},
    {"name_picking_two_quietly", cmd({"dump", "{d}/twins.slb", "DOOR", "-o", "{d}/new.txt", "--quiet"}), 0, {}, {},
     {"new.txt"}},
};
// "over_two_files" finds both existing files in out before writing anything and names only the
// first. The second DOOR of twins.slb becomes DOOR~2.sld, with a notice unless --quiet. A name
// matching two entries in dump still succeeds quietly.
INSTANTIATE_TEST_SUITE_P(Extract, SafeToolTest, ::testing::ValuesIn(kExtractRows), lvtest::RowName());

// Ends every --type refusal. The type named in it is the one given on the command line.
const QString kSlideForced = QStringLiteral(" (--force stores it as slide all the same)\n");

// add checks --type against the content, and never adds a library to itself.
const Row kAddRows[] = {
    {"junk_as_a_slide", cmd({"add", "{d}/icons.ilb", "JUNK", "{d}/junk.bin", "--type", "slide"}), 1,
     QStringLiteral("lvimages: {d}/junk.bin: it is not a slide: it is too short for a slide header (31 bytes)")
         + kSlideForced, {}, {}},
    {"picture_as_a_slide", cmd({"add", "{d}/icons.ilb", "PIC", "{d}/pic.png", "--type", "slide"}), 1,
     QStringLiteral("lvimages: {d}/pic.png: it is not a slide: its test number is 0x9326, neither 0x1234 nor 0x3412")
         + kSlideForced, {}, {}},
    {"junk_as_a_bitmap", cmd({"add", "{d}/icons.ilb", "JUNK", "{d}/junk.bin", "--type", "bitmap"}), 1,
     "lvimages: {d}/junk.bin: it is not a bitmap: no picture format Qt reads recognises it (--force stores it as "
     "bitmap all the same)\n", {}, {}},
    {"slide_as_a_metafile", cmd({"add", "{d}/icons.ilb", "M", "{d}/door.sld", "--type", "metafile"}), 1,
     "lvimages: {d}/door.sld: it is not a metafile: it has neither a placeable nor a standard metafile header "
     "(--force stores it as metafile all the same)\n", {}, {}},
    {"library_into_itself", cmd({"add", "{d}/icons.ilb", "SELF", "{d}/icons.ilb"}), 1,
     QStringLiteral("lvimages: {d}/icons.ilb: it is the input {d}/icons.ilb; ") + kInput, {}, {}},
    {"standard_metafile", cmd({"add", "{d}/icons.ilb", "M", "{d}/standard.wmf", "--type", "metafile"}), 0, {}, {},
     {"icons.ilb"}},
    {"placeable_metafile", cmd({"add", "{d}/icons.ilb", "M", "{d}/placeable.wmf", "--type", "metafile"}), 0, {}, {},
     {"icons.ilb"}},
    {"picture_as_a_bitmap", cmd({"add", "{d}/icons.ilb", "P", "{d}/pic.png", "--type", "bitmap"}), 0, {}, {},
     {"icons.ilb"}},
    {"slide_as_a_slide", cmd({"add", "{d}/icons.ilb", "W", "{d}/wall.sld", "--type", "slide"}), 0, {}, {},
     {"icons.ilb"}},
    {"junk_forced", cmd({"add", "{d}/icons.ilb", "JUNK", "{d}/junk.bin", "--type", "slide", "--force"}), 0, {}, {},
     {"icons.ilb"}},
    {"create_checks_too", cmd({"create", "{d}/new.ilb", "JUNK", "{d}/junk.bin", "--type", "slide"}), 1,
     QStringLiteral("lvimages: {d}/junk.bin: it is not a slide: it is too short for a slide header (31 bytes)")
         + kSlideForced, {}, {}},
};
// Each type is checked against the content: a slide must pass the header check, a bitmap must be
// readable by Qt, and a metafile must start with either header. "junk_forced" shows that --force
// skips the check. "create_checks_too" shows that a new library gets the same check.
INSTANTIATE_TEST_SUITE_P(Add, SafeToolTest, ::testing::ValuesIn(kAddRows), lvtest::RowName());

// Deleting an image library's last entry leaves a library with no entries,
// which add takes as one to add to again: no dead end.
TEST(EmptyImageLibrary, TakesAFirstEntryAgain)
{
    // Runs the tool's create, delete, list and add in order on one library. Each step starts from
    // the state the one before it left.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString library = dir.filePath(QStringLiteral("icons.ilb"));
    const QString door = dir.filePath(QStringLiteral("door.sld"));
    writeTestFile(door, slideBytes(1));
    ASSERT_EQ(runLvImages({QStringLiteral("create"), library, QStringLiteral("DOOR"), door}).status, 0);
    const ToolResult deleted = runLvImages({QStringLiteral("delete"), library, QStringLiteral("DOOR")});
    EXPECT_EQ(deleted.status, 0) << deleted.err.toStdString();
    // An empty library lists nothing at all on standard output.
    EXPECT_EQ(runLvImages({QStringLiteral("list"), library}).out, QByteArray());
    const ToolResult added = runLvImages({QStringLiteral("add"), library, QStringLiteral("WALL"), door});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(added.err, QString());
    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, QByteArray("WALL"));
    // The size equals slideBytes(1) because WALL was added from door.sld's bytes under a new name.
    EXPECT_EQ(listing.entries[0].size, slideBytes(1).size());
    // The host's own add still refuses an empty library, as it always has.
    EXPECT_EQ(runLvImages({QStringLiteral("delete"), library, QStringLiteral("WALL")}).status, 0);
    // After the tool empties the library again, the host's LVLB_AddImageLib returns 0 for it.
    EXPECT_EQ(CLvImages::LVLB_AddImageLib(library, QStringLiteral("WALL"), door, 2), 0);
}

// The core's test of sameness: by file, not by spelling.
TEST(SameFile, ByDeviceAndInode)
{
    // a and b hold equal bytes but are separate files. The symbolic link, the hard link and the
    // "/./" spelling all reach a itself.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.sld"));
    const QString b = dir.filePath(QStringLiteral("b.sld"));
    writeTestFile(a, "a");
    writeTestFile(b, "a");
    ASSERT_TRUE(QFile::link(a, dir.filePath(QStringLiteral("sym.sld"))));
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.filePath(QStringLiteral("hard.sld"))).constData()), 0);
    EXPECT_TRUE(lv::sameFile(a, dir.path() + QStringLiteral("/./a.sld")));
    EXPECT_TRUE(lv::sameFile(a, dir.filePath(QStringLiteral("sym.sld"))));
    EXPECT_TRUE(lv::sameFile(dir.filePath(QStringLiteral("hard.sld")), a));
    EXPECT_FALSE(lv::sameFile(a, b)) << "equal bytes are not the same file";
    EXPECT_FALSE(lv::sameFile(a, dir.filePath(QStringLiteral("none.sld"))));
    // A missing path is not the same file even as itself, so sameFile returns true only when both
    // paths exist.
    EXPECT_FALSE(lv::sameFile(dir.filePath(QStringLiteral("none.sld")), dir.filePath(QStringLiteral("none.sld"))));
}

} // namespace
