// Outputs that are not lvimages' to replace: a named pipe, a socket, a
// character device and standard output named by its path are written where
// they stand, with or without --force, and keep their kind; a block device is
// never written. A thumbnail goes into its output file in place, so that the
// program that made the file reads the picture through the handle it keeps;
// a failed write there leaves the file truncated, where a replaced file keeps
// its old bytes.
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kPlan = SlideBuilder(1000, 500).colour(1).vector(0, 0, 1000, 500).colour(3).vector(0, 500, 1000, 0)
                             .end().build();

mode_t fileType(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

// Takes in what arrives on a descriptor of the other side (a pipe's read end,
// or a listening socket's first connection) while the process runs, and what
// is left once it has ended.
class Receiver
{
public:
    // data: a pipe's end to read; listening: a socket to accept one
    // connection on. Both are non-blocking, and the receiver closes them.
    Receiver(int data, int listening) : m_data(data), m_listening(listening) {}
    ~Receiver()
    {
        for (const int handle : {m_data, m_listening})
            if (handle >= 0)
                ::close(handle);
    }

    QByteArray collect(QProcess &process)
    {
        QByteArray received;
        bool running = true;
        while (running) {
            running = !process.waitForFinished(10);
            if (m_data < 0 && m_listening >= 0)
                m_data = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK);
            char piece[65536];
            ssize_t got = 0;
            while (m_data >= 0 && (got = ::read(m_data, piece, sizeof piece)) > 0)
                received.append(piece, int(got));
        }
        return received;
    }

private:
    int m_data;
    int m_listening;
};

class InPlaceOutput : public ScratchDirTest
{
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        m_slide = write(QStringLiteral("plan.sld"), kPlan);
        const ToolResult made = runLvImages({QStringLiteral("render"), m_slide, QStringLiteral("-o"), path(QStringLiteral("expected.png"))});
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
        m_picture = readTestFile(path(QStringLiteral("expected.png")));
        ASSERT_TRUE(m_picture.startsWith("\x89PNG"));
    }

    // render plan.sld -o output, run while receiver takes in what it writes.
    QByteArray renderInto(const QString &output, const QStringList &options, Receiver &receiver, int *status)
    {
        QProcess process;
        process.start(QStringLiteral(LVIMAGES_TOOL), QStringList{QStringLiteral("render"), m_slide, QStringLiteral("-o"), output} + options);
        EXPECT_TRUE(process.waitForStarted());
        const QByteArray received = receiver.collect(process);
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
        return received;
    }

    QString m_slide;
    QByteArray m_picture; // what render writes into a regular file
};

const QStringList kWithAndWithoutForce[] = {{}, {QStringLiteral("--force")}};

TEST_F(InPlaceOutput, ANamedPipeGetsThePictureAndStaysAPipe)
{
    for (const QStringList &options : kWithAndWithoutForce) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const QString pipe = path(QStringLiteral("pipe.png"));
        QFile::remove(pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Open for reading and writing, the pipe never blocks this side and
        // never ends early.
        Receiver receiver(::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK), -1);
        int status = -1;
        EXPECT_EQ(renderInto(pipe, options, receiver, &status), m_picture);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fileType(pipe), mode_t(S_IFIFO));
    }
}

TEST_F(InPlaceOutput, ASocketIsConnectedToAndGetsThePicture)
{
    const QString socketPath = path(QStringLiteral("socket.png"));
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listening, 0);
    Receiver receiver(-1, listening);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    int status = -1;
    EXPECT_EQ(renderInto(socketPath, {}, receiver, &status), m_picture);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileType(socketPath), mode_t(S_IFSOCK));
}

// Devices of the test's own, so that no fault can touch the system's.
TEST_F(InPlaceOutput, ACharacterDeviceIsWrittenWhereItStands)
{
    const QString device = path(QStringLiteral("null.png"));
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)), 0) << strerror(errno);
    for (const QStringList &options : kWithAndWithoutForce) {
        const ToolResult run = runLvImages(QStringList{QStringLiteral("render"), m_slide, QStringLiteral("-o"), device} + options);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(fileType(device), mode_t(S_IFCHR));
    }
}

TEST_F(InPlaceOutput, ABlockDeviceIsNeverWritten)
{
    const QString device = path(QStringLiteral("disk.png"));
    ASSERT_EQ(::mknod(QFile::encodeName(device).constData(), S_IFBLK | 0600, makedev(7, 250)), 0) << strerror(errno);
    const ToolResult run = runLvImages({QStringLiteral("render"), m_slide, QStringLiteral("-o"), device, QStringLiteral("--force")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: it cannot be written: it is a block device, which is never written\n").arg(device));
    EXPECT_EQ(fileType(device), mode_t(S_IFBLK));
}

TEST_F(InPlaceOutput, DevStdoutIsStandardOutput)
{
    for (const QStringList &options : kWithAndWithoutForce) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const ToolResult picture = runLvImages(QStringList{QStringLiteral("render"), m_slide, QStringLiteral("-o"), QStringLiteral("/dev/stdout")} + options);
        EXPECT_EQ(picture.status, 0) << picture.err.toStdString();
        EXPECT_EQ(picture.out, m_picture);
        const ToolResult text = runLvImages(QStringList{QStringLiteral("dump"), m_slide, QStringLiteral("-o"), QStringLiteral("/dev/stdout")} + options);
        EXPECT_EQ(text.status, 0) << text.err.toStdString();
        EXPECT_EQ(text.out, runLvImages({QStringLiteral("dump"), m_slide}).out);
    }
}

// A pseudo-terminal's far end as the tool's standard output.
TEST_F(InPlaceOutput, StandardOutputOnATerminalIsRefusedByEitherName)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const QString farEnd = QString::fromLocal8Bit(::ptsname(terminal));
    for (const QString &output : {QStringLiteral("-"), QStringLiteral("/dev/stdout")}) {
        QProcess process;
        process.setStandardOutputFile(farEnd);
        process.start(QStringLiteral(LVIMAGES_TOOL), {QStringLiteral("render"), m_slide, QStringLiteral("-o"), output});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
                  QStringLiteral("lvimages: %1: standard output is a terminal: redirect it to a file or a pipe\n").arg(output));
    }
    ::close(terminal);
}

TEST_F(InPlaceOutput, StandardOutputThatIsTheInputIsRefused)
{
    QProcess process;
    process.setStandardOutputFile(m_slide, QIODevice::Append);
    process.start(QStringLiteral(LVIMAGES_TOOL), {QStringLiteral("dump"), m_slide, QStringLiteral("-o"), QStringLiteral("/dev/stdout"), QStringLiteral("--force")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("lvimages: /dev/stdout: it is the input %1; nothing is ever written over an input\n").arg(m_slide));
    EXPECT_EQ(readTestFile(m_slide), kPlan);
}

// A thumbnail service makes the output file, hands its name over and reads
// the picture back through its own handle.
TEST_F(InPlaceOutput, AThumbnailIsReadThroughTheHandleThatMadeTheFile)
{
    const QString output = path(QStringLiteral("tumbler-XXXXXX.png"));
    QFile held(output);
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    struct stat made = {};
    ASSERT_EQ(::fstat(held.handle(), &made), 0);
    const ToolResult run = runLvImages({QStringLiteral("thumbnail"), QStringLiteral("--force"), QStringLiteral("--size"), QStringLiteral("128"), m_slide, output});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(held.readAll(), "PNG"));
    EXPECT_EQ(picture.size(), QSize(128, 65));
    struct stat now = {};
    ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &now), 0);
    EXPECT_EQ(now.st_ino, made.st_ino) << "the file was replaced, not written";
}

// A file size limit of nothing makes every write of the tool fail; SIGXFSZ,
// ignored, stays ignored through exec.
struct FullRow {
    const char *name;
    QStringList arguments; // {IN} the slide, {OUT} the output
    QByteArray left;       // what the output holds afterwards
};

class WriteFails : public InPlaceOutput, public testing::WithParamInterface<FullRow>
{
};

const QByteArray kOldBytes = QByteArrayLiteral("the bytes the output held");

TEST_P(WriteFails, OneLineAndTheOutputAsTheRowSays)
{
    const QString output = write(QStringLiteral("out.png"), kOldBytes);
    QStringList arguments = GetParam().arguments;
    arguments.replaceInStrings(QStringLiteral("{IN}"), m_slide).replaceInStrings(QStringLiteral("{OUT}"), output);
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""),
                                                         QStringLiteral(LVIMAGES_TOOL)} + arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("lvimages: %1: it cannot be written: File too large\n").arg(output));
    EXPECT_EQ(readTestFile(output), GetParam().left);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("expected.png"), QStringLiteral("out.png"), QStringLiteral("plan.sld")}));
}

const FullRow kFullRows[] = {
    {"thumbnail_written_in_place_is_left_truncated",
     {QStringLiteral("thumbnail"), QStringLiteral("--force"), QStringLiteral("{IN}"), QStringLiteral("{OUT}")}, QByteArray()},
    {"render_replacing_whole_leaves_the_old_bytes",
     {QStringLiteral("render"), QStringLiteral("--force"), QStringLiteral("{IN}"), QStringLiteral("-o"), QStringLiteral("{OUT}")}, kOldBytes},
};
INSTANTIATE_TEST_SUITE_P(Rows, WriteFails, testing::ValuesIn(kFullRows), lvtest::RowName());

} // namespace
