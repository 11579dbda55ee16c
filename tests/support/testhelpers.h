// Small helpers that several test programs share: running lvimages, writing
// and reading files, a test directory to write files into, reading a slide
// into its holder, the reports a library makes through the host's progress
// callback, and pictures as the bytes of an image file.
#ifndef LV_TEST_TESTHELPERS_H
#define LV_TEST_TESTHELPERS_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// What a run of lvimages ended with; status -1 when it did not exit normally.
struct ToolResult {
    int status = -1;
    QByteArray out;
    QString err;
};

ToolResult runLvImages(const QStringList &args);
// The same with input on standard input, which then ends.
ToolResult runLvImages(const QStringList &args, const QByteArray &input);

// Writes bytes to path, failing the test on error.
void writeTestFile(const QString &path, const QByteArray &bytes);
QByteArray readTestFile(const QString &path);
// size bytes that differ from seed to seed, so that a block moved to the
// wrong place or cut short shows.
QByteArray varyingBytes(int size, int seed);

// A fixture whose tests write their files into a directory of their own.
class ScratchDirTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Writes bytes to the file name in the directory and answers its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// The slide in bytes read into a holder that owns its records; a slide that
// does not read fails the test.
std::unique_ptr<C_SLD> slideFrom(const QByteArray &bytes);

// A slide record's data block as bytes.
QByteArray recordsOf(const SlideStruct &slide);

// One call of recordReport, the progress callback handed to the library.
struct Report {
    int code;
    QString message;
    bool nullContext;
};

// Every call of recordReport in order; tests clear it before they start.
extern std::vector<Report> reports;
// What recordReport answers. The library never looks at it; a test may make
// it something other than 0 to show that.
extern int reportAnswer;

int recordReport(int code, QString message, void *context);

// image saved in format ("PNG", "BMP", ...) as the bytes of a file.
QByteArray encoded(const QImage &image, const char *format);

// Moves a result into *into and answers whether there was one, so that an
// assertion checks a call and leaves its result to the lines after it.
template <typename T>
bool takeResult(std::optional<T> result, T *into)
{
    if (!result)
        return false;
    *into = std::move(*result);
    return true;
}

#endif
