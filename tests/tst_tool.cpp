// The lvimages tool run as a person runs it: exit status 0 and the promised
// output on success; on failure a non-zero status, one line on standard error
// naming the file at fault, and no output file.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lvtest::operator<<;

// Starts out as a crashed run with exit code -1, so a tool that never starts fails every later
// check on the run.
struct ToolRun {
    int exitCode = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

// Prints a run in full, so each failed expectation streamed with << run shows the exit code and
// both streams.
std::ostream &operator<<(std::ostream &os, const ToolRun &run)
{
    return os << "exit " << run.exitCode << (run.crashed ? " (crashed)" : "") << "\nstdout: " << run.out.toStdString()
              << "\nstderr: " << run.err.toStdString();
}

// Runs the tool whose path LVIMAGES_TOOL gives, feeds input on standard input, and collects both
// streams once it exits.
ToolRun runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(LVIMAGES_TOOL), arguments);
    ToolRun run;
    // When the tool cannot start, the run keeps its defaults and a failure is recorded instead of
    // waiting on a process that is not there.
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << LVIMAGES_TOOL;
        return run;
    }
    process.write(input);
    // Closing the write channel gives the tool end of input; make reading - would otherwise wait
    // for more text.
    process.closeWriteChannel();
    // After 60 seconds the tool is killed and waited for, so the run is still read back and
    // reported, with a failure added.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "lvimages did not finish";
    }
    // A normal exit with any code counts as not crashed; the failure tests need a normal exit with
    // a non-zero code.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Builds one slide in the given byte order with a record of each kind that info counts.
// InfoDescribesHeaderAndRecords expects vector 2, offset 1, endpoint 1, fill 5, colour 2, end 1
// and skip 1 from it. The five fills make one polygon. The three raw bytes after the end record
// are the tail that info reports as not interpreted.
SlideBuilder sampleSlide(bool bigEndian)
{
    SlideBuilder b(1000, 500, bigEndian);
    b.colour(1).vector(0, 0, 1000, 500).offset(1, 2, 3, 4).endpoint(5, -5);
    b.fill(0, -1).fill(100, 100).fill(900, 50).fill(500, 450).fill(0, -1).word(0x8001);
    b.colour(3).vector(0, 500, 1000, 0).end().raw("\x01\x02\x03");
    return b;
}

// Each test gets its own temporary directory, removed with the fixture; SetUp fails the test at
// once if it cannot be made.
class Tool : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes the bytes under the name in the test directory and returns the full path, so
    // arguments can be built in one expression.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString p = path(name);
        writeTestFile(p, bytes);
        return p;
    }

    QTemporaryDir m_dir;
};

// ----- failures -------------------------------------------------------------------

struct FailureCase {
    const char *name;
    // Arguments, given a function that writes a file into the test directory
    // and answers its path.
    std::function<QStringList(const std::function<QString(const char *, QByteArray)> &file,
                              const std::function<QString(const char *)> &path)>
        arguments;
    const char *namedFile; // a file of the test directory the message names, or ""
    const char *output;    // an output the failure must not leave behind, or ""
};

// The little-endian sample, used wherever a failure is about the arguments and not the slide.
const QByteArray kSlide = sampleSlide(false).build();
// A vector, then an offset, and no end record; InfoReportsAnAbandonedSlide expects info to call it
// abandoned, with 5 bytes not interpreted.
const QByteArray kAbandoned = SlideBuilder().vector(1, 2, 3, 4).offset(1, 1, 1, 1).build();

class ToolFailure : public Tool, public testing::WithParamInterface<FailureCase>
{
};

// Each case must fail the same way: a normal exit with a non-zero code, nothing on standard
// output, and one line on standard error that starts with the tool's name.
TEST_P(ToolFailure, OneLineOnStandardErrorAndNonZeroExit)
{
    // Adapters from the cases' plain strings to the fixture's file and path, handed to each case
    // so it builds its arguments inside this test's directory.
    auto write = [&](const char *name, QByteArray bytes) { return file(QString::fromLatin1(name), bytes); };
    auto name = [&](const char *n) { return path(QString::fromLatin1(n)); };
    const ToolRun run = runTool(GetParam().arguments(write, name));

    EXPECT_FALSE(run.crashed) << run;
    EXPECT_NE(run.exitCode, 0) << run;
    EXPECT_TRUE(run.out.isEmpty()) << run;
    EXPECT_TRUE(run.err.startsWith("lvimages: ")) << run;
    EXPECT_TRUE(run.err.endsWith('\n')) << run;
    // Together with the ending newline checked above, this makes the message exactly one line.
    EXPECT_EQ(run.err.count('\n'), 1) << run;
    // An empty name skips the check; otherwise the full path of that file must appear in the
    // message.
    if (*GetParam().namedFile) {
        EXPECT_TRUE(run.err.contains(name(GetParam().namedFile).toUtf8())) << run;
    }
    // The failure must leave that output absent, even a partly written one.
    if (*GetParam().output) {
        EXPECT_FALSE(QFileInfo::exists(name(GetParam().output))) << run;
    }
}

using Write = std::function<QString(const char *, QByteArray)>;
using Path = std::function<QString(const char *)>;

// The cases cover the command line itself, missing or wrong inputs, and bad --size and
// --background values. They also cover make's text and its output. Cases that need a directory
// make it inside their lambda, before the tool runs. make_into_a_directory names no output to
// check, as its folder exists on purpose.
INSTANTIATE_TEST_SUITE_P(
    Invocations, ToolFailure,
    testing::Values(
        FailureCase{"no_command", [](const Write &, const Path &) { return QStringList(); }, "", ""},
        FailureCase{"unknown_command", [](const Write &, const Path &) { return QStringList{QStringLiteral("frob")}; }, "", ""},
        FailureCase{"unknown_option",
                    [](const Write &w, const Path &) { return QStringList{QStringLiteral("info"), QStringLiteral("--frob"), w("a.sld", kSlide)}; },
                    "", ""},
        FailureCase{"missing_file", [](const Write &, const Path &p) { return QStringList{QStringLiteral("info"), p("missing.sld")}; },
                    "missing.sld", ""},
        FailureCase{"not_a_slide",
                    [](const Write &w, const Path &) {
                        return QStringList{QStringLiteral("info"), w("notes.txt", QByteArray("These are notes, not a slide at all.\n"))};
                    },
                    "notes.txt", ""},
        FailureCase{"shorter_than_a_header",
                    [](const Write &w, const Path &) { return QStringList{QStringLiteral("dump"), w("short.sld", kSlide.left(30))}; },
                    "short.sld", ""},
        FailureCase{"directory_given_as_slide",
                    [](const Write &, const Path &p) {
                        // A directory named like a slide, so it must be refused for what it is,
                        // whatever its name.
                        QDir().mkdir(p("folder.sld"));
                        return QStringList{QStringLiteral("render"), p("folder.sld"), QStringLiteral("-o"), p("out.png")};
                    },
                    "folder.sld", "out.png"},
        FailureCase{"two_slides",
                    [](const Write &w, const Path &) { return QStringList{QStringLiteral("info"), w("a.sld", kSlide), w("b.sld", kSlide)}; },
                    "", ""},
        FailureCase{"render_without_output",
                    [](const Write &w, const Path &) { return QStringList{QStringLiteral("render"), w("a.sld", kSlide)}; }, "", ""},
        FailureCase{"size_without_height_after_x",
                    [](const Write &w, const Path &p) {
                        // "200x" leaves out the height; the next two cases give a zero width and
                        // no numbers at all.
                        return QStringList{QStringLiteral("render"), w("a.sld", kSlide), QStringLiteral("-o"), p("out.png"),
                                           QStringLiteral("--size"), QStringLiteral("200x")};
                    },
                    "", "out.png"},
        FailureCase{"size_of_zero",
                    [](const Write &w, const Path &p) {
                        return QStringList{QStringLiteral("render"), w("a.sld", kSlide), QStringLiteral("-o"), p("out.png"),
                                           QStringLiteral("--size"), QStringLiteral("0x100")};
                    },
                    "", "out.png"},
        FailureCase{"size_not_numbers",
                    [](const Write &w, const Path &p) {
                        return QStringList{QStringLiteral("render"), w("a.sld", kSlide), QStringLiteral("-o"), p("out.png"),
                                           QStringLiteral("--size"), QStringLiteral("wide x high")};
                    },
                    "", "out.png"},
        FailureCase{"bad_colour",
                    [](const Write &w, const Path &p) {
                        return QStringList{QStringLiteral("render"), w("a.sld", kSlide), QStringLiteral("-o"), p("out.png"),
                                           QStringLiteral("--background"), QStringLiteral("#12345")};
                    },
                    "", "out.png"},
        FailureCase{"render_to_unknown_picture_format",
                    [](const Write &w, const Path &p) {
                        // An unknown picture format here is a failure about the output, so the
                        // message names out.nosuchformat and no such file may be left.
                        return QStringList{QStringLiteral("render"), w("a.sld", kSlide), QStringLiteral("-o"), p("out.nosuchformat")};
                    },
                    "out.nosuchformat", "out.nosuchformat"},
        FailureCase{"make_with_a_broken_line",
                    [](const Write &w, const Path &p) {
                        // vector is given two values where four are needed, the fault
                        // BrokenTextNamesItsLine checks word for word.
                        return QStringList{QStringLiteral("make"), w("broken.txt", QByteArray("high 10 10\nvector 1 2\nend\n")),
                                           QStringLiteral("-o"), p("out.sld")};
                    },
                    "broken.txt", "out.sld"},
        FailureCase{"make_from_missing_text",
                    [](const Write &, const Path &p) {
                        return QStringList{QStringLiteral("make"), p("missing.txt"), QStringLiteral("-o"), p("out.sld")};
                    },
                    "missing.txt", "out.sld"},
        FailureCase{"make_with_unknown_order",
                    [](const Write &w, const Path &p) {
                        return QStringList{QStringLiteral("make"), w("good.txt", QByteArray("high 10 10\n")), QStringLiteral("-o"),
                                           p("out.sld"), QStringLiteral("--order"), QStringLiteral("middle")};
                    },
                    "good.txt", "out.sld"},
        FailureCase{"make_into_a_directory",
                    [](const Write &w, const Path &p) {
                        QDir().mkdir(p("folder"));
                        return QStringList{QStringLiteral("make"), w("good.txt", QByteArray("high 10 10\n")), QStringLiteral("-o"),
                                           p("folder")};
                    },
                    "folder", ""}),
    lvtest::RowName());

TEST_F(Tool, BrokenTextNamesItsLine)
{
    const QString text = file(QStringLiteral("broken.txt"), "high 10 10\n; fine so far\nvector 1 2\n");
    const ToolRun run = runTool({QStringLiteral("make"), text, QStringLiteral("-o"), path(QStringLiteral("out.sld"))});
    EXPECT_EQ(QString::fromUtf8(run.err), QStringLiteral("lvimages: %1: line 3: vector takes 4 value(s), not 2\n").arg(text));
}

// An unknown --order is blamed on the text file, and the message lists the two orders taken.
TEST_F(Tool, MakeNamesTheByteOrdersItTakes)
{
    const QString text = file(QStringLiteral("good.txt"), "high 10 10\n");
    const ToolRun run = runTool({QStringLiteral("make"), text, QStringLiteral("-o"), path(QStringLiteral("out.sld")),
                                 QStringLiteral("--order"), QStringLiteral("middle")});
    EXPECT_EQ(QString::fromUtf8(run.err),
              QStringLiteral("lvimages: %1: the byte order is \"little\" or \"big\", not \"middle\"\n").arg(text));
}

// ----- success ---------------------------------------------------------------------

TEST_F(Tool, HelpListsEveryCommand)
{
    // Every command and option name must appear in the help on standard output, with status 0 and
    // nothing on standard error.
    const ToolRun run = runTool({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.err.isEmpty()) << run;
    for (const char *usage : {"info SLIDE", "render SLIDE", "dump SLIDE", "make TEXT", "--size", "--background", "--order"})
        EXPECT_TRUE(run.out.contains(usage)) << usage << '\n' << run;
}

TEST_F(Tool, VersionIsOneLine)
{
    // Standard output must be exactly the name and three dot-separated numbers on one line.
    const ToolRun run = runTool({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lvimages \\d+\\.\\d+\\.\\d+\\n$")).match(QString::fromUtf8(run.out)).hasMatch())
        << run;
}

// Uses the big-endian sample. Each expected line must appear whole among the output's lines, in
// any order. The record byte count is taken from the builder itself, so it follows any change to
// sampleSlide.
TEST_F(Tool, InfoDescribesHeaderAndRecords)
{
    const QString slide = file(QStringLiteral("sample.sld"), sampleSlide(true).build());
    const ToolRun run = runTool({QStringLiteral("info"), slide});
    ASSERT_EQ(run.exitCode, 0) << run;
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    for (const QString &expected : {QStringLiteral("slide: ") + slide, QStringLiteral("size: 1000 x 500 dots"),
                                    QStringLiteral("byte order: big-endian (test number 0x3412)"),
                                    QStringLiteral("record bytes: %1").arg(sampleSlide(true).records().size()),
                                    QStringLiteral("records: vector 2, offset 1, endpoint 1, fill 5, colour 2, end 1, skip 1"),
                                    QStringLiteral("polygons: 1"),
                                    QStringLiteral("ends with: end record, 3 byte(s) not interpreted")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << '\n' << run;
}

// Info still succeeds on a cut slide and reports how the slide ended instead of failing.
TEST_F(Tool, InfoReportsAnAbandonedSlide)
{
    const ToolRun run = runTool({QStringLiteral("info"), file(QStringLiteral("cut.sld"), kAbandoned)});
    ASSERT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.out.contains("\nends with: abandoned: a record runs past the end of the data, 5 byte(s) not interpreted\n"))
        << run;
}

// The picture is what the host interface draws into a pixmap of the same size
// filled with the background, in the rectangle of the whole picture.
struct RenderCase {
    const char *name;
    bool bigEndian;
    QStringList options;
    // An invalid QSize stands for no --size; the test then checks the default size instead.
    QSize size;
    QColor background;
};

class ToolRender : public Tool, public testing::WithParamInterface<RenderCase>
{
};

// The PNG must match, pixel for pixel, what DrawSlideToQPixmap draws of the same slide. The
// reference is a pixmap of the PNG's own size, filled with the row's background.
TEST_P(ToolRender, PngIsWhatTheHostInterfaceDraws)
{
    const RenderCase &row = GetParam();
    const QByteArray bytes = sampleSlide(row.bigEndian).build();
    const QString png = path(QStringLiteral("out.png"));
    const QStringList arguments{QStringLiteral("render"), file(QStringLiteral("s.sld"), bytes), QStringLiteral("-o"), png};
    const ToolRun run = runTool(arguments + row.options);
    ASSERT_EQ(run.exitCode, 0) << run;
    EXPECT_TRUE(run.err.isEmpty()) << run;

    QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    if (row.size.isValid()) {
        ASSERT_EQ(picture.size(), row.size);
    } else {
        // 1024 wide by default, as tall as the slide's 2:1 proportion says.
        EXPECT_EQ(picture.width(), 1024);
        // Allowed one pixel either way of half of 1024, so rounding of the 2:1 height does not
        // fail the test.
        EXPECT_NEAR(picture.height(), 512, 1);
    }
    const QSize size = picture.size();
    QPixmap expected(size);
    expected.fill(row.background);
    auto holder = slideFrom(bytes);
    // The rectangle runs from 0 to width - 1 and height - 1, so its last pixels are included; the
    // call must return 1 for the reference to count.
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(expected, 0, 0, size.width() - 1, size.height() - 1, &holder->slide), 1);
    // Both are converted to RGB32, so only colour is compared.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), expected.toImage().convertToFormat(QImage::Format_RGB32));
}

// The third case is big-endian, at a size out of the slide's proportion, on a background given as
// hex. Byte order, stretching and colour parsing all reach the picture that way.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ToolRender,
    testing::Values(RenderCase{"default_size_and_background", false, {}, QSize(), Qt::black},
                    RenderCase{"sized_on_white", false, {QStringLiteral("--size"), QStringLiteral("200x150"), QStringLiteral("--background"), QStringLiteral("white")},
                               QSize(200, 150), Qt::white},
                    RenderCase{"big_endian_on_red", true, {QStringLiteral("--size"), QStringLiteral("97x301"), QStringLiteral("--background"), QStringLiteral("#ff0000")},
                               QSize(97, 301), Qt::red}),
    lvtest::RowName());

// The SVG is checked as text: the pixel size from --size, a view box in slide units, and the
// colours of colour records 1 and 3.
TEST_F(Tool, RenderSvgIsAnSvgDocumentOfTheSize)
{
    const QString svg = path(QStringLiteral("out.svg"));
    const ToolRun run = runTool({QStringLiteral("render"), file(QStringLiteral("s.sld"), kSlide), QStringLiteral("-o"), svg,
                             QStringLiteral("--size"), QStringLiteral("300x200"), QStringLiteral("--background"),
                             QStringLiteral("white")});
    ASSERT_EQ(run.exitCode, 0) << run;
    const QByteArray document = readTestFile(svg);
    EXPECT_TRUE(document.contains("<svg")) << document.left(400).toStdString();
    // The picture's size in pixels, the view box in the slide's own units.
    EXPECT_TRUE(document.contains("width=\"300\" height=\"200\" viewBox=\"")) << document.left(400).toStdString();
    // Colour 1 and colour 3 of the slide.
    EXPECT_TRUE(document.contains("#ff0000"));
    EXPECT_TRUE(document.contains("#00ff00"));
}

// The reference text is the core's slideToText of the same bytes. dump must print it on standard
// output. With -o, it must write the same text to the file and print nothing.
TEST_F(Tool, DumpPrintsTheTextForm)
{
    const QByteArray bytes = sampleSlide(true).build();
    const QString slide = file(QStringLiteral("s.sld"), bytes);
    QString why;
    const std::optional<QString> dumped = lv::slideToText(slideFrom(bytes)->slide, &why);
    ASSERT_TRUE(dumped) << why.toStdString();
    const QString &text = *dumped;

    const ToolRun printed = runTool({QStringLiteral("dump"), slide});
    EXPECT_EQ(printed.exitCode, 0) << printed;
    EXPECT_EQ(QString::fromUtf8(printed.out), text);

    const QString written = path(QStringLiteral("s.txt"));
    const ToolRun toFile = runTool({QStringLiteral("dump"), slide, QStringLiteral("-o"), written});
    EXPECT_EQ(toFile.exitCode, 0) << toFile;
    EXPECT_TRUE(toFile.out.isEmpty()) << toFile;
    EXPECT_EQ(QString::fromUtf8(readTestFile(written)), text);
}

// dump then make gives back the same bytes, and --order gives the slide the
// builder writes in the other order.
TEST_F(Tool, DumpThenMakeGivesBackTheSameBytes)
{
    // Both byte orders are tried in turn, each traced, so a failure says which order broke.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const QByteArray bytes = sampleSlide(big).build();
        // Each round writes files of its own: the tool replaces none.
        const QString order = big ? QStringLiteral("big") : QStringLiteral("little");
        const QString text = path(QStringLiteral("s-%1.txt").arg(order));
        ASSERT_EQ(runTool({QStringLiteral("dump"), file(QStringLiteral("s.sld"), bytes), QStringLiteral("-o"), text}).exitCode, 0);

        const QString made = path(QStringLiteral("made-%1.sld").arg(order));
        const ToolRun same = runTool({QStringLiteral("make"), text, QStringLiteral("-o"), made});
        EXPECT_EQ(same.exitCode, 0) << same;
        EXPECT_TRUE(same.out.isEmpty() && same.err.isEmpty()) << same;
        // The made slide must equal the original byte for byte; hex strings make any difference
        // readable in the failure message.
        EXPECT_EQ(readTestFile(made).toHex().toStdString(), bytes.toHex().toStdString());

        // With --order set to the other order, the same text must give exactly what the builder
        // writes in that order.
        const QString other = path(QStringLiteral("other-%1.sld").arg(order));
        const ToolRun swapped = runTool({QStringLiteral("make"), text, QStringLiteral("-o"), other, QStringLiteral("--order"),
                                     big ? QStringLiteral("little") : QStringLiteral("big")});
        EXPECT_EQ(swapped.exitCode, 0) << swapped;
        EXPECT_EQ(readTestFile(other).toHex().toStdString(), sampleSlide(!big).build().toHex().toStdString());
    }
}

// - as the text file means standard input. The three lines fed in must make the same bytes as the
// builder given those records.
TEST_F(Tool, MakeReadsStandardInput)
{
    const QString made = path(QStringLiteral("made.sld"));
    const ToolRun run = runTool({QStringLiteral("make"), QStringLiteral("-"), QStringLiteral("-o"), made},
                            "high 100 50\nvector 0 0 100 50\nend\n");
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_EQ(readTestFile(made).toHex().toStdString(), SlideBuilder(100, 50).vector(0, 0, 100, 50).end().build().toHex().toStdString());
}

} // namespace
