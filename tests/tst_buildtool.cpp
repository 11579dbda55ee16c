// lvimages build: slide files from the command line or a list file into a
// library, a summary on standard error (or a bar on a terminal), and
// failures as one line on standard error, the file first, with a non-zero
// status.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

using lvtest::operator<<;

// Status stays -1 unless the program ended normally, so a crash never reads as exit code 0 or 1.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// The input is written and the write channel closed before waiting, so a program reading standard
// input (as `--from-list -` does) sees end of file. A start or a finish beyond 60 seconds that
// fails is recorded as a test failure, but the run is still returned.
ToolRun runProgram(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    ToolRun run;
    // A program that crashed or was killed gives -1 here instead of whatever exitCode() holds.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ToolRun runTool(const QStringList &args, const QByteArray &input = QByteArray())
{
    return runProgram(QStringLiteral(LVIMAGES_TOOL), args, input);
}

QString shellQuoted(const QString &text)
{
    // Single quotes keep spaces literal; each quote inside becomes '\'' (close, escaped quote,
    // reopen), so "it's" becomes 'it'\''s' and the path of "front wall.sld" stays one shell word.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

QByteArray slideBytes(int seed)
{
    // The seed moves the start of both vectors, so seeds 1 and 2 give door and wall different
    // bytes and a swapped order in the library shows.
    return SlideBuilder().colour(2).vector(seed, 0, 500, 400).vector(0, seed, 300, 20).end().build();
}

class BuildToolTest : public ::testing::Test
{
protected:
    // The wall's name has a space, which the terminal command's quoting and the list parsing must
    // keep as one path. The library is only named here, not created, so the failure tests can
    // check that none appears.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_door = file(QStringLiteral("door.sld"), slideBytes(1));
        m_wall = file(QStringLiteral("front wall.sld"), slideBytes(2));
        m_library = path(QStringLiteral("plan.slb"));
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QString file(const QString &relative, const QByteArray &bytes) const
    {
        writeTestFile(path(relative), bytes);
        return path(relative);
    }

    // The library the library itself builds from the same files, for the
    // tool's result to be compared with.
    QByteArray expectedLibrary(const QStringList &files) const
    {
        const QString reference = path(QStringLiteral("reference.slb"));
        // reference.slb lands in the same scratch directory, which the temporary-file count in the
        // write-failure test does not include, since that test never calls this.
        EXPECT_TRUE(lv::buildSlideLibrary(files, reference, lv::ProgressSink(), nullptr));
        return readTestFile(reference);
    }

    // build LIBRARY door wall on a terminal, with more shell words after it;
    // everything the terminal showed is in out.
    ToolRun buildOnTerminal(const QString &more) const
    {
        const QString command = QStringLiteral("%1 build %2 %3 %4 %5")
                                    .arg(shellQuoted(QStringLiteral(LVIMAGES_TOOL)), shellQuoted(m_library),
                                         shellQuoted(m_door), shellQuoted(m_wall), more);
        // script(1) gives the tool a terminal: -q drops its own banner, -e passes on the command's
        // exit status, -c runs the command line, and /dev/null throws away the typescript.
        // Standard output and error share the terminal, so both arrive in out.
        return runProgram(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    }

    QTemporaryDir m_dir;
    QString m_door;
    QString m_wall;
    QString m_library;
};

TEST_F(BuildToolTest, BuildsFromArgumentsAndSummarisesOnStandardError)
{
    const ToolRun run = runTool({QStringLiteral("build"), m_library, m_door, m_wall});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString()) << "standard output is for results only";
    EXPECT_EQ(readTestFile(m_library), expectedLibrary({m_door, m_wall}));
    // The summary holds the slide count and the library's size in bytes, read back from the file
    // just built.
    EXPECT_EQ(run.err, QStringLiteral("built %1: 2 slides, %2 bytes\n").arg(m_library).arg(readTestFile(m_library).size()));
}

struct ListRow {
    const char *label;
    const char *codec;
    // Builds the list file's text from the two slide paths; the codec then encodes it.
    QString (*text)(const QString &door, const QString &wall);
};

class FromListTest : public BuildToolTest, public ::testing::WithParamInterface<ListRow>
{
};

// Lists as people keep them, from any editor or shell.
TEST_P(FromListTest, ReadsOnePathALine)
{
    QTextCodec *codec = QTextCodec::codecForName(GetParam().codec);
    QTextEncoder encoder(codec, QTextCodec::DefaultConversion); // with a byte-order mark
    const QString list = file(QStringLiteral("list.txt"), encoder.fromUnicode(GetParam().text(m_door, m_wall)));
    const ToolRun run = runTool({QStringLiteral("build"), m_library, QStringLiteral("--from-list"), list});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(readTestFile(m_library), expectedLibrary({m_door, m_wall}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FromListTest,
    ::testing::Values(
        ListRow{"plain_lines", "UTF-8",
                [](const QString &door, const QString &wall) { return door + QLatin1Char('\n') + wall; }},
        ListRow{"crlf_blank_lines_and_spaces", "UTF-8",
                [](const QString &door, const QString &wall) {
                    // Carriage returns, leading and trailing spaces and tabs, and empty lines
                    // around the paths must all be dropped, leaving exactly door then wall.
                    return QStringLiteral("\r\n  %1 \r\n\r\n\t%2\t\r\n\r\n").arg(door, wall);
                }},
        ListRow{"quoted_paths", "UTF-8",
                [](const QString &door, const QString &wall) { return QStringLiteral("\"%1\"\n\"%2\"\n").arg(door, wall); }},
        ListRow{"utf16_with_byte_order_mark", "UTF-16LE",
                [](const QString &door, const QString &wall) { return QStringLiteral("%1\r\n%2\r\n").arg(door, wall); }}),
    lvtest::RowName());

TEST_F(BuildToolTest, ArgumentsComeBeforeTheListAndTheListCanBeStandardInput)
{
    // The wall is given as an argument and the door only through standard input, so an expected
    // order of wall, door proves that arguments are taken before the list's lines.
    const ToolRun run = runTool({QStringLiteral("build"), m_library, m_wall, QStringLiteral("--from-list"), QStringLiteral("-")},
                            (m_door + QLatin1Char('\n')).toUtf8());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(readTestFile(m_library), expectedLibrary({m_wall, m_door}));
}

TEST_F(BuildToolTest, AMissingSlideFailsWithOneLineAndKeepsTheOldLibrary)
{
    // A library of the wall alone is put in place first; the failed build must leave it byte for
    // byte.
    const QByteArray old = expectedLibrary({m_wall});
    file(QStringLiteral("plan.slb"), old);
    const QString gone = path(QStringLiteral("gone.sld"));
    const ToolRun run = runTool({QStringLiteral("build"), m_library, m_door, gone});
    EXPECT_EQ(run.status, 1);
    // The door comes first and exists, so the one line names the missing slide, not the first file
    // given.
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: it does not exist\n").arg(gone));
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(readTestFile(m_library), old);
}

struct FailureRow {
    const char *label;
    QStringList (*args)(const QString &dir, const QString &door);
    // Only a start is compared, since some messages end with a system error text that is not fixed
    // here.
    QString (*stderrStart)(const QString &dir);
};

class BuildFailureTest : public BuildToolTest, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(BuildFailureTest, EndsWithOneLineOnStandardError)
{
    const ToolRun run = runTool(QStringList{QStringLiteral("build")} + GetParam().args(m_dir.path(), m_door));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(GetParam().stderrStart(m_dir.path()))) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(QLatin1Char('\n')));
    // Exactly one newline, at the end, means one line of error and no summary or progress text.
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    // SetUp never creates plan.slb, so any library here would have come from the failed build.
    EXPECT_FALSE(QFile::exists(m_library));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BuildFailureTest,
    ::testing::Values(
        FailureRow{"nothing_to_build", [](const QString &, const QString &) { return QStringList(); },
                   [](const QString &) {
                       return QStringLiteral("lvimages: expected a library file, then slide files (or --from-list FILE)\n");
                   }},
        FailureRow{"no_slide_files",
                   [](const QString &dir, const QString &) { return QStringList{dir + QStringLiteral("/plan.slb")}; },
                   [](const QString &dir) { return QStringLiteral("lvimages: %1/plan.slb: no slide files are given\n").arg(dir); }},
        FailureRow{"list_that_cannot_be_read",
                   [](const QString &dir, const QString &door) {
                       return QStringList{dir + QStringLiteral("/plan.slb"), door, QStringLiteral("--from-list"),
                                          dir + QStringLiteral("/none.txt")};
                   },
                   [](const QString &dir) { return QStringLiteral("lvimages: %1/none.txt: it cannot be opened: ").arg(dir); }},
        FailureRow{"library_in_a_missing_directory",
                   [](const QString &dir, const QString &door) {
                       return QStringList{dir + QStringLiteral("/no/plan.slb"), door};
                   },
                   [](const QString &dir) {
                       return QStringLiteral("lvimages: %1/no/plan.slb: it cannot be written: ").arg(dir);
                   }}),
    lvtest::RowName());

// A file size limit stands in for a full disk: the tool must not die of the
// signal (the shell ignores it for the tool) and must fail cleanly.
TEST_F(BuildToolTest, AWriteFailureFailsTheBuildAndKeepsTheOldLibrary)
{
    // Both the 4000 bytes of the old library and the 3000 zero bytes padding the slide exceed the
    // one-block file size limit set below.
    const QByteArray old(4000, 'o');
    file(QStringLiteral("plan.slb"), old);
    const QString big = file(QStringLiteral("big.sld"), slideBytes(3) + QByteArray(3000, '\0'));
    // An ignored signal stays ignored across exec, so an over-limit write fails with an error
    // instead of killing the tool; exec makes the shell's exit status the tool's own.
    const QString command = QStringLiteral("trap '' XFSZ; ulimit -f 1; exec %1 build --force %2 %3")
                                .arg(shellQuoted(QStringLiteral(LVIMAGES_TOOL)), shellQuoted(m_library), shellQuoted(big));
    const ToolRun run = runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("lvimages: %1: it cannot be written: ").arg(m_library)))
        << run.err.toStdString();
    EXPECT_EQ(readTestFile(m_library), old);
    // The four files are door.sld, front wall.sld, big.sld and plan.slb; a fifth would be a
    // leftover temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
}

// On a terminal (here the one script(1) provides) the reports drive a bar,
// drawn on standard error: with standard error sent away nothing shows.
TEST_F(BuildToolTest, ShowsABarOnATerminal)
{
    const ToolRun run = buildOnTerminal(QString());
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    // After the first of two slides the bar is half full, 15 of its 30 cells, and names the file
    // being processed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\r[###############...............] 1/2 Processing door.sld file")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\r[##############################] 2/2 ")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("\nCreating header"))) << "no plain lines on a terminal";
    EXPECT_EQ(readTestFile(m_library), expectedLibrary({m_door, m_wall}));

    // The same build with standard error sent to /dev/null leaves the terminal empty, which shows
    // that the bar goes to standard error.
    EXPECT_EQ(buildOnTerminal(QStringLiteral("2>/dev/null")).out, QString()) << "the bar is on standard error";
}

// --quiet on a terminal: no bar, and nothing else either.
TEST_F(BuildToolTest, QuietShowsNothingOnATerminal)
{
    // --quiet is appended after the slide files, so the option is also accepted in that position.
    const ToolRun run = buildOnTerminal(QStringLiteral("--quiet"));
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(readTestFile(m_library), expectedLibrary({m_door, m_wall}));
}

} // namespace
