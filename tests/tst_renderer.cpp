// Drawing slides into pixmaps: where the fitted slide lands, what each record
// draws, and that the caller's pixmap changes only when the whole slide was
// interpreted. Expected pictures are drawn here with QPainter calls of their
// own, from the lines and polygons each slide is known to hold, so that a
// fault in the record walk or the fit shows as a pixel difference.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using lvtest::operator<<;

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kCyan = qRgb(0, 255, 255);

// Two corners as passed to DrawSlideToQPixmap; the rows below also use reversed corners, partly
// outside the pixmap.
struct Rect {
    int x1, y1, x2, y2;
};

QPixmap filledPixmap(QSize size, QRgb background)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(background));
    return pixmap;
}

QImage pixels(const QPixmap &pixmap)
{
    // Both sides of each comparison are converted to one format, so equality does not depend on
    // the pixmap's native format.
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// On a mismatch both pictures are kept for a person to compare.
void expectSameImage(const QImage &actual, const QImage &expected, const QString &name)
{
    if (actual == expected)
        return;
    // The pictures go to the temporary directory, named after the row and byte order.
    const QString base = QDir::temp().filePath(QStringLiteral("tst_renderer-") + name);
    actual.save(base + QStringLiteral("-actual.png"));
    expected.save(base + QStringLiteral("-expected.png"));
    ADD_FAILURE() << "pictures differ: " << base.toStdString() << "-actual.png and -expected.png";
}

// The bounding box of every pixel that differs from the background, or an empty QRect when nothing
// was drawn.
QRect drawnArea(const QImage &image, QRgb background)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                area |= QRect(x, y, 1, 1);
    return area;
}

// ----- the expected picture --------------------------------------------------

// What a slide draws, in slide units and final colours.
struct Shape {
    bool polygon;
    QRgb colour;
    std::vector<QPoint> points;
};

Shape line(QRgb colour, QPoint from, QPoint to)
{
    return {false, colour, {from, to}};
}

Shape polygon(QRgb colour, std::vector<QPoint> points)
{
    return {true, colour, std::move(points)};
}

// The slide fitted into the rectangle: kept in proportion, centred on the
// other axis, Y up.
struct Fit {
    int width, height, xoff, yoff;
    double scale;
};

// Worked example: a 1000 × 500 slide in a 400 × 400 rectangle has ratio 2 > 1, so width 400,
// height 200, yoff (400 − 200) / 2 = 100, scale 0.4; the slide origin then lands at y = 0 + 100 +
// 200 = 300.
Fit fitFor(Rect r, int highX, int highY)
{
    const int w = r.x2 - r.x1;
    const int h = r.y2 - r.y1;
    const double slideRatio = double(highX) / highY;
    Fit fit{};
    if (slideRatio > double(w) / h) {
        fit.width = w;
        fit.height = int(w / slideRatio);
        fit.yoff = int(0.5 * (h - fit.height));
    } else {
        fit.height = h;
        fit.width = int(slideRatio * h);
        fit.xoff = int(0.5 * (w - fit.width));
    }
    // After int truncation the two axes can give slightly different ratios; taking the smaller
    // keeps both inside the fitted box. For 4000 × 3000 in 299 × 259: height int(224.25) = 224,
    // scale min(0.07475, 0.0746667).
    fit.scale = std::min(std::fabs(double(fit.width) / highX), std::fabs(double(fit.height) / highY));
    return fit;
}

QImage referenceDrawing(const QPixmap &base, Rect r, int highX, int highY, const std::vector<Shape> &shapes)
{
    const Fit fit = fitFor(r, highX, highY);
    // Each coordinate is scaled and truncated toward zero before the painter's own transform is
    // applied.
    auto scaled = [&](QPoint p) { return QPoint(int(p.x() * fit.scale), int(p.y() * fit.scale)); };
    QPixmap copy = base.copy();
    {
        QPainter painter(&copy);
        painter.setWindow(0, 0, fit.width, fit.height);
        // A negative viewport height makes window Y grow upward, with window 0 at the bottom edge
        // of the fitted box.
        painter.setViewport(r.x1 + fit.xoff, r.y1 + fit.yoff + fit.height, fit.width, -fit.height);
        for (const Shape &shape : shapes) {
            const QColor colour(shape.colour);
            if (shape.polygon) {
                QPolygon vertices;
                for (const QPoint &p : shape.points)
                    vertices << scaled(p);
                // Polygons get a zero-width pen and a solid brush, and are filled odd-even; lines
                // use a 1-pixel pen.
                painter.setPen(QPen(colour, 0, Qt::SolidLine));
                painter.setBrush(QBrush(colour, Qt::SolidPattern));
                painter.drawPolygon(vertices, Qt::OddEvenFill);
            } else {
                const QLine segment(scaled(shape.points[0]), scaled(shape.points[1]));
                painter.setPen(QPen(colour, 1, Qt::SolidLine));
                painter.drawLines(&segment, 1);
            }
        }
    }
    return pixels(copy);
}

// ----- what each record draws --------------------------------------------------

// A 100 by 100 slide in the rectangle (0, 0)-(100, 100) has scale 1: the slide
// point (x, y) is the pixel (x, 100 - y).
constexpr int kUnitSide = 100;
const Rect kUnitRect{0, 0, 100, 100};
const QSize kUnitPixmap(120, 120);

// Each row pairs the builder calls with the shapes they must draw in slide units and final
// colours. In the first row an endpoint record continues from the vector's start: word 0xfe05
// followed by 0xfb moves (16, 32) by (5, −5) to (21, 27), and endpoint(10, 0) then reaches (31,
// 27).
struct RecordCase {
    const char *name;
    std::function<void(SlideBuilder &)> records;
    std::vector<Shape> shapes;
    QRgb background = kWhite;
    // Pixel (1, 1) alone in this colour, when it is not the background.
    QRgb probe = kWhite;
};

std::vector<QPoint> tenVertices()
{
    return {{10, 10}, {50, 5}, {90, 10}, {95, 50}, {90, 90}, {50, 95}, {10, 90}, {5, 50}, {20, 30}, {30, 20}};
}

// An offset vector starts at the last point: 0xfb01 followed by 2, 3, 4 from (10, 10) gives (11,
// 12)-(13, 14), and the next endpoint starts at (11, 12). In the fill rows, records with a
// negative y, such as (0, −1) or (−5, −2), act as boundaries around a polygon's vertices.
const RecordCase kRecordCases[] = {
    {"vector_then_endpoints",
     [](SlideBuilder &b) { b.vector(0x10, 0x20, 0x30, 0x40).word(0xfe05).raw("\xfb").endpoint(10, 0).end(); },
     {line(kBlack, {16, 32}, {48, 64}), line(kBlack, {16, 32}, {21, 27}), line(kBlack, {21, 27}, {31, 27})}},
    {"offset_from_last_point",
     [](SlideBuilder &b) { b.vector(10, 10, 90, 10).word(0xfb01).raw("\x02\x03\x04").endpoint(6, 6).end(); },
     {line(kBlack, {10, 10}, {90, 10}), line(kBlack, {11, 12}, {13, 14}), line(kBlack, {11, 12}, {17, 18})}},
    {"negative_offsets",
     [](SlideBuilder &b) { b.vector(50, 50, 60, 60).offset(-20, -30, 10, -40).endpoint(-10, 40).endpoint(-128, 127).end(); },
     {line(kBlack, {50, 50}, {60, 60}), line(kBlack, {30, 20}, {60, 10}), line(kBlack, {30, 20}, {20, 60}),
      line(kBlack, {20, 60}, {-108, 187})}},
    {"two_byte_records_between_0x8000_and_0xfaff_skipped",
     [](SlideBuilder &b) { b.vector(5, 5, 95, 5).word(0x8000).word(0xfaff).word(0xc0de).vector(5, 95, 95, 95); },
     {line(kBlack, {5, 5}, {95, 5}), line(kBlack, {5, 95}, {95, 95})}},
    {"end_record_stops_drawing",
     [](SlideBuilder &b) { b.vector(5, 5, 95, 5).end().vector(5, 95, 95, 95); },
     {line(kBlack, {5, 5}, {95, 5})}},
    {"points_past_the_high_dots_are_not_clipped",
     [](SlideBuilder &b) { b.vector(90, 50, 119, 50).vector(50, 90, 50, 119); },
     {line(kBlack, {90, 50}, {119, 50}), line(kBlack, {50, 90}, {50, 119})}},
    {"polygon_between_boundaries",
     [](SlideBuilder &b) { b.colour(3).fill(0, -1).fill(10, 10).fill(90, 20).fill(40, 80).fill(0, -1); },
     {polygon(kGreen, {{10, 10}, {90, 20}, {40, 80}})}},
    {"odd_even_fill_leaves_the_star_centre_empty",
     [](SlideBuilder &b) {
         // The five points form a pentagram; odd-even filling leaves its inner pentagon unpainted,
         // which a non-zero fill would cover.
         b.colour(5).fill(0, -1).fill(50, 95).fill(76, 5).fill(5, 63).fill(95, 63).fill(24, 5).fill(0, -1);
     },
     {polygon(kBlue, {{50, 95}, {76, 5}, {5, 63}, {95, 63}, {24, 5}})}},
    {"ten_vertex_cap",
     [](SlideBuilder &b) {
         b.fill(0, -1);
         for (const QPoint &p : tenVertices())
             b.fill(p.x(), p.y());
         // (0, 0) and (100, 0) come after ten vertices and must not appear in the polygon: only
         // the first ten are kept.
         b.fill(0, 0).fill(100, 0).fill(0, -1);
     },
     {polygon(kBlack, tenVertices())}},
    {"vertex_list_emptied_after_each_polygon",
     [](SlideBuilder &b) {
         b.fill(0, -1).fill(10, 10).fill(90, 10).fill(90, 90).fill(0, -1);
         // No opening boundary follows the first polygon; the vertex list starts empty after it,
         // and (−5, −2) closes the red triangle.
         b.colour(1).fill(20, 20).fill(40, 20).fill(30, 40).fill(-5, -2);
     },
     {polygon(kBlack, {{10, 10}, {90, 10}, {90, 90}}), polygon(kRed, {{20, 20}, {40, 20}, {30, 40}})}},
    {"polygons_of_one_and_two_vertices",
     [](SlideBuilder &b) { b.fill(0, -1).fill(20, 20).fill(0, -1).fill(30, 30).fill(70, 60).fill(0, -1); },
     {polygon(kBlack, {{20, 20}}), polygon(kBlack, {{30, 30}, {70, 60}})}},
    {"boundaries_without_vertices_draw_nothing",
     [](SlideBuilder &b) { b.vector(5, 5, 95, 5).fill(0, -1).fill(7, -9).fill(-3, -32768); },
     {line(kBlack, {5, 5}, {95, 5})}},
    {"vertices_without_closing_boundary_not_filled",
     [](SlideBuilder &b) { b.vector(5, 5, 95, 5).fill(0, -1).fill(10, 10).fill(90, 10).fill(90, 90).end(); },
     {line(kBlack, {5, 5}, {95, 5})}},
    {"fill_keeps_the_last_point",
     [](SlideBuilder &b) { b.vector(10, 10, 20, 20).fill(0, -1).fill(80, 80).endpoint(30, 0).end(); },
     {line(kBlack, {10, 10}, {20, 20}), line(kBlack, {10, 10}, {40, 10})}},
    {"colour_equal_to_background_draws_complement",
     [](SlideBuilder &b) { b.colour(1).vector(5, 10, 95, 10).colour(7).vector(5, 20, 95, 20).colour(255).vector(5, 30, 95, 30); },
     {line(kRed, {5, 10}, {95, 10}), line(kBlack, {5, 20}, {95, 20}), line(kBlack, {5, 30}, {95, 30})}},
    {"no_colour_record_draws_black_even_on_black",
     [](SlideBuilder &b) { b.vector(5, 10, 95, 10).colour(0).vector(5, 20, 95, 20); },
     {line(kBlack, {5, 10}, {95, 10}), line(kWhite, {5, 20}, {95, 20})},
     kBlack, kBlack},
    {"background_sampled_at_pixel_1_1",
     [](SlideBuilder &b) { b.colour(1).vector(5, 10, 95, 10).colour(7).vector(5, 20, 95, 20); },
     {line(kCyan, {5, 10}, {95, 10}), line(kWhite, {5, 20}, {95, 20})},
     kWhite, kRed},
    {"data_ending_inside_a_vector_reads_zeros",
     [](SlideBuilder &b) { b.vector(5, 95, 95, 95).word(60).word(40); },
     {line(kBlack, {5, 95}, {95, 95}), line(kBlack, {60, 40}, {0, 0})}},
    {"data_ending_inside_a_vector_after_an_odd_byte",
     [](SlideBuilder &b) { b.word(60).word(40).word(90).raw("\x05"); },
     {line(kBlack, {60, 40}, {90, 0})}},
    {"data_ending_inside_a_fill_reads_zeros",
     [](SlideBuilder &b) { b.fill(0, -1).fill(10, 10).fill(90, 10).word(0xfd00).word(50); },
     {}},
    {"single_trailing_byte_ends_the_drawing",
     [](SlideBuilder &b) { b.vector(5, 5, 95, 95).raw("\xfc"); },
     {line(kBlack, {5, 5}, {95, 95})}},
};

using RecordParam = lvtest::InByteOrder<RecordCase>;

class RecordDrawing : public testing::TestWithParam<RecordParam>
{
};

// Every row in both byte orders: the swapped slide must draw the same pixels.
TEST_P(RecordDrawing, DrawsExactlyTheExpectedShapes)
{
    const RecordCase &row = *GetParam().row;
    SlideBuilder builder(kUnitSide, kUnitSide, GetParam().bigEndian);
    row.records(builder);
    auto holder = slideFrom(builder.build());

    QPixmap pixmap = filledPixmap(kUnitPixmap, row.background);
    // QPixmap has no per-pixel setter, so the probe pixel is written through a QImage and
    // converted back.
    if (row.probe != row.background) {
        QImage image = pixmap.toImage();
        image.setPixel(1, 1, row.probe);
        pixmap = QPixmap::fromImage(image);
    }
    // The expected picture is drawn from the pixmap before DrawSlideToQPixmap paints into it;
    // taken afterwards it would already contain the slide.
    const QImage expected = referenceDrawing(pixmap, kUnitRect, kUnitSide, kUnitSide, row.shapes);

    EXPECT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, kUnitRect.x1, kUnitRect.y1, kUnitRect.x2, kUnitRect.y2,
                                            &holder->slide),
              1);
    expectSameImage(pixels(pixmap), expected,
                    QLatin1String(row.name) + (GetParam().bigEndian ? QStringLiteral("-big") : QStringLiteral("-little")));
}

// Each row runs twice, once per byte order, and the pixel expectation is the same for both.
INSTANTIATE_TEST_SUITE_P(Records, RecordDrawing, testing::ValuesIn(lvtest::inBothByteOrders(kRecordCases)),
                         lvtest::RowName());

// ----- fitting the slide into the rectangle ----------------------------------------

// A frame around the whole slide, drawn as four vectors.
QByteArray framedSlide(int highX, int highY)
{
    return SlideBuilder(highX, highY)
        .vector(0, 0, highX, 0)
        .vector(highX, 0, highX, highY)
        .vector(highX, highY, 0, highY)
        .vector(0, highY, 0, 0)
        .end()
        .build();
}

struct FitCase {
    const char *name;
    int highX, highY;
    Rect rect;
    QPoint origin; // where the slide point (0, 0) lands
    QPoint corner; // where (highX, highY) lands
};

class SlideFit : public testing::TestWithParam<FitCase>
{
};

// drawnArea must equal the frame exactly, so nothing is drawn outside the four edges. For the tall
// slide, ratio 0.5 < 1 gives width 200 and xoff 100, placing the origin at (100, 400) and the
// corner at (300, 0).
TEST_P(SlideFit, CornersLandOnTheirPixels)
{
    const FitCase &row = GetParam();
    auto holder = slideFrom(framedSlide(row.highX, row.highY));
    QPixmap pixmap = filledPixmap(QSize(420, 420), kWhite);
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, row.rect.x1, row.rect.y1, row.rect.x2, row.rect.y2,
                                            &holder->slide),
              1);
    const QImage image = pixels(pixmap);
    // The corner lies above the origin because Y points up, so the rectangle is normalised before
    // comparison.
    const QRect frame = QRect(row.origin, row.corner).normalized();
    EXPECT_EQ(drawnArea(image, kWhite), frame);
    EXPECT_EQ(image.pixel(row.origin), kBlack);
    EXPECT_EQ(image.pixel(row.corner), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SlideFit,
    testing::Values(FitCase{"wide_slide_in_square", 1000, 500, {0, 0, 400, 400}, {0, 300}, {400, 100}},
                    FitCase{"wide_slide_in_tall_rect", 1000, 500, {10, 20, 110, 220}, {10, 145}, {110, 95}},
                    FitCase{"tall_slide_in_square", 500, 1000, {0, 0, 400, 400}, {100, 400}, {300, 0}}),
    lvtest::RowName());

// The size the core proposes for a slide is one it draws, whatever the
// slide's proportions: the size the slide's proportions give at the width
// asked for where that picture is within the limit, else a smaller one in
// the same proportions.
struct ProposalCase {
    const char *name;
    int highX, highY;
};

class ProposedSize : public testing::TestWithParam<ProposalCase>
{
};

std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// Widths of 0 and below, and widths past the limit, are all tried; the proposal must be allowed,
// render whole at exactly its size, and be no wider than the clamped width.
TEST_P(ProposedSize, IsDrawnInTheSlidesProportionsWithinTheLimit)
{
    const ProposalCase &row = GetParam();
    for (const bool bigEndian : {false, true}) {
        auto holder = slideFrom(SlideBuilder(row.highX, row.highY, bigEndian).vector(0, 0, row.highX, row.highY).end().build());
        const SlideStruct &slide = holder->slide;
        for (const int width : {-3, 0, 1, 48, 1024, 8193, 32768, 40000}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (bigEndian ? ", big-endian" : ""));
            const QSize proposed = lv::slideImageSize(slide, width);
            EXPECT_TRUE(lv::pictureSizeAllowed(proposed, nullptr)) << sizeText(proposed);
            const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide, proposed, Qt::black, nullptr);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->drawing, lv::SlideDrawing::Whole);
            EXPECT_EQ(picture->image.size(), proposed);
            const int held = qBound(1, width, lv::kMaxPictureSide);
            EXPECT_LE(proposed.width(), held);
            // In proportion means the proposal is what slideImageSize gives from its own width
            // alone or from its own height alone.
            EXPECT_TRUE(proposed == lv::slideImageSize(slide, QSize(proposed.width(), 0))
                        || proposed == lv::slideImageSize(slide, QSize(0, proposed.height())))
                << sizeText(proposed) << " is not in the slide's proportions";
            const QSize asked = lv::slideImageSize(slide, QSize(held, 0));
            // Only when the full requested width gives an allowed picture must the proposal be
            // that picture; otherwise it may be smaller.
            if (lv::pictureSizeAllowed(asked, nullptr)) {
                EXPECT_EQ(proposed, asked);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Proportions, ProposedSize,
    testing::Values(ProposalCase{"wider_than_tall", 1000, 500}, ProposalCase{"square", 65535, 65535},
                    ProposalCase{"ten_by_a_thousand", 10, 1000},
                    ProposalCase{"one_by_24577_found_by_fuzzing", 1, 24577},
                    ProposalCase{"tallest", 1, 65535}, ProposalCase{"widest", 65535, 1},
                    ProposalCase{"no_dots", 0, 0}),
    lvtest::RowName());

// The slide fuzzing found: 48 wide, its proportions ask for over a million
// pixels of height.
TEST(ProposedSizes, OfASlideTooTallForTheWidthAreTheTallestAllowed)
{
    auto holder = slideFrom(SlideBuilder(1, 24577).vector(0, 0, 1, 24577).end().build());
    // At width 48 the slide would be far too tall, so the proposal narrows to 2 pixels and keeps
    // the height at the limit.
    EXPECT_EQ(lv::slideImageSize(holder->slide, 48), QSize(2, lv::kMaxPictureSide));
    EXPECT_EQ(lv::slideImageSize(holder->slide, QSize(48, 0)), QSize(48, 65536)) << "a size asked for is the caller's";
    // Fitting within 256 × 256 is bounded by the height, so the width truncates to 1.
    EXPECT_EQ(lv::slideImageSizeWithin(holder->slide, QSize(256, 256)), QSize(1, 256));
}

// Sizes as people type them for the tool's --size and the viewer's export.
TEST(PictureSizeText, ReadsTheThreeFormsAndNothingElse)
{
    // Spaces around the numbers are accepted; a zero side, a sign, a third part, a decimal,
    // letters or a number past int are all refused.
    const struct {
        const char *text;
        std::optional<QSize> size;
    } rows[] = {
        {"800x600", QSize(800, 600)}, {"800", QSize(800, 0)}, {"x600", QSize(0, 600)},
        {" 320 x 240 ", QSize(320, 240)}, {"1x1", QSize(1, 1)},
        {"", std::nullopt}, {"x", std::nullopt}, {"800x", std::nullopt}, {"0x600", std::nullopt},
        {"800x0", std::nullopt}, {"-5x6", std::nullopt}, {"5x6x7", std::nullopt}, {"wide", std::nullopt},
        {"99999999999x1", std::nullopt}, {"8.5x11", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        QString why;
        const std::optional<QSize> size = lv::parsePictureSize(QString::fromLatin1(row.text), &why);
        EXPECT_EQ(size.has_value(), row.size.has_value());
        if (size && row.size) {
            EXPECT_EQ(*size, *row.size);
        }
        // Every refusal uses one sentence that quotes the text as given.
        if (!row.size) {
            EXPECT_EQ(why, QStringLiteral("the size is WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"%1\"")
                               .arg(QString::fromLatin1(row.text)));
        }
    }
}

// A slide of lines, polygons and colours at scales that truncate, drawn into
// rectangles of every proportion.
struct VariedSlide {
    QByteArray bytes;
    std::vector<Shape> shapes;
};

// Offsets are worked here, in slide units: offset(−100, 50, 127, −128) from (1234, 777) gives
// (1134, 827)-(1361, 649), and endpoint(−77, 99) from (1134, 827) reaches (1057, 926).
VariedSlide variedSlide(bool bigEndian)
{
    SlideBuilder b(4000, 3000, bigEndian);
    std::vector<Shape> shapes;
    b.vector(0, 0, 4000, 3000).vector(0, 3000, 4000, 0);
    shapes.push_back(line(kBlack, {0, 0}, {4000, 3000}));
    shapes.push_back(line(kBlack, {0, 3000}, {4000, 0}));
    b.colour(1).vector(1234, 777, 3333, 2999).offset(-100, 50, 127, -128).endpoint(-77, 99);
    shapes.push_back(line(kRed, {1234, 777}, {3333, 2999}));
    shapes.push_back(line(kRed, {1134, 827}, {1361, 649}));
    shapes.push_back(line(kRed, {1134, 827}, {1057, 926}));
    b.colour(3).fill(0, -1).fill(333, 333).fill(1999, 101).fill(3877, 1501).fill(1001, 2777).fill(0, -1);
    shapes.push_back(polygon(kGreen, {{333, 333}, {1999, 101}, {3877, 1501}, {1001, 2777}}));
    // Colour 7 on the white pixmap is drawn black, as in the complement row above.
    b.colour(7).vector(17, 1500, 3989, 1501);
    shapes.push_back(line(kBlack, {17, 1500}, {3989, 1501}));
    // This polygon is closed by (0, −2) rather than (0, −1), and as a pentagram it leaves its
    // centre unfilled.
    b.colour(5).fill(0, -1).fill(2000, 2900).fill(2600, 200).fill(1100, 2000).fill(3000, 2000).fill(1400, 200).fill(0, -2);
    shapes.push_back(polygon(kBlue, {{2000, 2900}, {2600, 200}, {1100, 2000}, {3000, 2000}, {1400, 200}}));
    // The endpoints chain from (4000, 0) to (4127, 127) and then to (4254, 254), past the high
    // dots.
    b.colour(154).vector(4000, 0, 0, 1500).endpoint(127, 127).endpoint(127, 127).end();
    shapes.push_back(line(qRgb(0, 51, 127), {4000, 0}, {0, 1500}));
    shapes.push_back(line(qRgb(0, 51, 127), {4000, 0}, {4127, 127}));
    shapes.push_back(line(qRgb(0, 51, 127), {4127, 127}, {4254, 254}));
    return {b.build(), shapes};
}

struct RectCase {
    const char *name;
    Rect rect;
};

class PixelExact : public testing::TestWithParam<RectCase>
{
};

TEST_P(PixelExact, MatchesTheQPainterCallsOfTheFormat)
{
    const Rect r = GetParam().rect;
    const VariedSlide slide = variedSlide(false);
    auto holder = slideFrom(slide.bytes);
    QPixmap pixmap = filledPixmap(QSize(300, 260), kWhite);
    // As in RecordDrawing, the expected picture is built before the pixmap is drawn into.
    const QImage expected = referenceDrawing(pixmap, r, 4000, 3000, slide.shapes);
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, r.x1, r.y1, r.x2, r.y2, &holder->slide), 1);
    expectSameImage(pixels(pixmap), expected, QString::fromLatin1(GetParam().name));
}

// Reversed corners, a rectangle reaching off the pixmap, and odd sizes that truncate the fitted
// height all have to match the reference pixel for pixel.
INSTANTIATE_TEST_SUITE_P(Rectangles, PixelExact,
                         testing::Values(RectCase{"whole_pixmap", {0, 0, 299, 259}},
                                         RectCase{"wider_than_slide", {10, 20, 290, 120}},
                                         RectCase{"taller_than_slide", {7, 3, 107, 250}},
                                         RectCase{"odd_sizes_truncating", {1, 2, 238, 199}},
                                         RectCase{"partly_outside_the_pixmap", {-50, -40, 250, 200}},
                                         RectCase{"reversed_corners", {280, 240, 20, 30}},
                                         RectCase{"tiny", {100, 100, 113, 109}}),
                         lvtest::RowName());

TEST(Renderer, SwappedByteOrderDrawsTheSamePixels)
{
    auto little = slideFrom(variedSlide(false).bytes);
    auto big = slideFrom(variedSlide(true).bytes);
    // 0x3412 is the test number of the swapped byte order, so this checks that the builder really
    // produced a big-endian slide.
    ASSERT_EQ(big->slide.testNumber, 0x3412);
    QPixmap a = filledPixmap(QSize(200, 160), kWhite);
    QPixmap b = a.copy();
    ASSERT_EQ(little->DrawSLD(a, 0, 0, 199, 159, 0), 1);
    ASSERT_EQ(big->DrawSLD(b, 0, 0, 199, 159, 0), 1);
    EXPECT_EQ(pixels(a), pixels(b));
    // Without this check the equality above would also pass if neither slide drew anything.
    EXPECT_FALSE(drawnArea(pixels(a), kWhite).isEmpty());
}

TEST(Renderer, PaintSlideOnAnImagePainterDrawsWhatThePixmapGets)
{
    auto holder = slideFrom(variedSlide(false).bytes);
    QPixmap pixmap = filledPixmap(QSize(200, 160), kWhite);
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, 5, 5, 190, 150, &holder->slide), 1);

    QImage image(200, 160, QImage::Format_ARGB32);
    image.fill(kWhite);
    {
        QPainter painter(&image);
        // The image painter is given white as the background; the test expects the same pixels
        // that DrawSlideToQPixmap put on the white pixmap.
        EXPECT_EQ(lv::paintSlide(painter, holder->slide, 5, 5, 190, 150, kWhite, nullptr), lv::SlideDrawing::Whole);
    }
    expectSameImage(image.convertToFormat(QImage::Format_RGB32), pixels(pixmap), QStringLiteral("image-painter"));
}

// ----- results and the caller's pixmap -------------------------------------------

// Lines are drawn before the bad record, so that a renderer drawing straight
// into the caller's pixmap would show them.
struct AbandonCase {
    const char *name;
    std::function<void(SlideBuilder &)> lastRecord;
    bool wholeRecord; // an end record after it makes the slide complete
};

class Abandoned : public testing::TestWithParam<AbandonCase>
{
};

TEST_P(Abandoned, LeavesThePixmapAsItWas)
{
    SlideBuilder builder(kUnitSide, kUnitSide);
    // A red line and a filled triangle come before the last record, so a renderer that painted
    // straight into the pixmap would leave a visible trace.
    builder.colour(1).vector(5, 5, 95, 95).fill(0, -1).fill(10, 10).fill(90, 10).fill(50, 50).fill(0, -1);
    GetParam().lastRecord(builder);
    auto holder = slideFrom(builder.build());
    const QPixmap before = filledPixmap(kUnitPixmap, kWhite);
    QPixmap pixmap = before.copy();

    // Both entry points return 0 for an abandoned slide and leave every pixel as it was;
    // summarizeSlide marks the slide abandoned as well.
    EXPECT_EQ(holder->DrawSLD(pixmap, 0, 0, 100, 100, 0), 0);
    EXPECT_EQ(pixels(pixmap), pixels(before));
    EXPECT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, 0, 0, 100, 100, &holder->slide), 0);
    EXPECT_EQ(pixels(pixmap), pixels(before));
    EXPECT_TRUE(lv::summarizeSlide(holder->slide).abandoned);

    // A complete last record becomes a drawable slide once an end record follows it, proving that
    // the earlier failure came from the missing end record.
    if (GetParam().wholeRecord) {
        builder.end();
        auto ended = slideFrom(builder.build());
        EXPECT_EQ(ended->DrawSLD(pixmap, 0, 0, 100, 100, 0), 1);
        EXPECT_NE(pixels(pixmap), pixels(before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SingleByteOperands, Abandoned,
    testing::Values(AbandonCase{"complete_offset_vector_last", [](SlideBuilder &b) { b.offset(1, 2, 3, 4); }, true},
                    AbandonCase{"offset_vector_without_bytes", [](SlideBuilder &b) { b.word(0xfb01); }, false},
                    AbandonCase{"offset_vector_with_one_byte", [](SlideBuilder &b) { b.word(0xfb01).raw("\x02"); }, false},
                    AbandonCase{"offset_vector_with_two_bytes", [](SlideBuilder &b) { b.word(0xfb01).raw("\x02\x03"); }, false},
                    AbandonCase{"complete_endpoint_vector_last", [](SlideBuilder &b) { b.endpoint(5, -5); }, true},
                    AbandonCase{"endpoint_vector_without_byte", [](SlideBuilder &b) { b.word(0xfe05); }, false}),
    lvtest::RowName());

// A slide without record data counts as drawn whole: the result is 1, and the pixmap is unchanged.
TEST(Renderer, EmptyRecordDataDrawsNothingAndSucceeds)
{
    auto holder = slideFrom(SlideBuilder().build());
    ASSERT_EQ(holder->slide.dataLength, 0);
    const QPixmap before = filledPixmap(QSize(50, 50), kWhite);
    QPixmap pixmap = before.copy();
    EXPECT_EQ(holder->DrawSLD(pixmap, 0, 0, 49, 49, 0), 1);
    EXPECT_EQ(pixels(pixmap), pixels(before));
}

TEST(Renderer, RefusedSlidesLeaveThePixmapUntouched)
{
    const QPixmap before = filledPixmap(QSize(50, 50), kWhite);
    auto holder = slideFrom(SlideBuilder(100, 100).vector(0, 0, 100, 100).end().build());
    SlideStruct slide = holder->slide;

    struct Refusal {
        const char *name;
        std::function<void(SlideStruct &)> spoil;
        const char *why;
    };
    const Refusal refusals[] = {
        {"null data", [](SlideStruct &s) { s.data = nullptr; }, "it holds no slide to draw"},
        {"test number 0", [](SlideStruct &s) { s.testNumber = 0; },
         "it is not a slide: its test number is 0x0000, neither 0x1234 nor 0x3412"},
        {"test number 0x1212", [](SlideStruct &s) { s.testNumber = 0x1212; },
         "it is not a slide: its test number is 0x1212, neither 0x1234 nor 0x3412"},
        {"test number 0x3434", [](SlideStruct &s) { s.testNumber = 0x3434; },
         "it is not a slide: its test number is 0x3434, neither 0x1234 nor 0x3412"},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Each refusal spoils its own copy, so the holder's slide stays valid for the next row.
        SlideStruct spoilt = slide;
        refusal.spoil(spoilt);
        QPixmap pixmap = before.copy();
        EXPECT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, 0, 0, 49, 49, &spoilt), 0);
        EXPECT_EQ(pixels(pixmap), pixels(before));
        // The painter is opened only after the pixmap has been compared, for the paintSlide call.
        QPainter painter(&pixmap);
        QString why, imageWhy, svgWhy;
        EXPECT_FALSE(lv::paintSlide(painter, spoilt, 0, 0, 49, 49, kWhite, &why));
        EXPECT_FALSE(lv::renderSlideImage(spoilt, QSize(50, 50), Qt::white, &imageWhy));
        EXPECT_FALSE(lv::renderSlideSvg(spoilt, QSize(50, 50), Qt::white, &svgWhy));
        // paintSlide, renderSlideImage and renderSlideSvg give the same sentence for each refused
        // slide.
        EXPECT_EQ(why, QString::fromLatin1(refusal.why));
        EXPECT_EQ(imageWhy, why);
        EXPECT_EQ(svgWhy, why);
    }
}

// A size past the limit is refused by both renderers in pictureSizeAllowed's
// words; a bitmap's picture that cannot be made says its size.
TEST(Renderer, SizesThatCannotBeDrawnAreRefusedWithTheirSentence)
{
    auto holder = slideFrom(SlideBuilder(100, 100).vector(0, 0, 100, 100).end().build());
    // Zero and negative sides, and sides past the limit, are each refused by pictureSizeAllowed;
    // both renderers must report its sentence word for word.
    for (const QSize size : {QSize(0, 50), QSize(50, -1), QSize(8193, 8193), QSize(40000, 1)}) {
        SCOPED_TRACE(sizeText(size));
        QString limit, imageWhy, svgWhy;
        ASSERT_FALSE(lv::pictureSizeAllowed(size, &limit));
        EXPECT_FALSE(lv::renderSlideImage(holder->slide, size, Qt::black, &imageWhy));
        EXPECT_FALSE(lv::renderSlideSvg(holder->slide, size, Qt::black, &svgWhy));
        EXPECT_EQ(imageWhy, limit);
        EXPECT_EQ(svgWhy, limit);
    }
    QImage bitmap(8, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::red);
    for (const QSize size : {QSize(0, 0), QSize(-3, 10)}) {
        SCOPED_TRACE(sizeText(size));
        QString why;
        EXPECT_FALSE(lv::fitBitmapImage(bitmap, size, Qt::black, &why));
        EXPECT_EQ(why, QStringLiteral("a picture of %1 x %2 pixels cannot be made").arg(size.width()).arg(size.height()));
    }
}

TEST(Renderer, DrawSlideToQPixmapLeavesTheRecordAndBlockUsable)
{
    const QByteArray bytes = variedSlide(false).bytes;
    C_SLD owner;
    {
        auto loaded = slideFrom(bytes);
        // The holder's slide record is copied into owner and the holder's data pointer is cleared,
        // so that owner holds the only pointer to the data block after the holder's scope ends.
        std::memcpy(&owner.slide, &loaded->slide, sizeof owner.slide);
        loaded->slide.data = nullptr;
    }
    SlideStruct before;
    std::memcpy(&before, &owner.slide, sizeof before);

    QPixmap first = filledPixmap(QSize(120, 90), kWhite);
    QPixmap second = first.copy();
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(first, 0, 0, 119, 89, &owner.slide), 1);
    // Drawing must not change any byte of the record, including the data pointer and length.
    EXPECT_EQ(std::memcmp(&before, &owner.slide, sizeof before), 0);
    // The block still holds the built slide's bytes after the header.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(owner.slide.data), owner.slide.dataLength),
              bytes.mid(SlideFormat::kHeaderSize));
    ASSERT_EQ(CLvImages::DrawSlideToQPixmap(second, 0, 0, 119, 89, &owner.slide), 1);
    EXPECT_EQ(pixels(first), pixels(second));
    EXPECT_EQ(owner.DrawSLD(second, 0, 0, 119, 89, 0), 1);
    // DestroySlideData returns 0 and clears the pointer, and the block is released here.
    EXPECT_EQ(CLvImages::DestroySlideData(&owner.slide), 0);
    EXPECT_EQ(owner.slide.data, nullptr);
}

// ----- degenerate and hostile geometry -----------------------------------------

// Far points, large offsets and polygons: whatever the fit, nothing may fault.
QByteArray hostileSlide(int highX, int highY)
{
    // The coordinates reach the ends of the signed 16-bit range, and 65535 beyond it, and are
    // combined with the largest single-byte offsets and a polygon spanning that whole range.
    SlideBuilder b(highX, highY);
    b.colour(2).vector(32767, 65535, 0, 65535).offset(-128, 127, 127, -128).endpoint(127, 127);
    b.fill(0, -1).fill(-32768, 32767).fill(32767, 0).fill(0, 32767).fill(-1, -1);
    b.vector(0, 0, 32767, 65535).endpoint(-128, -128).vector(1, 1, 1, 1);
    return b.end().build();
}

struct HostileCase {
    const char *name;
    int highX, highY;
    Rect rect;
    QSize pixmap;
    bool resultFixed; // the geometry is drawable, so the slide draws with 1
};

class HostileGeometry : public testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileGeometry, NeverFaults)
{
    const HostileCase &row = GetParam();
    auto holder = slideFrom(hostileSlide(row.highX, row.highY));
    const QPixmap before = filledPixmap(row.pixmap, kWhite);
    QPixmap pixmap = before.copy();
    const Rect r = row.rect;
    // Unless the row marks the geometry as drawable, either result is accepted; a 0 must leave the
    // pixmap untouched, and the pixmap's size must never change.
    const int result = CLvImages::DrawSlideToQPixmap(pixmap, r.x1, r.y1, r.x2, r.y2, &holder->slide);
    if (row.resultFixed) {
        EXPECT_EQ(result, 1);
    }
    if (result == 0) {
        EXPECT_EQ(pixels(pixmap), pixels(before));
    }
    EXPECT_EQ(pixmap.size(), before.size());
}

// The rows cover empty, reversed and int-extreme rectangles, zero high dots, an empty pixmap, and
// a 65535 × 1 slide in a 1 × 1 rectangle, where the fitted height truncates to 0.
INSTANTIATE_TEST_SUITE_P(
    Degenerate, HostileGeometry,
    testing::Values(HostileCase{"zero_width", 100, 100, {10, 10, 10, 50}, {64, 64}, false},
                    HostileCase{"zero_height", 100, 100, {10, 10, 50, 10}, {64, 64}, false},
                    HostileCase{"zero_rectangle", 100, 100, {10, 10, 10, 10}, {64, 64}, false},
                    HostileCase{"negative_width", 100, 100, {50, 10, 10, 50}, {64, 64}, false},
                    HostileCase{"high_x_dot_zero", 0, 100, {0, 0, 50, 50}, {64, 64}, false},
                    HostileCase{"high_y_dot_zero", 100, 0, {0, 0, 50, 50}, {64, 64}, false},
                    HostileCase{"both_high_dots_zero", 0, 0, {0, 0, 50, 50}, {64, 64}, false},
                    HostileCase{"full_int_range", 100, 100, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {64, 64}, false},
                    HostileCase{"reversed_full_int_range", 100, 100, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {64, 64}, false},
                    HostileCase{"near_int_max", 100, 100, {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, {64, 64}, true},
                    HostileCase{"near_int_min", 100, 100, {INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10}, {64, 64}, true},
                    HostileCase{"reversed_near_int_min", 100, 100, {INT_MIN + 10, 0, INT_MIN, 10}, {64, 64}, true},
                    HostileCase{"width_int_min", 200, 100, {0, 0, INT_MIN, 10}, {64, 64}, false},
                    HostileCase{"width_int_max", 65535, 1, {0, 0, INT_MAX, 3}, {64, 64}, true},
                    HostileCase{"int_max_square", 1, 1, {0, 0, INT_MAX, INT_MAX}, {64, 64}, true},
                    HostileCase{"scaled_points_past_int", 1, 1, {-1000000000, -1000000000, 1000000000, 1000000000}, {64, 64}, true},
                    HostileCase{"empty_pixmap", 100, 100, {0, 0, 50, 50}, {0, 0}, false},
                    HostileCase{"one_pixel_pixmap", 100, 100, {0, 0, 50, 50}, {1, 1}, true},
                    HostileCase{"fitted_height_zero", 65535, 1, {0, 0, 1, 1}, {4, 4}, false}),
    lvtest::RowName());

// Endpoint vectors of (127, 127), enough of them to carry the last point past
// 2^31 in both coordinates: the sums wrap, and the points scaled from them are
// drawn like any other.
TEST(Renderer, OffsetsWalkingPastTheThirtyTwoBitRange)
{
    // 2^31 / 127 = 16909320, plus 2 gives 16909322 steps; 32767 + 127 × 16909322 = 2147516661,
    // which passes INT_MAX.
    constexpr qint64 kSteps = (qint64(1) << 31) / 127 + 2;
    SlideBuilder builder(32767, 32767);
    builder.vector(32767, 32767, 0, 0);
    QByteArray steps;
    // Three bytes per step is about 50.7 million bytes, reserved once before the loop appends
    // them.
    steps.reserve(int(kSteps * 3));
    // An endpoint record in the byte order of the first record row, dx byte, 0xfe, then dy byte,
    // here (127, 127).
    const char step[] = {char(0x7f), char(0xfe), char(0x7f)};
    for (qint64 i = 0; i < kSteps; ++i)
        steps.append(step, 3);
    builder.raw(steps).endpoint(1, 1).end();
    auto holder = slideFrom(builder.build());

    const QPixmap before = filledPixmap(QSize(8, 8), kWhite);
    QPixmap pixmap = before.copy();
    EXPECT_EQ(CLvImages::DrawSlideToQPixmap(pixmap, 0, 0, 7, 7, &holder->slide), 1);
    // The count includes the final endpoint(1, 1), hence kSteps + 1.
    EXPECT_EQ(lv::summarizeSlide(holder->slide).records[int(lv::SlideRecordKind::EndpointVector)], kSteps + 1);
}

} // namespace
