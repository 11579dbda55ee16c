// The example slides of examples/: each text is made into a slide by the
// lvimages tool, as the build makes them. A slide must come back byte for byte
// through dump and make, and must draw exactly as its golden picture in
// tests/data/golden/. With LVIMAGES_UPDATE_GOLDEN=1 the drawing is written as
// the new golden picture instead of being compared; look at it before keeping
// it.
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include "LvImagesCore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// The source tree comes from a compile-time definition, so the paths do not depend on the working
// directory the test runs in.
const QString kSourceDir = QStringLiteral(LVIMAGES_SOURCE_DIR);
const QString kGoldenDir = kSourceDir + QStringLiteral("/tests/data/golden");

// A 4:3 picture: the wider examples are centred on it vertically, the square
// colour wheel horizontally.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
// At least one example must hold a polygon with more vertices than this.
constexpr int kMaxPolygonVertices = 10;
// Number of distinct colour numbers that the examples must use between them.
constexpr int kColourNumbers = 256;

// The base names of examples/*.txt; CMakeLists.txt shares the suffix but is
// no slide.
std::vector<std::string> exampleNames()
{
    std::vector<std::string> names;
    const QDir dir(kSourceDir + QStringLiteral("/examples"));
    // Sorting by name keeps the order of the test instances stable.
    const QFileInfoList texts = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo &text : texts) {
        // completeBaseName() drops only the last suffix.
        if (text.fileName() != QLatin1String("CMakeLists.txt"))
            names.push_back(text.completeBaseName().toStdString());
    }
    return names;
}

QString examplePath(const std::string &name)
{
    return kSourceDir + QStringLiteral("/examples/") + QString::fromStdString(name) + QStringLiteral(".txt");
}

::testing::AssertionResult runTool(const QStringList &arguments)
{
    // The tool path comes from a compile-time definition as well.
    QProcess tool;
    tool.start(QStringLiteral(LVIMAGES_TOOL), arguments);
    const QString command = QStringLiteral("lvimages ") + arguments.join(QLatin1Char(' '));
    // There is no timeout. A tool that cannot start or does not finish fails with the process
    // error.
    if (!tool.waitForFinished(-1))
        return ::testing::AssertionFailure() << command.toStdString() << ": " << tool.errorString().toStdString();
    // A crash and a nonzero exit code both fail, and the tool's standard error is given as the
    // reason.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return ::testing::AssertionFailure()
               << command.toStdString() << " failed: " << tool.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameBytes(const QByteArray &actual, const QByteArray &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    int at = 0;
    // When one array is a prefix of the other, at stops at the shorter length. For 10 bytes
    // against 12 with equal content, the offset reported is 10.
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes against " << expected.size()
                                         << ", first different at offset " << at;
}

QString rgbText(QRgb pixel)
{
    // The alpha byte is masked off, and the rest is padded to six hex digits, so 0xff00ff00 gives
    // #00ff00.
    return QStringLiteral("#%1").arg(pixel & 0xffffff, 6, 16, QLatin1Char('0'));
}

// Pixel for pixel. On a difference the drawing is kept in the build tree, so
// that it can be set beside the golden picture.
::testing::AssertionResult samePicture(const QImage &drawn, const QImage &golden, const QString &goldenPath,
                                       const QString &drawnPath)
{
    QString difference;
    // Pictures of different sizes are not compared pixel by pixel.
    if (drawn.size() != golden.size()) {
        difference = QStringLiteral("the drawing is %1x%2, the golden picture %3x%4")
                         .arg(drawn.width()).arg(drawn.height()).arg(golden.width()).arg(golden.height());
    } else {
        int count = 0;
        QPoint first;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                // The post-increment is zero only for the first difference, so first holds the
                // first differing pixel in row order while count keeps counting all of them.
                if (drawn.pixel(x, y) != golden.pixel(x, y) && count++ == 0)
                    first = QPoint(x, y);
            }
        }
        if (count == 0)
            return ::testing::AssertionSuccess();
        difference = QStringLiteral("%1 pixel(s) differ, the first at (%2,%3): drawn %4, golden %5")
                         .arg(count).arg(first.x()).arg(first.y())
                         .arg(rgbText(drawn.pixel(first)), rgbText(golden.pixel(first)));
    }
    // The folder is made before the save, because save() does not create folders.
    QDir().mkpath(QFileInfo(drawnPath).path());
    const bool kept = drawn.save(drawnPath, "PNG");
    return ::testing::AssertionFailure() << difference.toStdString() << "\n  golden: " << goldenPath.toStdString()
                                         << "\n  drawn:  " << drawnPath.toStdString()
                                         << (kept ? "" : " (could not be written)");
}

class ExampleSlide : public ::testing::TestWithParam<std::string>
{
protected:
    // Each instance gets its own temporary folder, which is removed with the fixture, and makes
    // its slide with the tool. An ASSERT failure here skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(runTool({QStringLiteral("make"), examplePath(GetParam()), QStringLiteral("-o"), slidePath()}));
    }

    QString name() const { return QString::fromStdString(GetParam()); }
    QString slidePath() const { return m_dir.filePath(name() + QStringLiteral(".sld")); }

    QTemporaryDir m_dir;
};

// A dump describes every byte: making a slide from it gives back the slide.
TEST_P(ExampleSlide, ComesBackUnchangedThroughDumpAndMake)
{
    const QString dumped = m_dir.filePath(QStringLiteral("dumped.txt"));
    const QString remade = m_dir.filePath(QStringLiteral("remade.sld"));
    ASSERT_TRUE(runTool({QStringLiteral("dump"), slidePath(), QStringLiteral("-o"), dumped}));
    ASSERT_TRUE(runTool({QStringLiteral("make"), dumped, QStringLiteral("-o"), remade}));
    const QByteArray made = readTestFile(slidePath());
    // Without this check, two empty files would pass as equal.
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(sameBytes(readTestFile(remade), made));
}

TEST_P(ExampleSlide, DrawsAsItsGoldenPicture)
{
    C_SLD holder;
    // OpenSLD() must return 1 for the slide to be read.
    ASSERT_EQ(holder.OpenSLD(slidePath()), 1);
    QPixmap pixmap(kPictureWidth, kPictureHeight);
    pixmap.fill(Qt::black);
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, 0, 0, kPictureWidth, kPictureHeight, &holder.slide), 1);
    // Converting to RGB32 makes the comparison independent of the pixmap's own format. The golden
    // picture is converted the same way below.
    const QImage drawn = pixmap.toImage().convertToFormat(QImage::Format_RGB32);

    const QString goldenPath = kGoldenDir + QLatin1Char('/') + name() + QStringLiteral(".png");
    // GTEST_SKIP() returns from the test, so in update mode nothing is compared.
    if (qEnvironmentVariableIntValue("LVIMAGES_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(QDir().mkpath(kGoldenDir));
        ASSERT_TRUE(drawn.save(goldenPath, "PNG")) << goldenPath.toStdString();
        GTEST_SKIP() << "wrote the golden picture " << goldenPath.toStdString() << "; nothing was compared";
    }
    const QImage golden(goldenPath);
    if (golden.isNull())
        FAIL() << "no golden picture " << goldenPath.toStdString() << "; LVIMAGES_UPDATE_GOLDEN=1 draws it";
    // The failed drawing is kept beside the test binary under golden-drawn.
    const QString drawnPath = QCoreApplication::applicationDirPath() + QStringLiteral("/golden-drawn/") + name()
                              + QStringLiteral(".png");
    EXPECT_TRUE(samePicture(drawn, golden.convertToFormat(QImage::Format_RGB32), goldenPath, drawnPath));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSlide, ::testing::ValuesIn(exampleNames()),
                         lvtest::RowName());

// What the examples are there to show, taken together: every kind of record,
// every colour number, a polygon beyond the vertex limit and both byte
// orders; and each one is drawn to its end record.
TEST(Examples, ShowEveryRecordKindColourAndByteOrder)
{
    const QRegularExpression colourLine(QStringLiteral("^colour (\\d+)"));
    const QRegularExpression fillLine(QStringLiteral("^fill -?\\d+ (-?\\d+)"));
    std::array<int, int(lv::SlideRecordKind::Count)> records{};
    std::set<int> colours;
    std::set<bool> byteOrders;
    int mostVertices = 0;

    for (const std::string &name : exampleNames()) {
        SCOPED_TRACE(name);
        QString why;
        // The text is made into slide bytes in-process here instead of through the tool.
        std::optional<QByteArray> bytes =
            lv::slideFromText(QString::fromUtf8(readTestFile(examplePath(name))), std::nullopt, &why);
        ASSERT_TRUE(bytes) << why.toStdString();
        QBuffer device(&*bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        C_SLD holder;
        ASSERT_TRUE(lv::readSlide(device, bytes->size(), &holder.slide, &why)) << why.toStdString();

        const lv::SlideSummary summary = lv::summarizeSlide(holder.slide);
        EXPECT_TRUE(summary.ended);
        EXPECT_FALSE(summary.abandoned);
        EXPECT_EQ(summary.unreadBytes, 0);
        for (size_t k = 0; k < records.size(); ++k)
            records[k] += summary.records[k];
        // The set gathers one value per byte order, so over all examples it must hold both false
        // and true.
        byteOrders.insert(summary.header.byteOrder == lv::ByteOrder::BigEndian);

        const std::optional<QString> text = lv::slideToText(holder.slide, &why);
        ASSERT_TRUE(text) << why.toStdString();
        // Counting starts again for each example. Each fill line whose second number is not
        // negative adds one vertex to the current run, and a negative one sets the run back to 0.
        int vertices = 0;
        for (const QString &line : text->split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch colour = colourLine.match(line);
            if (colour.hasMatch())
                colours.insert(colour.captured(1).toInt());
            const QRegularExpressionMatch fill = fillLine.match(line);
            if (fill.hasMatch()) {
                vertices = fill.captured(1).toInt() < 0 ? 0 : vertices + 1;
                mostVertices = std::max(mostVertices, vertices);
            }
        }
    }

    for (size_t k = 0; k < records.size(); ++k)
        EXPECT_GT(records[k], 0) << lv::slideRecordKindName(lv::SlideRecordKind(k)).toStdString() << " records";
    // Colour numbers run 0 to 255, so every one of them must appear in some example.
    EXPECT_EQ(int(colours.size()), kColourNumbers);
    EXPECT_GT(mostVertices, kMaxPolygonVertices);
    EXPECT_EQ(byteOrders, (std::set<bool>{false, true}));
}

} // namespace
