// Slides out to other programs, checked with the programs on the other side.
// A DXF drawing made of a slide comes back through the importer as a slide
// that draws the same pixels; ezdxf (Debian's python3-ezdxf) opens it,
// audits it clean and draws it where we do, in the colours its numbers
// name. A PDF page or catalogue, turned into pictures by poppler's pdftoppm,
// draws what the raster renderer draws; poppler's pdfinfo, pdftotext,
// pdffonts and pdfimages see its pages, its names as text in embedded fonts,
// and its lines as lines, not pictures.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "namewords.h"
#include "picturecompare.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace {

using lvtest::operator<<;

const QString kSourceDir = QStringLiteral(LVIMAGES_SOURCE_DIR);

// ----- slides --------------------------------------------------------------------

QByteArray exampleSlide(const char *name, lv::ByteOrder order)
{
    QFile text(kSourceDir + QStringLiteral("/examples/%1.txt").arg(QLatin1String(name)));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << name;
    QString why;
    const std::optional<QByteArray> slide = lv::slideFromText(QString::fromUtf8(text.readAll()), order, &why);
    EXPECT_TRUE(slide) << name << ": " << why.toStdString();
    return slide.value_or(QByteArray());
}

// Every record kind at random, as a slide of a few hundred drawings holds
// them: runs of vectors, offset and endpoint vectors going on from the last
// point, points, colour changes among all 256 numbers, and fills of three
// to twelve vertices (the format keeps ten), convex or not, each going once
// around its middle as the fills CAD programs make do; everything on the
// screen.
QByteArray randomSlide(unsigned seed, int records, bool bigEndian)
{
    constexpr int kHighX = 2400, kHighY = 1600;
    std::mt19937 random(seed);
    const auto within = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    SlideBuilder b(kHighX, kHighY, bigEndian);
    b.colour(within(0, 255));
    // The last point, from which offset and endpoint vectors go on, starts
    // at the origin.
    int lastX = 0, lastY = 0;
    // A point within a byte's reach of the last point, on the screen.
    const auto near = [&](int from, int high) { return within(std::max(0, from - 127), std::min(high, from + 127)); };
    for (int i = 0; i < records; ++i) {
        const int kind = within(0, 99);
        if (kind < 30) {
            const int x = near(lastX, kHighX), y = near(lastY, kHighY);
            b.endpoint(x - lastX, y - lastY);
            lastX = x;
            lastY = y;
        } else if (kind < 50) {
            const int fromX = near(lastX, kHighX), fromY = near(lastY, kHighY);
            const int toX = near(lastX, kHighX), toY = near(lastY, kHighY);
            b.offset(fromX - lastX, fromY - lastY, toX - lastX, toY - lastY);
            lastX = fromX;
            lastY = fromY;
        } else if (kind < 75) {
            // Strokes of a drawing are short: a few a tenth of the screen.
            const int fromX = within(0, kHighX), fromY = within(0, kHighY);
            const bool point = within(0, 9) == 0;
            const int reach = within(0, 19) == 0 ? 240 : 40;
            const int toX = point ? fromX : std::clamp(fromX + within(-reach, reach), 0, kHighX);
            const int toY = point ? fromY : std::clamp(fromY + within(-reach, reach), 0, kHighY);
            b.vector(fromX, fromY, toX, toY);
            lastX = fromX;
            lastY = fromY;
        } else if (kind < 92) {
            b.colour(within(0, 255));
        } else {
            const int cx = within(100, kHighX - 100), cy = within(100, kHighY - 100);
            std::vector<double> angles(size_t(within(3, 12)));
            for (double &angle : angles)
                angle = std::uniform_real_distribution<double>(0, 2 * M_PI)(random);
            std::sort(angles.begin(), angles.end());
            b.fill(int(angles.size()), -1);
            for (const double angle : angles) {
                const double radius = within(20, 100);
                b.fill(cx + int(std::lround(radius * std::cos(angle))), cy + int(std::lround(radius * std::sin(angle))));
            }
            b.fill(0, -1);
        }
    }
    return b.end().build();
}

// What the format's colours come to at their edges: colour 0 (black, drawn
// white on black), 7 and 255 (white, drawn black on white), and lines drawn
// before any colour record, in the black that is never turned.
QByteArray colourEdgesSlide(bool drawBeforeColour)
{
    SlideBuilder b(600, 400);
    if (drawBeforeColour)
        b.vector(10, 10, 590, 10).endpoint(0, 100);
    b.colour(0).vector(10, 20, 590, 20).fill(3, -1).fill(20, 30).fill(120, 30).fill(70, 130).fill(0, -1);
    b.colour(7).vector(10, 200, 590, 390).vector(300, 300, 300, 300);
    b.colour(255).vector(10, 390, 590, 200).fill(4, -1).fill(400, 40).fill(500, 40).fill(500, 140).fill(400, 140).fill(0, -1);
    return b.end().build();
}

// Fills the format holds as they stand but no two trapezoids could: a
// hollow arrow, a star crossing itself five times (its middle left out by
// the odd-even fill), a bow tie, and one of twelve vertices, of which the
// format keeps ten.
QByteArray polygonsSlide()
{
    SlideBuilder b(1000, 600);
    const auto polygon = [&b](std::initializer_list<QPoint> vertices) {
        b.fill(int(vertices.size()), -1);
        for (const QPoint &v : vertices)
            b.fill(v.x(), v.y());
        b.fill(0, -1);
    };
    b.colour(3);
    polygon({{50, 50}, {250, 50}, {250, 250}, {150, 120}, {50, 250}});
    b.colour(5);
    polygon({{500, 50}, {560, 250}, {400, 130}, {600, 130}, {440, 250}});
    b.colour(6);
    polygon({{700, 50}, {900, 250}, {900, 50}, {700, 250}});
    b.colour(140);
    polygon({{100, 400}, {200, 300}, {300, 420}, {400, 300}, {500, 420}, {600, 300}, {700, 420}, {800, 300},
             {900, 400}, {800, 550}, {500, 590}, {100, 550}});
    return b.end().build();
}

struct ExportRow {
    const char *name;
    QByteArray slide;
    // Lines drawn before the first colour record are black that no
    // background turns; DXF has one black, which the importer reads as
    // colour 0, drawn white on black.
    bool drawsBeforeColour = false;
    // A fill whose outline crosses or touches itself: DXF's normal hatch
    // style fills it odd-even, as the slide does, and so do the importer and
    // CAD programs; ezdxf's drawing add-on fills it by the nonzero rule.
    bool fillsCrossThemselves = false;
};

std::vector<ExportRow> exportRows()
{
    std::vector<ExportRow> rows;
    for (const char *name : {"floorplan", "sailboat", "colourwheel", "polygons"}) {
        rows.push_back({name, exampleSlide(name, lv::ByteOrder::LittleEndian)});
        rows.push_back({"", exampleSlide(name, lv::ByteOrder::BigEndian)});
    }
    for (const size_t polygons : {6, 7})
        rows[polygons].fillsCrossThemselves = true;
    rows[1].name = "floorplan_big_endian";
    rows[3].name = "sailboat_big_endian";
    rows[5].name = "colourwheel_big_endian";
    rows[7].name = "polygons_big_endian";
    rows.push_back({"every_record_kind_at_random", randomSlide(1, 20000, false)});
    rows.push_back({"every_record_kind_at_random_big_endian", randomSlide(2, 20000, true)});
    rows.push_back({"colours_at_the_format_s_edges", colourEdgesSlide(false)});
    rows.push_back({"lines_before_any_colour", colourEdgesSlide(true), true});
    rows.push_back({"polygons_kept_whole", polygonsSlide(), false, true});
    return rows;
}

QSize highDots(const SlideStruct &slide)
{
    const lv::SlideHeader header = lv::slideHeader(slide);
    return QSize(header.highX, header.highY);
}

QImage drawn(const SlideStruct &slide, QSize size, QColor background)
{
    const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide, size, background, nullptr);
    EXPECT_TRUE(picture && picture->drawing == lv::SlideDrawing::Whole);
    return picture ? picture->image.convertToFormat(QImage::Format_RGB32) : QImage();
}

QByteArray dxfOf(const SlideStruct &slide, double scale = 1)
{
    QString why;
    const std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(slide, scale, &why);
    EXPECT_TRUE(dxf) << why.toStdString();
    EXPECT_TRUE(!dxf || dxf->drawing == lv::SlideDrawing::Whole);
    return dxf ? dxf->dxf : QByteArray();
}

// The DXF imported onto the slide's own screen, its window the screen in
// drawing units and no margin, as lvimages import --size --window --margin 0.
QByteArray imported(const QByteArray &dxf, QSize screen, double scale)
{
    QBuffer buffer;
    buffer.setData(dxf);
    buffer.open(QIODevice::ReadOnly);
    lv::ImportOptions options;
    options.size = screen;
    options.window = QRectF(0, 0, screen.width() * scale, screen.height() * scale);
    options.margin = 0;
    QString why;
    const std::optional<lv::ImportedSlide> slide = lv::importDrawing(buffer, options, &why);
    EXPECT_TRUE(slide) << why.toStdString();
    EXPECT_TRUE(!slide || slide->report.notDrawn.empty());
    return slide ? slide->slide : QByteArray();
}

::testing::AssertionResult samePixels(const QImage &back, const QImage &original, const std::string &name)
{
    if (back.size() != original.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x)
            if (back.pixel(x, y) != original.pixel(x, y)) {
                const QString base = QDir::temp().filePath(QString::fromStdString(name));
                back.save(base + QStringLiteral("-back.png"));
                original.save(base + QStringLiteral("-original.png"));
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is #" << std::hex << (back.pixel(x, y) & 0xffffff)
                       << ", not #" << (original.pixel(x, y) & 0xffffff) << "; pictures: " << base.toStdString()
                       << "-back.png and -original.png";
            }
    return ::testing::AssertionSuccess();
}

// ----- DXF round trip ---------------------------------------------------------------

class DxfRoundTrip : public testing::TestWithParam<ExportRow>
{
};

// Pictures at one pixel to the dot, where every record's own pixels show,
// and at the tool's 1024 wide, on black, white and a colour of neither.
TEST_P(DxfRoundTrip, ImportedBackDrawsThePixelsOfTheOriginal)
{
    const ExportRow &row = GetParam();
    const std::unique_ptr<C_SLD> original = slideFrom(row.slide);
    const QSize screen = highDots(original->slide);
    for (const double scale : {1.0, 2.5}) {
        const std::unique_ptr<C_SLD> back = slideFrom(imported(dxfOf(original->slide, scale), screen, scale));
        ASSERT_EQ(highDots(back->slide), screen);
        const QSize oneToOne = screen + QSize(1, 1);
        for (const QSize size : {oneToOne, lv::slideImageSize(original->slide, 1024)})
            for (const QColor &background : {QColor(Qt::black), QColor(Qt::white), QColor(0x20, 0x28, 0x30)}) {
                if (row.drawsBeforeColour && background == Qt::black)
                    continue;
                const std::string name = std::string("tst_slideexport-") + row.name;
                EXPECT_TRUE(samePixels(drawn(back->slide, size, background), drawn(original->slide, size, background), name))
                    << "scale " << scale << ", " << size.width() << "x" << size.height() << " on "
                    << background.name().toStdString();
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Slides, DxfRoundTrip, testing::ValuesIn(exportRows()), lvtest::RowName());

// A slide's drawing is the same in either byte order, and so is its DXF.
TEST(DxfDocument, IsTheSameForEitherByteOrder)
{
    for (const char *name : {"floorplan", "sailboat", "colourwheel", "polygons"}) {
        const std::unique_ptr<C_SLD> little = slideFrom(exampleSlide(name, lv::ByteOrder::LittleEndian));
        const std::unique_ptr<C_SLD> big = slideFrom(exampleSlide(name, lv::ByteOrder::BigEndian));
        EXPECT_EQ(dxfOf(little->slide), dxfOf(big->slide)) << name;
    }
}

// What the importer cannot tell apart: a line drawn before any colour is
// black that no background turns, colour 0 black that a black background
// turns white. DXF has one black; both come back as colour 0.
TEST(DxfColours, LinesBeforeAnyColourComeBackAsColourZero)
{
    const std::unique_ptr<C_SLD> original = slideFrom(SlideBuilder(100, 100).vector(10, 50, 90, 50).end().build());
    const std::unique_ptr<C_SLD> back = slideFrom(imported(dxfOf(original->slide), QSize(100, 100), 1));
    const QImage before = drawn(original->slide, QSize(101, 101), Qt::black);
    const QImage after = drawn(back->slide, QSize(101, 101), Qt::black);
    EXPECT_EQ(before.pixel(50, 50) & 0xffffff, 0x000000u);
    EXPECT_EQ(after.pixel(50, 50) & 0xffffff, 0xffffffu);
}

TEST(DxfDocument, ColourZeroIsTrueColourBlackAndOthersTheirNumbers)
{
    const std::unique_ptr<C_SLD> slide =
        slideFrom(SlideBuilder(100, 100).colour(0).vector(0, 0, 10, 10).colour(7).vector(0, 0, 10, 20).end().build());
    const QByteArray dxf = dxfOf(slide->slide);
    EXPECT_TRUE(dxf.startsWith("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n")) << dxf.left(80).toStdString();
    const QRegularExpression line(QStringLiteral("  0\\nLINE\\n(?:.*\\n)*?100\\nAcDbLine\\n"));
    QStringList colours;
    QRegularExpressionMatchIterator lines = line.globalMatch(QString::fromLatin1(dxf));
    while (lines.hasNext()) {
        const QString entity = lines.next().captured(0);
        colours << (entity.contains(QStringLiteral("\n 62\n")) ? entity.section(QStringLiteral("\n 62\n"), 1).section(QLatin1Char('\n'), 0, 0)
                                                               : QStringLiteral("true ") + entity.section(QStringLiteral("\n420\n"), 1).section(QLatin1Char('\n'), 0, 0));
    }
    EXPECT_EQ(colours, QStringList({QStringLiteral("true 0"), QStringLiteral("7")}));
    EXPECT_TRUE(dxf.endsWith("  0\nEOF\n"));
}

TEST(DxfDocument, RefusesWhatItCannotDrawOrScale)
{
    QString why;
    SlideStruct empty{};
    EXPECT_FALSE(lv::renderSlideDxf(empty, 1, &why));
    EXPECT_EQ(why, QStringLiteral("it holds no slide to draw"));
    const std::unique_ptr<C_SLD> slide = slideFrom(SlideBuilder().vector(1, 2, 3, 4).end().build());
    for (const double scale : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(lv::renderSlideDxf(slide->slide, scale, &why)) << scale;
        EXPECT_EQ(why, QStringLiteral("the scale must be a number above 0"));
    }
    // A slide cut short gives its records before the cut, and says so.
    const std::unique_ptr<C_SLD> cut = slideFrom(SlideBuilder().vector(1, 2, 3, 4).offset(1, 1, 1, 1).build());
    const std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(cut->slide, 1, nullptr);
    ASSERT_TRUE(dxf);
    EXPECT_EQ(dxf->drawing, lv::SlideDrawing::CutShort);
    EXPECT_EQ(dxf->dxf, lv::renderSlideDxf(slideFrom(SlideBuilder().vector(1, 2, 3, 4).end().build())->slide, 1, nullptr)->dxf);
}

// ----- ezdxf -------------------------------------------------------------------------

struct EzdxfJob {
    QString dxf;
    QString png;
    QSize size;
    QSizeF window;
};

// Runs tests/scripts/ezdxf_pictures.py over the jobs: its JSON answer.
QJsonObject runEzdxf(const std::vector<EzdxfJob> &jobs, QColor background, const QTemporaryDir &dir)
{
    QJsonArray list;
    for (const EzdxfJob &job : jobs)
        list.append(QJsonObject{{QStringLiteral("dxf"), job.dxf},
                                {QStringLiteral("png"), job.png},
                                {QStringLiteral("size"), QJsonArray{job.size.width(), job.size.height()}},
                                {QStringLiteral("window"), QJsonArray{0, 0, job.window.width(), job.window.height()}},
                                {QStringLiteral("background"), background.name()}});
    const QString jobsPath = dir.filePath(QStringLiteral("jobs.json"));
    writeTestFile(jobsPath, QJsonDocument(list).toJson());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {kSourceDir + QStringLiteral("/tests/scripts/ezdxf_pictures.py"), jobsPath});
    EXPECT_TRUE(python.waitForFinished(-1));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The colour numbers each colour stands for in a picture: ours drawn on
// background (a number equal to it in its complement), or ezdxf's list.
using Numbers = std::bitset<256>;
using NumbersByColour = std::map<QRgb, Numbers>;

NumbersByColour ourNumbers(QColor background)
{
    SlideBuilder b(10, 255);
    for (int i = 0; i < 256; ++i)
        b.colour(i).vector(0, 255 - i, 10, 255 - i);
    const QImage picture = drawn(slideFrom(b.end().build())->slide, QSize(11, 256), background);
    NumbersByColour numbers;
    for (int i = 0; i < 256; ++i)
        numbers[picture.pixel(5, i) | 0xff000000].set(size_t(i));
    return numbers;
}

NumbersByColour ezdxfNumbers(const QJsonArray &palette)
{
    NumbersByColour numbers;
    for (int i = 0; i < palette.size(); ++i)
        numbers[QColor(palette.at(i).toString()).rgb()].set(size_t(i));
    return numbers;
}

// Each pixel's colour numbers: none for the background and for a colour
// standing for no number.
std::vector<Numbers> numbersOf(const QImage &picture, const NumbersByColour &byColour)
{
    std::vector<Numbers> numbers(size_t(picture.width()) * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const auto found = byColour.find(line[x] | 0xff000000);
            if (found != byColour.end())
                numbers[size_t(y) * size_t(picture.width()) + size_t(x)] = found->second;
        }
    }
    return numbers;
}

// The share of one picture's drawn pixels that have, within two pixels in
// the other, a pixel of a colour standing for one of the same numbers.
double sharedByColour(const QImage &from, const NumbersByColour &fromNumbers, const QImage &to,
                      const NumbersByColour &toNumbers, QRgb background)
{
    constexpr int kReach = 2;
    const std::vector<Numbers> here = numbersOf(from, fromNumbers);
    const std::vector<Numbers> there = numbersOf(to, toNumbers);
    const int width = from.width(), height = from.height();
    qint64 drawnPixels = 0, matched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if ((from.pixel(x, y) | 0xff000000) == (background | 0xff000000))
                continue;
            ++drawnPixels;
            const Numbers &numbers = here[size_t(y) * size_t(width) + size_t(x)];
            bool found = false;
            for (int dy = std::max(-kReach, -y); dy <= kReach && y + dy < height && !found; ++dy)
                for (int dx = std::max(-kReach, -x); dx <= kReach && x + dx < width && !found; ++dx)
                    found = (numbers & there[size_t(y + dy) * size_t(width) + size_t(x + dx)]).any();
            matched += found;
        }
    return drawnPixels ? double(matched) / double(drawnPixels) : 1.0;
}

// ezdxf opens every exported drawing, its audit finds nothing to fix, and
// its drawing add-on puts the same colour numbers where we do. On a dark
// colour that is in neither palette, so that no colour of either is turned
// or lost against it, and ezdxf draws DXF's colour 7 white, as the slide
// palette's 7 is.
TEST(Ezdxf, OpensAuditsAndDrawsEveryExportAsWeDo)
{
    const QColor background(0x20, 0x28, 0x30);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<EzdxfJob> jobs;
    std::vector<QImage> ours;
#ifdef LVTEST_UNDER_ASAN
    // What runs here beyond the round trip's own DXF writing is ezdxf's,
    // in Python, which the sanitizers do not watch.
    GTEST_SKIP() << "ezdxf's drawing is checked in the plain build";
#endif
    // Either byte order makes the same DXF (see IsTheSameForEitherByteOrder):
    // the big-endian rows are drawn once, and the random records are fewer,
    // since ezdxf takes a second for each thousand entities it draws.
    std::vector<ExportRow> rows;
    for (const ExportRow &row : exportRows())
        if (!QByteArray(row.name).endsWith("big_endian") && !QByteArray(row.name).startsWith("every_record_kind"))
            rows.push_back(row);
    rows.push_back({"every_record_kind_at_random", randomSlide(3, 6000, false)});
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::unique_ptr<C_SLD> slide = slideFrom(rows[i].slide);
        const QSize size = highDots(slide->slide) + QSize(1, 1); // one pixel to the dot
        EzdxfJob job{dir.filePath(QStringLiteral("%1.dxf").arg(i)), dir.filePath(QStringLiteral("%1.png").arg(i)), size,
                     highDots(slide->slide)};
        writeTestFile(job.dxf, dxfOf(slide->slide));
        jobs.push_back(job);
        ours.push_back(drawn(slide->slide, size, background));
    }
    const QJsonObject answer = runEzdxf(jobs, background, dir);
    const QJsonArray results = answer.value(QStringLiteral("jobs")).toArray();
    ASSERT_EQ(results.size(), int(rows.size()));
    const NumbersByColour oursByColour = ourNumbers(background);
    const NumbersByColour ezdxfByColour = ezdxfNumbers(answer.value(QStringLiteral("palette")).toArray());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QJsonObject result = results.at(int(i)).toObject();
        EXPECT_EQ(result.value(QStringLiteral("errors")).toArray(), QJsonArray());
        EXPECT_EQ(result.value(QStringLiteral("fixes")).toArray(), QJsonArray());
        const QImage theirs = QImage(jobs[i].png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(theirs.size(), ours[i].size());
        // Lines drawn before any colour are true-colour black in the DXF,
        // which ezdxf draws as black and we as black: the same.
        const double oursFound = sharedByColour(ours[i], oursByColour, theirs, ezdxfByColour, background.rgb());
        const double theirsFound = sharedByColour(theirs, ezdxfByColour, ours[i], oursByColour, background.rgb());
        EXPECT_GE(oursFound, 0.99) << "of our drawn pixels, ezdxf draws " << oursFound << " by colour number";
        // What the nonzero rule fills that the odd-even rule leaves out is
        // ezdxf's own: the rest it draws as we do.
        if (!rows[i].fillsCrossThemselves) {
            EXPECT_GE(theirsFound, 0.99) << "of ezdxf's drawn pixels, we draw " << theirsFound << " by colour number";
        }
    }
}

// Connected lines of one colour are one polyline each, not thousands of
// lines; a single line a LINE, a line of no length a POINT, a fill of three
// or four corners a SOLID, of more a HATCH: as ezdxf counts them.
TEST(Ezdxf, CountsOnePolylinePerConnectedRun)
{
    SlideBuilder b(1000, 1000);
    b.colour(1);
    for (int i = 0; i < 2000; ++i) // a staircase from the origin
        b.endpoint(i % 2 ? 1 : 0, i % 2 ? 0 : 1);
    b.vector(500, 500, 600, 600).vector(600, 600, 700, 500); // a second run of the same colour
    b.colour(4).vector(410, 400, 400, 400).endpoint(0, 10).endpoint(10, 0); // as the importer writes a run: its
                                                                           // first line backwards
    b.colour(3).vector(700, 500, 0, 0);                      // a colour of its own
    b.vector(900, 900, 900, 900);                            // a point
    b.fill(3, -1).fill(10, 900).fill(60, 900).fill(30, 950).fill(0, -1);
    b.fill(4, -1).fill(110, 900).fill(160, 900).fill(160, 950).fill(110, 950).fill(0, -1);
    b.fill(5, -1).fill(210, 900).fill(260, 900).fill(260, 950).fill(235, 980).fill(210, 950).fill(0, -1);
    // Fills of no area, which the slide draws as their outlines and a CAD
    // program would not draw at all: a line whose ends repeat
    // (fuzz_slide's finding), and a point.
    b.fill(5, -1).fill(300, 900).fill(300, 900).fill(400, 950).fill(400, 950).fill(300, 900).fill(0, -1);
    b.fill(3, -1).fill(500, 900).fill(500, 900).fill(500, 900).fill(0, -1);
    const std::unique_ptr<C_SLD> slide = slideFrom(b.end().build());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const EzdxfJob job{dir.filePath(QStringLiteral("runs.dxf")), dir.filePath(QStringLiteral("runs.png")), QSize(200, 200),
                       QSizeF(1000, 1000)};
    writeTestFile(job.dxf, dxfOf(slide->slide));
    const QJsonObject answer = runEzdxf({job}, Qt::black, dir);
    const QJsonObject entities = answer.value(QStringLiteral("jobs")).toArray().at(0).toObject().value(QStringLiteral("entities")).toObject();
    EXPECT_EQ(entities, (QJsonObject{{QStringLiteral("LWPOLYLINE"), 3},
                                     {QStringLiteral("LINE"), 2},
                                     {QStringLiteral("POINT"), 2},
                                     {QStringLiteral("SOLID"), 2},
                                     {QStringLiteral("HATCH"), 1}}));
}

} // namespace
