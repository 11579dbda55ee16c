// lvimages in scripts: standard input and output as "-", JSON listings and
// headers, libraries cut short, each command's own help, and sheet options.
// Each table row is a command line and what it must end with: the exit
// status, the exact line on standard error, and what standard output holds.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lvtest::operator<<;

// A 400 by 300 slide in colour 1 whose second vector starts where the first ends. door.sld holds
// these same bytes, so a row piping kDoor in can compare its output with the file's output byte
// for byte.
const QByteArray kDoor = SlideBuilder(400, 300).colour(1).vector(0, 0, 399, 299).vector(399, 299, 10, 200).end().build();
// The third builder argument makes this slide big-endian, which InfoJson expects as byteOrder
// "big". It holds one fill of three vertices between two fill(0, -1) records, counted there as one
// polygon, and an offset vector after it.
const QByteArray kWall = SlideBuilder(800, 500, true).colour(3).fill(0, -1).fill(5, 5).fill(90, 5).fill(90, 60).fill(0, -1).offset(1, 2, 30, 40).end().build();
// The text that make turns into a slide. door.txt holds it, so the make row can set piped text
// against the same text read from a file.
const QString kDoorText = QStringLiteral("high 400 300\ncolour 1\nvector 0 0 399 299\nend\n");

// Every test gets the directory that ScratchDirTest prepares. path() names a file in it and
// write() puts bytes there and returns the path, as the JSON tests use it.
class Scripting : public ScratchDirTest
{
protected:
    // Files every row may name: a slide, a slide library and an image library.
    void SetUp() override
    {
        // This must run before the writes below, which put their files in the directory it sets
        // up.
        ScratchDirTest::SetUp();
        write(QStringLiteral("door.sld"), kDoor);
        // DOOR is entry 1 and WALL is entry 2. The --long test depends on this order when it
        // expects 400 300 before 800 500.
        write(QStringLiteral("plan.slb"), SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).build());
        // The first entry is a PNG bitmap and the second is the door slide, so an image library
        // lists a bitmap and then a slide.
        write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, encodedPhoto()).entry("Door", 2, kDoor).build());
        write(QStringLiteral("door.txt"), kDoorText.toUtf8());
    }
    // A 6 by 4 solid blue picture encoded as PNG, which becomes the bitmap entry of pics.ilb.
    static QByteArray encodedPhoto()
    {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return encoded(image, "PNG");
    }
    // The command line with every {NAME} made the path of NAME in the directory.
    QStringList expand(const QStringList &args) const
    {
        // Only a word both opening with { and closing with } is replaced. For example "{ref.png}"
        // becomes path("ref.png"), while "-" and "--format" pass through unchanged.
        QStringList expanded;
        for (QString arg : args) {
            if (arg.startsWith(QLatin1Char('{')) && arg.endsWith(QLatin1Char('}')))
                arg = path(arg.mid(1, arg.size() - 2));
            expanded << arg;
        }
        return expanded;
    }
    // Expected error lines write {DIR}/ for the scratch directory; this puts its real path there
    // before comparing.
    QString expandText(QString text) const { return text.replace(QLatin1String("{DIR}/"), m_dir.path() + QLatin1Char('/')); }
};

// ---------------------------------------------------------------------------
// "-" for standard input and output

struct PipeCase {
    const char *name;
    QStringList args;
    // Empty for rows that read no input.
    QByteArray input;    // on standard input
    // The exit status the command must end with.
    int status;
    QString err;         // exactly, {DIR}/ standing for the directory
    // When empty, standard output is checked only on failure, and must then be empty.
    QStringList same;    // when given, standard output is what this command writes to standard output
    // Empty means the reference command's own standard output is the expected bytes.
    QString sameFile;    // ... or to this file ({NAME}), when the command writes one
};

// Each row runs in a fresh scratch directory, with SetUp's four files written again.
class Pipes : public Scripting, public testing::WithParamInterface<PipeCase>
{
};

TEST_P(Pipes, CommandEndsAsExpected)
{
    const PipeCase &row = GetParam();
    // The row's input goes to the tool on standard input, and its arguments get their {NAME} paths
    // first.
    const ToolResult run = runLvImages(expand(row.args), row.input);
    // On a wrong status, the tool's error text is printed to explain it.
    EXPECT_EQ(run.status, row.status) << run.err.toStdString();
    EXPECT_EQ(run.err, expandText(row.err));
    // The reference command runs without input and must succeed; its file output or its standard
    // output becomes what the piped run must match.
    if (!row.same.isEmpty()) {
        const ToolResult reference = runLvImages(expand(row.same));
        ASSERT_EQ(reference.status, 0) << reference.err.toStdString();
        // sameFile is wrapped in a list only so that expand can turn {NAME} into a path.
        const QByteArray expected = row.sameFile.isEmpty() ? reference.out : readTestFile(expand({row.sameFile}).at(0));
        // Guards against an empty expected value, which an empty piped output would match
        // trivially.
        EXPECT_FALSE(expected.isEmpty());
        // A plain == comparison keeps the failure message to the first 200 bytes rather than
        // dumping two whole pictures.
        EXPECT_TRUE(run.out == expected) << run.out.left(200).toStdString();
    } else if (row.status != 0) {
        EXPECT_TRUE(run.out.isEmpty()) << "a failure writes nothing on standard output";
    }
}

// Shared by every command that needs a library file: list, extract, sheet, and info with an entry
// name.
const char *const kNoLibraryFromInput = "lvimages: -: a library cannot come from standard input: give its file\n";

// Output format comes either from the -o file's suffix or, for -o -, from --format, given in any
// case ("BMP" matches a .bmp file). The dump row shows that WALL piped in dumps as the library
// entry does. An empty input fails against the 31-byte slide header, and a library piped to render
// is recognised and refused with its own line.
INSTANTIATE_TEST_SUITE_P(
    Rows, Pipes,
    testing::Values(
        PipeCase{"render_png_to_standard_output", {"render", "{door.sld}", "-o", "-"}, {}, 0, "",
                 {"render", "{door.sld}", "-o", "{ref.png}"}, "{ref.png}"},
        PipeCase{"render_svg_named_by_format", {"render", "{plan.slb}", "WALL", "-o", "-", "--format", "svg"}, {}, 0, "",
                 {"render", "{plan.slb}", "WALL", "-o", "{ref.svg}"}, "{ref.svg}"},
        PipeCase{"render_bmp_named_by_format", {"render", "{door.sld}", "-o", "-", "--format", "BMP", "--size", "40x30"}, {}, 0, "",
                 {"render", "{door.sld}", "-o", "{ref.bmp}", "--size", "40x30"}, "{ref.bmp}"},
        PipeCase{"render_bitmap_entry_to_standard_output", {"render", "{pics.ilb}", "PHOTO", "-o", "-"}, {}, 0, "",
                 {"render", "{pics.ilb}", "PHOTO", "-o", "{ref.png}"}, "{ref.png}"},
        PipeCase{"render_slide_from_standard_input", {"render", "-", "-o", "-"}, kDoor, 0, "",
                 {"render", "{door.sld}", "-o", "{ref.png}"}, "{ref.png}"},
        PipeCase{"dump_from_standard_input", {"dump", "-"}, kWall, 0, "", {"dump", "{plan.slb}", "WALL"}, {}},
        PipeCase{"dump_to_standard_output_by_name", {"dump", "{door.sld}", "-o", "-"}, {}, 0, "", {"dump", "{door.sld}"}, {}},
        PipeCase{"make_from_standard_input_to_standard_output", {"make", "-", "-o", "-", "--order", "big"}, kDoorText.toUtf8(), 0, "",
                 {"make", "{door.txt}", "-o", "{ref.sld}", "--order", "big"}, "{ref.sld}"},
        PipeCase{"sheet_to_standard_output", {"sheet", "{plan.slb}", "-o", "-"}, {}, 0, "",
                 {"sheet", "{plan.slb}", "-o", "{ref.png}"}, "{ref.png}"},
        PipeCase{"list_of_standard_input", {"list", "-"}, {}, 1, kNoLibraryFromInput, {}, {}},
        PipeCase{"extract_from_standard_input", {"extract", "-", "-o", "{out}"}, {}, 1, kNoLibraryFromInput, {}, {}},
        PipeCase{"sheet_of_standard_input", {"sheet", "-", "-o", "{out.png}"}, {}, 1, kNoLibraryFromInput, {}, {}},
        PipeCase{"entry_of_standard_input", {"info", "-", "DOOR"}, {}, 1, kNoLibraryFromInput, {}, {}},
        PipeCase{"library_piped_in_as_a_slide", {"render", "-", "-o", "-"},
                 SlideLibraryBuilder().slide("DOOR", kDoor).build(), 1,
                 "lvimages: -: it is a library, and a library cannot come from standard input: give its file and the "
                 "name of a slide in it\n", {}, {}},
        PipeCase{"nothing_on_standard_input", {"info", "-"}, {}, 1,
                 "lvimages: -: it is too short for a slide header (31 bytes)\n", {}, {}},
        PipeCase{"unknown_format_on_standard_output", {"render", "{door.sld}", "-o", "-", "--format", "nosuch"}, {}, 1,
                 "lvimages: -: \"nosuch\" is not a picture format lvimages writes (give --format png, jpg, bmp, ...)\n", {}, {}}),
    lvtest::RowName());

// Piped or named, info must describe the slide alike; only the first line differs, since it names
// the source.
TEST_F(Scripting, InfoFromStandardInputIsTheFilesInfo)
{
    const ToolResult piped = runLvImages({QStringLiteral("info"), QStringLiteral("-")}, kDoor);
    const ToolResult file = runLvImages({QStringLiteral("info"), path(QStringLiteral("door.sld"))});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    // section(..., 1) drops the first line of each output and keeps all the rest.
    EXPECT_EQ(QString::fromUtf8(piped.out).section(QLatin1Char('\n'), 1),
              QString::fromUtf8(file.out).section(QLatin1Char('\n'), 1));
    // The piped source is named "-" in the first line.
    EXPECT_TRUE(piped.out.startsWith("slide: -\n"));
}

// A binary picture or slide would garble a terminal: refused with one line,
// nothing written. The terminal is a pseudo-terminal that script(1) opens.
TEST_F(Scripting, BinaryOutputToATerminalIsRefused)
{
    // Each row is a command string for a shell and the single line it must print.
    struct Row {
        const char *name;
        QString command;
        QString err;
    } rows[] = {
        {"png", QStringLiteral("render %1 -o -").arg(path(QStringLiteral("door.sld"))),
         QStringLiteral("lvimages: -: standard output is a terminal: redirect it to a file or a pipe")},
        {"slide", QStringLiteral("make %1 -o -").arg(path(QStringLiteral("door.txt"))),
         QStringLiteral("lvimages: -: standard output is a terminal: redirect it to a file or a pipe")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // script -q runs quietly, -e passes on the child's exit status, and -c gives the command;
        // /dev/null takes the typescript so no file is left.
        QProcess script;
        script.start(QStringLiteral("script"), {QStringLiteral("-qec"), QStringLiteral(LVIMAGES_TOOL " ") + row.command,
                                                QStringLiteral("/dev/null")});
        // If script(1) is not installed, the test fails here with that reason.
        ASSERT_TRUE(script.waitForStarted()) << "script(1) is needed for this test";
        // Closing input leaves the command nothing to read from the terminal.
        script.closeWriteChannel();
        ASSERT_TRUE(script.waitForFinished(60000));
        // Passed on by -e, this is lvimages' own status.
        EXPECT_EQ(script.exitCode(), 1);
        // Everything the program wrote reached the one terminal: the line alone.
        EXPECT_EQ(QString::fromUtf8(script.readAllStandardOutput()).trimmed(), row.err);
    }
}

// ---------------------------------------------------------------------------
// JSON

QJsonObject jsonOf(const ToolResult &run)
{
    // On a parse failure the raw output is shown, and the empty object returned makes the later
    // field checks fail too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return document.object();
}

// Record counts per kind, keyed by each kind's name, in the form list --json and info --json must
// give under "records". The loop walks every kind from 0 up to Count.
QJsonObject countsOf(const QByteArray &slide)
{
    const lv::SlideSummary s = lv::summarizeSlide(slideFrom(slide)->slide);
    QJsonObject counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts.insert(lv::slideRecordKindName(lv::SlideRecordKind(k)), s.records[k]);
    return counts;
}

TEST_F(Scripting, ListJsonHoldsEveryFieldOfList)
{
    // The second name is two raw bytes that Big5 must decode to the 測 expected below; nameHex
    // keeps the bytes as stored.
    const SlideLibraryBuilder plan = SlideLibraryBuilder().slide("DOOR", kDoor).slide("\xb4\xfa", kWall);
    const QString library = write(QStringLiteral("names.slb"), plan.build());
    const ToolResult run = runLvImages({QStringLiteral("list"), library, QStringLiteral("--json"),
                                        QStringLiteral("--encoding"), QStringLiteral("big5")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject document = jsonOf(run);
    EXPECT_EQ(document.value(QStringLiteral("library")).toString(), library);
    EXPECT_EQ(document.value(QStringLiteral("kind")).toString(), QStringLiteral("slide library"));
    // The encoding is given as typed, "big5", but reported under its canonical name "Big5".
    EXPECT_EQ(document.value(QStringLiteral("encoding")).toString(), QStringLiteral("Big5"));
    EXPECT_EQ(document.value(QStringLiteral("fileSize")).toInt(), plan.build().size());
    const QJsonArray entries = document.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    // Positions count from 1 while positionOf counts from 0. Each entry also carries its slide
    // header's screen size and record counts.
    const QJsonObject expected[] = {
        {{"position", 1}, {"name", "DOOR"}, {"nameHex", "444f4f52"}, {"type", "slide"}, {"offset", int(plan.positionOf(0))},
         {"size", kDoor.size()}, {"cut", false}, {"highX", 400}, {"highY", 300}, {"records", countsOf(kDoor)}},
        {{"position", 2}, {"name", QString::fromUtf8("測")}, {"nameHex", "b4fa"}, {"type", "slide"},
         {"offset", int(plan.positionOf(1))}, {"size", kWall.size()}, {"cut", false}, {"highX", 800}, {"highY", 500},
         {"records", countsOf(kWall)}},
    };
    // Whole-object equality makes any missing or extra field fail.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(entries.at(i).toObject(), expected[i]) << QJsonDocument(entries.at(i).toObject()).toJson().toStdString();
}

TEST_F(Scripting, ListJsonOfAnImageLibraryGivesSlidesTheirDimensions)
{
    const ToolResult run = runLvImages({QStringLiteral("list"), path(QStringLiteral("pics.ilb")), QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject document = jsonOf(run);
    EXPECT_EQ(document.value(QStringLiteral("kind")).toString(), QStringLiteral("image library"));
    const QJsonArray entries = document.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("bitmap"));
    // A bitmap entry carries no slide fields at all, rather than zeros.
    EXPECT_FALSE(entries.at(0).toObject().contains(QStringLiteral("highX"))) << "a bitmap has no slide header";
    EXPECT_EQ(entries.at(1).toObject().value(QStringLiteral("highX")).toInt(), 400);
    // A slide inside an image library is summarised as one in a slide library.
    EXPECT_EQ(entries.at(1).toObject().value(QStringLiteral("records")).toObject(), countsOf(kDoor));
}

TEST_F(Scripting, ListLongAddsDimensionsAfterTheColumnsOfList)
{
    const QString library = path(QStringLiteral("plan.slb"));
    const ToolResult plain = runLvImages({QStringLiteral("list"), library});
    const ToolResult wide = runLvImages({QStringLiteral("list"), library, QStringLiteral("--long")});
    ASSERT_EQ(wide.status, 0) << wide.err.toStdString();
    // The plain listing's lines are the prefix of each wide line, in the same order.
    const QStringList lines = QString::fromUtf8(plain.out).split(QLatin1Char('\n'));
    // --long appends a tab, the width and the height, and changes nothing before them.
    EXPECT_EQ(QString::fromUtf8(wide.out), lines.at(0) + QStringLiteral("\t400\t300\n") + lines.at(1) + QStringLiteral("\t800\t500\n"));
    const ToolResult pics = runLvImages({QStringLiteral("list"), path(QStringLiteral("pics.ilb")), QStringLiteral("--long")});
    EXPECT_TRUE(pics.out.startsWith("PHOTO\tbitmap\t")) << pics.out.toStdString();
    // A bitmap entry ends with two "-" columns where a slide's dimensions go.
    EXPECT_TRUE(pics.out.split('\n').at(0).endsWith("\t-\t-")) << "a bitmap has no slide dimensions";
}

TEST_F(Scripting, InfoJsonHoldsEveryHeaderFieldAndTheCounts)
{
    const ToolResult run = runLvImages({QStringLiteral("info"), path(QStringLiteral("plan.slb")), QStringLiteral("WALL"),
                                        QStringLiteral("--json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The expected values are read from the library's own summary, so the test checks the JSON's
    // fields rather than re-deriving the header.
    const lv::SlideSummary s = lv::summarizeSlide(slideFrom(kWall)->slide);
    // recordBytes is the slide size less its 31-byte header. aspect is the stored integer divided
    // by 1e7, with the integer kept beside it. The "slide" field is the library path with the
    // entry name in parentheses.
    const QJsonObject expected{
        {"slide", path(QStringLiteral("plan.slb")) + QStringLiteral("(WALL)")},
        {"highX", 800}, {"highY", 500}, {"byteOrder", "big"}, {"level", s.header.level}, {"type", s.header.type},
        {"id", lv::slideIdText(s.header.id)}, {"idHex", QString::fromLatin1(s.header.id.toHex())},
        {"aspect", s.header.aspect / 1e7}, {"aspectStored", qint64(s.header.aspect)}, {"hardwareFill", s.header.hardwareFill},
        {"recordBytes", kWall.size() - 31}, {"records", countsOf(kWall)}, {"polygons", 1}, {"endRecord", true},
        {"abandoned", false}, {"unreadBytes", 0},
    };
    // Exact equality, so a field added to info --json must be added here too.
    EXPECT_EQ(jsonOf(run), expected) << run.out.toStdString();
}

TEST_F(Scripting, InfoShowsTheAspectAsARatioBesideItsStoredValue)
{
    // A 1601 by 1000 screen gives an aspect that is not a round ratio.
    const QString slide = write(QStringLiteral("aspect.sld"), SlideBuilder(1601, 1000).end().build());
    const ToolResult run = runLvImages({QStringLiteral("info"), slide});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The stored value is taken from the same slide rebuilt, so the test does not depend on how
    // the builder computes it.
    const quint32 stored = lv::summarizeSlide(slideFrom(SlideBuilder(1601, 1000).end().build())->slide).header.aspect;
    // The ratio is printed to four places, then the stored integer: a stored 16010000 would show
    // as "1.6010 (stored 16010000)".
    EXPECT_TRUE(run.out.contains(QStringLiteral("\naspect: %1 (stored %2)\n")
                                     .arg(QString::number(stored / 1e7, 'f', 4)).arg(stored).toUtf8()))
        << run.out.toStdString();
}

// ---------------------------------------------------------------------------
// Libraries cut short

TEST_F(Scripting, ACutLibrarySaysWhereTheFileEnds)
{
    const SlideLibraryBuilder plan =
        SlideLibraryBuilder().slide("DOOR", kDoor).slide("WALL", kWall).slide("LAST", kDoor);
    // The file ends 20 bytes into WALL, so LAST, after it, has none of its data in the file.
    const int cutAt = int(plan.positionOf(1)) + 20; // 20 bytes into WALL
    const QString library = write(QStringLiteral("cut.slb"), plan.build().left(cutAt));
    // LAST's position still comes from the directory, which lies before the cut.
    const QString lastAt = QString::number(plan.positionOf(2));
    // The text listing: the bytes present, and one notice.
    ToolResult run = runLvImages({QStringLiteral("list"), library});
    // A cut library still lists with status 0, and the notice goes to standard error.
    EXPECT_EQ(run.status, 0);
    // Sizes are the bytes actually present: WALL 20, LAST 0.
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("DOOR\tslide\t%1\t%2\nWALL\tslide\t%3\t20\nLAST\tslide\t%4\t0\n")
                  .arg(plan.positionOf(0)).arg(kDoor.size()).arg(plan.positionOf(1)).arg(lastAt));
    // One notice counts both cut entries but details only the first.
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: 2 entries are cut short; the first: its entry \"WALL\" is cut short: it "
                                      "claims %2 bytes at position %3, but the file ends at byte %4, 20 bytes into them\n")
                           .arg(library).arg(kWall.size()).arg(plan.positionOf(1)).arg(cutAt));
    // JSON: each entry says whether it is cut, and why it cannot be read.
    run = runLvImages({QStringLiteral("list"), library, QStringLiteral("--json")});
    const QJsonArray entries = jsonOf(run).value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries.at(0).toObject().value(QStringLiteral("cut")).toBool());
    // An entry partly present is cut, and its size is the 20 bytes that remain.
    EXPECT_TRUE(entries.at(1).toObject().value(QStringLiteral("cut")).toBool());
    EXPECT_EQ(entries.at(1).toObject().value(QStringLiteral("size")).toInt(), 20);
    EXPECT_TRUE(entries.at(2).toObject().value(QStringLiteral("cut")).toBool());
    const QString lastCutOff = QStringLiteral("its entry \"LAST\" is cut off: the file ends at byte %1, before the entry's "
                                              "data at byte %2").arg(cutAt).arg(lastAt);
    // Only an entry that cannot be read carries a "problem" text, the same one that info fails
    // with.
    EXPECT_EQ(entries.at(2).toObject().value(QStringLiteral("problem")).toString(), lastCutOff);
    // Fetching an entry says the same, by either way of finding it.
    for (const QString &typed : {QStringLiteral("LAST"), QStringLiteral("#3")}) {
        run = runLvImages({QStringLiteral("info"), library, typed});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: %2\n").arg(library, lastCutOff));
    }
    // The entry before the cut is whole.
    run = runLvImages({QStringLiteral("dump"), library, QStringLiteral("DOOR")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
}

// ---------------------------------------------------------------------------
// Help

struct HelpCase {
    const char *name;
    QStringList args;
    int status;
    // An empty value means standard output must be empty.
    QString outStart; // the start of standard output
    QString err;
};

// A plain parameterised test, since help needs no files.
class Help : public testing::TestWithParam<HelpCase>
{
};

TEST_P(Help, ShowsTheCommandsOwnUsage)
{
    const HelpCase &row = GetParam();
    const ToolResult run = runLvImages(row.args);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(run.err, row.err);
    // The unknown-command row alone expects nothing on standard output, with status 2 rather than
    // 1.
    if (row.outStart.isEmpty())
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    else
        EXPECT_TRUE(QString::fromUtf8(run.out).startsWith(row.outStart)) << run.out.toStdString();
}

// Only the start of render's help is fixed: its usage forms, one-line summary, and the first
// option lines.
const QString kRenderHelp = QStringLiteral(
    "Usage: lvimages render SLIDE | LIBRARY NAME | - -o OUT.png|OUT.svg|- [--format FORMAT] [--size WxH|W|xH] "
    "[--background COLOUR] [--force]\n"
    "  render SLIDE | LIBRARY NAME | - -o OUT.pdf [--page A4|A3|letter|WxHmm] [--orientation portrait|landscape] "
    "[--background COLOUR] [--force]\n"
    "  render SLIDE | LIBRARY NAME | - -o OUT.dxf [--scale UNITS] [--force]\n"
    "  render SLIDE... | LIBRARY NAME... | --all LIBRARY... -o DIR/ [--format png|svg|pdf|dxf|...] [-j N] [--force]\n\n"
    "Draw a slide, or decode a bitmap entry, into a picture, a page of PDF or (a slide) a DXF drawing (- reads the "
    "slide from standard input, -o - writes to standard output); or many into a directory.\n\nOptions:\n  -o, --output FILE        Where to write.\n  --size WxH   ");

// "help render" and "render --help" must give the same text. "help" and "--help" alone give the
// general usage.
INSTANTIATE_TEST_SUITE_P(
    Rows, Help,
    testing::Values(HelpCase{"help_command", {"help", "render"}, 0, kRenderHelp, ""},
                    HelpCase{"command_then_help_option", {"render", "--help"}, 0, kRenderHelp, ""},
                    HelpCase{"help_alone", {"help"}, 0, "Usage: lvimages COMMAND [ARGUMENTS]\n", ""},
                    HelpCase{"help_option_alone", {"--help"}, 0, "Usage: lvimages COMMAND [ARGUMENTS]\n", ""},
                    HelpCase{"help_on_an_unknown_command", {"help", "paint"}, 2, "",
                             "lvimages: unknown command \"paint\" (see lvimages --help)\n"},
                    HelpCase{"list_help_without_output_option", {"list", "-h"}, 0,
                             "Usage: lvimages list LIBRARY [--long | --json]\n\nOne line per entry: name, type, position "
                             "and size, tab-separated.\n\nOptions:\n  --long ", ""}),
    lvtest::RowName());

// Covers all eleven commands. Their help must end with an Examples section of at least two lines,
// each of which runs that very command.
TEST(HelpText, EveryCommandHasExamplesOfItself)
{
    for (const char *command : {"add", "build", "create", "delete", "dump", "extract", "info", "list", "make", "render", "sheet"}) {
        SCOPED_TRACE(command);
        const ToolResult run = runLvImages({QStringLiteral("help"), QLatin1String(command)});
        EXPECT_EQ(run.status, 0);
        const QString text = QString::fromUtf8(run.out);
        const int examples = text.indexOf(QStringLiteral("\nExamples:\n"));
        ASSERT_GE(examples, 0) << text.toStdString();
        // 11 is the length of "\nExamples:\n". Blank lines are skipped, and every line after the
        // heading must be an example, so Examples is the last section.
        const QStringList lines = text.mid(examples + 11).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), 2);
        for (const QString &line : lines)
            EXPECT_TRUE(line.contains(QStringLiteral("lvimages %1 ").arg(QLatin1String(command)))) << line.toStdString();
    }
}

// ---------------------------------------------------------------------------
// sheet options

TEST_F(Scripting, SheetOnWhiteIsPrintable)
{
    const QString sheet = path(QStringLiteral("sheet.png"));
    // One column of two cells (DOOR and WALL) at 120 by 90 each, on white.
    const ToolResult run = runLvImages({QStringLiteral("sheet"), path(QStringLiteral("plan.slb")), QStringLiteral("-o"), sheet,
                                        QStringLiteral("--background"), QStringLiteral("white"), QStringLiteral("--columns"),
                                        QStringLiteral("1"), QStringLiteral("--cell"), QStringLiteral("120x90")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage picture(sheet);
    // One column of two cells, each the drawing, its padding and a label.
    EXPECT_EQ(picture.width(), 120 + 16);
    // Two cells of equal height stacked in one column.
    EXPECT_EQ(picture.height() % 2, 0);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255)) << "the sheet is the background";
    // The label under the first drawing is dark on the white.
    int darkLabelPixels = 0;
    // The label's rows start below the 8 of padding, the 90 of drawing and 2 more (y = 100), and
    // end halfway down, where the second cell begins.
    for (int y = 8 + 90 + 2; y < picture.height() / 2; ++y)
        for (int x = 0; x < picture.width(); ++x)
            darkLabelPixels += qGray(picture.pixel(x, y)) < 96;
    EXPECT_GT(darkLabelPixels, 10);
}

TEST_F(Scripting, SheetOptionsRefuseBadValues)
{
    // Each row gives options for a sheet command that would otherwise succeed, and the exact line
    // it must fail with.
    struct Row {
        const char *name;
        QStringList options;
        QString err;
    } rows[] = {
        {"cell_of_no_width", {QStringLiteral("--cell"), QStringLiteral("0x50")},
         QStringLiteral("lvimages: --cell takes WIDTHxHEIGHT, each 1 to 4096, not \"0x50\"\n")},
        {"cell_too_wide", {QStringLiteral("--cell"), QStringLiteral("5000x50")},
         QStringLiteral("lvimages: --cell takes WIDTHxHEIGHT, each 1 to 4096, not \"5000x50\"\n")},
        {"no_colour", {QStringLiteral("--background"), QStringLiteral("pale")},
         QStringLiteral("lvimages: \"pale\" is not a colour\n")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString out = path(QStringLiteral("bad.png"));
        // The bad options go after the output, so only their values make the command fail.
        const ToolResult run = runLvImages(QStringList{QStringLiteral("sheet"), path(QStringLiteral("plan.slb")),
                                                       QStringLiteral("-o"), out} + row.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.err);
        // A refused option must not leave a picture behind.
        EXPECT_FALSE(QFile::exists(out));
    }
}

} // namespace
