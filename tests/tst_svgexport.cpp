// Slides written as SVG: the document, rasterised by Qt's own SVG renderer,
// is the picture the raster renderer draws, and it is small: the lines of one
// colour make one path in the slide's own units.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "picturecompare.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using lvtest::operator<<;

QImage rasterised(const QByteArray &svg, QSize size)
{
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid()) << svg.left(300).toStdString();
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3)); // shows wherever the document paints nothing
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage rasterPath(const SlideStruct &slide, QSize size, QColor background)
{
    const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide, size, background, nullptr);
    EXPECT_TRUE(picture && picture->drawing == lv::SlideDrawing::Whole);
    return picture ? picture->image.convertToFormat(QImage::Format_RGB32) : QImage();
}

QByteArray svgOf(const SlideStruct &slide, QSize size, QColor background)
{
    const std::optional<lv::SlideSvg> svg = lv::renderSlideSvg(slide, size, background, nullptr);
    EXPECT_TRUE(svg && svg->drawing == lv::SlideDrawing::Whole);
    return svg ? svg->svg : QByteArray();
}

// A plan of the kind real slides hold: walls as long runs of connected
// vectors, hatching as offset vectors, outlines as endpoint vectors, filled
// markers, in several colours. A smoothed edge lets a trace of a line it
// covers show through, which the raster path hides entirely, so pictures are
// compared on plans without markers, where nothing covers a line of another
// colour.
QByteArray realisticSlide(int runs, bool markers = true)
{
    SlideBuilder b(4000, 3000);
    const auto marker = [&b](int run, int x0, int y0) {
        if (run % 5 == 0)
            b.colour(2 + run % 5).fill(4, -1).fill(x0, y0).fill(x0 + 60, y0).fill(x0 + 60, y0 + 40).fill(x0, y0 + 40).fill(0, -1);
    };
    // Runs start on a grid wide enough that no two of the first hundred meet.
    const auto origin = [](int run) { return QPoint(200 + (run % 10) * 380, 200 + (run / 10 % 10) * 270 + run / 100 * 7); };
    for (int run = 0; run < runs; ++run) {
        b.colour(1 + run % 7);
        int x = origin(run).x(), y = origin(run).y();
        for (int i = 0; i < 20; ++i) {
            const int nx = std::clamp(x + ((i * 7 + run) % 41) - 20, 0, 3999);
            const int ny = std::clamp(y + ((i * 11 + run) % 37) - 18, 0, 2999);
            b.vector(x, y, nx, ny);
            x = nx;
            y = ny;
        }
        for (int i = 0; i < 10; ++i)
            b.offset(i % 2 ? 4 : -3, i % 3 - 1, 40, i % 3 + 4);
        for (int i = 0; i < 10; ++i)
            b.endpoint(i % 2 ? 12 : -8, i % 3 ? 9 : -14);
        if (markers)
            marker(run, origin(run).x(), origin(run).y());
    }
    return b.end().build();
}

// What the SVG writer gave before: every record painted onto Qt's SVG
// generator in output pixels, one polyline per line.
QByteArray paintedSvg(const SlideStruct &slide, QSize size, QColor background)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    {
        QPainter painter(&generator);
        painter.fillRect(QRect(QPoint(0, 0), size), background);
        EXPECT_TRUE(lv::paintSlide(painter, slide, 0, 0, size.width() - 1, size.height() - 1, background.rgb(), nullptr));
    }
    return buffer.data();
}

struct PictureCase {
    const char *name;
    QByteArray slide;
    QSize size;
    QColor background;
    bool exact; // one pixel per unit and only level lines: nothing to smooth
};

class SvgPicture : public testing::TestWithParam<PictureCase>
{
};

TEST_P(SvgPicture, RasterisesToTheRasterPicture)
{
    const PictureCase &row = GetParam();
    const std::unique_ptr<C_SLD> slide = slideFrom(row.slide);
    const QImage raster = rasterPath(slide->slide, row.size, row.background);
    const QImage svg = rasterised(svgOf(slide->slide, row.size, row.background), row.size);
    if (row.exact) {
        const QImage exact = raster;
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x)
                if (svg.pixel(x, y) != exact.pixel(x, y)) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << svg.pixel(x, y)
                                  << ", not " << exact.pixel(x, y);
                    return;
                }
        return;
    }
    expectSamePicture(svg, raster, row.background.rgb(), "SVG", "tst_svgexport-" + std::string(row.name));
}

const QByteArray kLevel = SlideBuilder(400, 300)
                              .colour(1).vector(0, 0, 399, 0).vector(399, 0, 399, 299)
                              .colour(3).vector(5, 5, 300, 5).vector(300, 5, 300, 200).offset(10, 10, 20, 10).endpoint(0, 50)
                              .colour(5).fill(3, -1).fill(50, 50).fill(150, 50).fill(150, 160).fill(50, 160).fill(0, -1)
                              .colour(7).vector(100, 100, 100, 100).vector(120, 100, 120, 100)
                              .end()
                              .build();
const QByteArray kSlanted = SlideBuilder(400, 300)
                                .colour(1).vector(0, 0, 399, 299).vector(399, 299, 10, 280).endpoint(30, -100)
                                .colour(2).vector(20, 250, 380, 30).offset(-5, 7, 40, -60).offset(3, 3, 3, 3)
                                .colour(6).fill(3, -1).fill(200, 20).fill(330, 90).fill(260, 200).fill(0, -1)
                                .end()
                                .build();
const QByteArray kBackgroundColour = SlideBuilder(300, 300)
                                         .colour(7).vector(10, 10, 290, 10).vector(290, 10, 150, 280)
                                         .colour(0).vector(20, 20, 200, 150)
                                         .end()
                                         .build();

INSTANTIATE_TEST_SUITE_P(
    Slides, SvgPicture,
    testing::Values(PictureCase{"level_lines_polygons_and_dots_one_pixel_per_unit", kLevel, QSize(401, 301), Qt::black, true},
                    PictureCase{"level_lines_big_endian", SlideBuilder(400, 300, true).colour(2).vector(0, 0, 399, 0)
                                                              .vector(399, 0, 399, 299).fill(0, -1).fill(9, 9).fill(90, 9)
                                                              .fill(90, 90).fill(9, 90).fill(0, -1).end().build(),
                                QSize(401, 301), Qt::black, true},
                    PictureCase{"level_lines_scaled_down", kLevel, QSize(200, 150), Qt::black, false},
                    PictureCase{"level_lines_letterboxed", kLevel, QSize(333, 120), Qt::black, false},
                    PictureCase{"slanted_lines_and_polygon", kSlanted, QSize(401, 301), Qt::black, false},
                    PictureCase{"slanted_lines_scaled_up", kSlanted, QSize(700, 640), Qt::black, false},
                    PictureCase{"colour_of_the_background_in_its_complement", kBackgroundColour, QSize(250, 250), Qt::white, false},
                    PictureCase{"realistic_plan_without_markers", realisticSlide(100, false), QSize(800, 600), Qt::black, false}),
    lvtest::RowName());

TEST(SvgDocument, IsInSlideUnitsWithThePictureSize)
{
    const std::unique_ptr<C_SLD> slide = slideFrom(kLevel);
    const QByteArray svg = svgOf(slide->slide, QSize(401, 301), Qt::black);
    // One slide unit to the pixel: the box runs half a pixel past each edge,
    // with y counted down from the top of the slide and flipped by the group.
    EXPECT_TRUE(svg.contains("width=\"401\" height=\"301\" viewBox=\"-0.5 -300.5 401 301\"")) << svg.toStdString();
    EXPECT_TRUE(svg.contains("<g transform=\"scale(1 -1)\"")) << svg.toStdString();
    // Points are the slide's own, not pixels.
    EXPECT_TRUE(svg.contains("d=\"M0 0l399 0l0 299\"")) << svg.toStdString();
}

TEST(SvgDocument, ConnectedLinesOfOneColourAreOnePath)
{
    SlideBuilder b(1000, 1000);
    b.colour(1);
    for (int i = 0; i < 2000; ++i) // a staircase from the origin
        b.endpoint(i % 2 ? 1 : 0, i % 2 ? 0 : 1);
    b.vector(500, 500, 600, 600).vector(600, 600, 700, 500); // a second run of the same colour
    b.colour(3).vector(700, 500, 0, 0);
    const std::unique_ptr<C_SLD> slide = slideFrom(b.end().build());
    const QByteArray svg = svgOf(slide->slide, QSize(1001, 1001), Qt::black);
    QStringList paths;
    QRegularExpressionMatchIterator found = QRegularExpression(QStringLiteral(" d=\"([^\"]*)\"")).globalMatch(QString::fromLatin1(svg));
    while (found.hasNext())
        paths << found.next().captured(1);
    ASSERT_EQ(paths.size(), 2) << svg.left(600).toStdString();
    EXPECT_EQ(paths.at(0).count(QLatin1Char('M')), 2) << "one subpath per connected run";
    EXPECT_EQ(paths.at(0).count(QLatin1Char('l')), 2002) << "one relative step per line";
    EXPECT_TRUE(paths.at(0).startsWith(QStringLiteral("M0 0l0 1l1 0l0 1"))) << paths.at(0).left(60).toStdString();
    EXPECT_TRUE(paths.at(0).endsWith(QStringLiteral("M500 500l100 100l100 -100"))) << paths.at(0).right(60).toStdString();
    EXPECT_EQ(paths.at(1), QStringLiteral("M700 500l-700 -500"));
}

TEST(SvgDocument, IsAThirdOfThePaintedDocumentOrLess)
{
    const std::unique_ptr<C_SLD> slide = slideFrom(realisticSlide(400));
    for (const QSize size : {QSize(1024, 768), QSize(4000, 3000)}) {
        const QByteArray svg = svgOf(slide->slide, size, Qt::black);
        const QByteArray painted = paintedSvg(slide->slide, size, Qt::black);
        RecordProperty("size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        EXPECT_LE(svg.size() * 3, painted.size())
            << size.width() << "x" << size.height() << ": " << svg.size() << " bytes against " << painted.size();
        std::printf("%dx%d: %d bytes against %d painted (%.1f times smaller)\n", size.width(), size.height(),
                    int(svg.size()), int(painted.size()), double(painted.size()) / svg.size());
    }
}

// A slide cut short gives the picture of its records before the cut, and
// says it was cut short; no slide at all gives nothing, and says why.
TEST(SvgDocument, SlidesCutShortKeepWhatCameBeforeTheCutAndRefusedOnesWriteNothing)
{
    QString why;
    SlideStruct empty{};
    EXPECT_FALSE(lv::renderSlideSvg(empty, QSize(100, 100), Qt::black, &why));
    EXPECT_EQ(why, QStringLiteral("it holds no slide to draw"));

    const std::unique_ptr<C_SLD> cut = slideFrom(SlideBuilder().vector(1, 2, 3, 4).offset(1, 1, 1, 1).build());
    const std::unique_ptr<C_SLD> whole = slideFrom(SlideBuilder().vector(1, 2, 3, 4).end().build());
    const std::optional<lv::SlideSvg> cutSvg = lv::renderSlideSvg(cut->slide, QSize(100, 100), Qt::black, nullptr);
    const std::optional<lv::SlideSvg> wholeSvg = lv::renderSlideSvg(whole->slide, QSize(100, 100), Qt::black, nullptr);
    ASSERT_TRUE(cutSvg && wholeSvg);
    EXPECT_EQ(cutSvg->drawing, lv::SlideDrawing::CutShort);
    EXPECT_EQ(wholeSvg->drawing, lv::SlideDrawing::Whole);
    EXPECT_EQ(cutSvg->svg, wholeSvg->svg);
}

} // namespace
