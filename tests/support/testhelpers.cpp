/*
 * Runs lvimages as a child process, optionally feeding it standard input, and holds the rest of
 * the shared helpers: file writing and reading, slide reading into a holder, a report recorder
 * whose calls collect in a global vector, and image encoding.
 */
#include "testhelpers.h"

#include "slidebuilder.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

namespace {

ToolResult runTool(const QStringList &args, const QByteArray *input)
{
    QProcess process;
    process.start(QStringLiteral(LVIMAGES_TOOL), args);
    EXPECT_TRUE(process.waitForStarted());
    if (input) {
        process.write(*input);
        // Closing the channel gives the tool end of file; a tool reading standard input to its end
        // would otherwise wait out the timeout.
        process.closeWriteChannel();
    }
    EXPECT_TRUE(process.waitForFinished(60000));
    ToolResult run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

ToolResult runLvImages(const QStringList &args)
{
    return runTool(args, nullptr);
}

ToolResult runLvImages(const QStringList &args, const QByteArray &input)
{
    return runTool(args, &input);
}

QString ScratchDirTest::write(const QString &name, const QByteArray &bytes) const
{
    const QString where = path(name);
    writeTestFile(where, bytes);
    return where;
}

std::unique_ptr<C_SLD> slideFrom(const QByteArray &bytes)
{
    auto holder = std::make_unique<C_SLD>();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QString why;
    // The holder is returned even when reading fails; only a test failure is recorded.
    EXPECT_TRUE(lv::readSlide(buffer, 0, &holder->slide, &why)) << why.toStdString();
    return holder;
}

QByteArray recordsOf(const SlideStruct &slide)
{
    return QByteArray(reinterpret_cast<const char *>(slide.data), slide.dataLength);
}

std::vector<Report> reports;
int reportAnswer = 0;

int recordReport(int code, QString message, void *context)
{
    // The answer is whatever reportAnswer holds at the moment of the call.
    reports.push_back({code, message, context == nullptr});
    return reportAnswer;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An assertion here returns from this helper only; the calling test carries on after the
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray varyingBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + seed * 31 + 1);
    return bytes;
}

QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty, like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
