// Slides made from drawings, through what every kind of drawing shares: the
// kind told from the content, the options and their refusals, the view, the
// report, and the slide written as small as the format allows (offset and
// common-endpoint vectors, colours only where they change, fills cut into
// pieces of ten vertices, nothing outside the screen). SVG documents serve
// as the drawings here; the DXF reader has tests of its own.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using lvtest::operator<<;

QByteArray svg(int width, int height, const QByteArray &body)
{
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + QByteArray::number(width)
           + "\" height=\"" + QByteArray::number(height) + "\" viewBox=\"0 0 " + QByteArray::number(width) + " "
           + QByteArray::number(height) + "\">\n" + body + "\n</svg>\n";
}

std::optional<lv::ImportedSlide> importBytes(const QByteArray &bytes, const lv::ImportOptions &options,
                                             QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return lv::importDrawing(buffer, options, why);
}

// The options that put a drawing's units one to one on the slide's dots:
// the window is the whole screen and there is no margin.
lv::ImportOptions oneToOne(int width, int height)
{
    lv::ImportOptions options;
    options.size = QSize(width, height);
    options.window = QRectF(0, 0, width, height);
    return options;
}

lv::SlideSummary summaryOf(const QByteArray &slide)
{
    return lv::summarizeSlide(slideFrom(slide)->slide);
}

qint64 records(const lv::SlideSummary &summary, lv::SlideRecordKind kind)
{
    return summary.records[int(kind)];
}

QImage drawn(const QByteArray &slide, QSize size)
{
    QString why;
    const std::optional<lv::SlidePicture> picture =
        lv::renderSlideImage(slideFrom(slide)->slide, size, Qt::black, &why);
    if (!picture) {
        ADD_FAILURE() << why.toStdString();
        return QImage();
    }
    return picture->image;
}

// ---------------------------------------------------------------------------
// Telling the kind

struct KindRow {
    const char *name;
    QByteArray head;
    std::optional<lv::DrawingKind> kind;
};

class Kind : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(Kind, IsToldFromTheFirstBytesWithoutConsumingThem)
{
    QBuffer buffer;
    buffer.setData(GetParam().head);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QString why;
    EXPECT_EQ(lv::drawingKind(buffer, &why), GetParam().kind);
    EXPECT_EQ(buffer.pos(), 0);
    if (!GetParam().kind) {
        EXPECT_EQ(why, QStringLiteral("it is neither a DXF drawing nor an SVG document"));
    }
}

const KindRow kKinds[] = {
    {"ascii_dxf", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n", lv::DrawingKind::AsciiDxf},
    {"ascii_dxf_after_a_comment", "999\ndxfrw 0.6\n0\nSECTION\n", lv::DrawingKind::AsciiDxf},
    {"binary_dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 31), lv::DrawingKind::BinaryDxf},
    {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", lv::DrawingKind::Svg},
    {"svg_after_a_prologue",
     "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg>\n<svg/>", lv::DrawingKind::Svg},
    {"gzip", "\x1f\x8b\x08\x00", lv::DrawingKind::CompressedSvg},
    {"dxf_without_its_section", "0\nEOF\n", std::nullopt},
    {"slide", "AutoCAD Slide\r\n\x1a", std::nullopt},
    {"xml_of_another_kind", "<?xml version=\"1.0\"?><html/>", std::nullopt},
    {"empty", "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, Kind, ::testing::ValuesIn(kKinds), lvtest::RowName());

// ---------------------------------------------------------------------------
// Refusals

struct RefusalRow {
    const char *name;
    QByteArray drawing;
    std::function<void(lv::ImportOptions &)> set;
    const char *sentence;
};

class Refusal : public ::testing::TestWithParam<RefusalRow>
{
};

TEST_P(Refusal, SaysWhyInOneSentence)
{
    lv::ImportOptions options;
    GetParam().set(options);
    QString why;
    EXPECT_EQ(importBytes(GetParam().drawing, options, &why), std::nullopt);
    EXPECT_EQ(why, QString::fromUtf8(GetParam().sentence));
}

const QByteArray kLine = svg(100, 50, "<path d=\"M 10 10 L 90 40\" stroke=\"red\"/>");
const auto kDefaults = [](lv::ImportOptions &) {};

const RefusalRow kRefusals[] = {
    {"no_drawing", "just text", kDefaults, "it is neither a DXF drawing nor an SVG document"},
    {"screen_of_no_width", kLine, [](lv::ImportOptions &o) { o.size = QSize(0, 800); },
     "a slide's screen is 1 to 32767 dots either way, not 0 x 800"},
    {"screen_past_the_format", kLine, [](lv::ImportOptions &o) { o.size = QSize(40000, 800); },
     "a slide's screen is 1 to 32767 dots either way, not 40000 x 800"},
    {"window_of_no_height", kLine, [](lv::ImportOptions &o) { o.window = QRectF(0, 5, 10, 0); },
     "the window must have a width and a height"},
    {"window_at_infinity", kLine, [](lv::ImportOptions &o) { o.window = QRectF(0, 0, INFINITY, 10); },
     "the window must have a width and a height"},
    {"margin_of_half", kLine, [](lv::ImportOptions &o) { o.margin = 50; },
     "the margin is a percentage from 0 to below 50"},
    {"colour_past_the_palette", kLine, [](lv::ImportOptions &o) { o.colour = 256; },
     "colour 256 is not in the slide palette, 0 to 255"},
    {"empty_document", svg(100, 50, ""), [](lv::ImportOptions &o) { o.margin = 0; }, "it draws nothing"},
    {"invisible_paint", svg(100, 50, "<rect width=\"50\" height=\"20\" fill=\"red\" fill-opacity=\"0\"/>"),
     kDefaults, "it draws nothing"},
    {"window_beside_the_drawing", kLine, [](lv::ImportOptions &o) { o.window = QRectF(500, 500, 10, 10); },
     "it draws nothing inside the window"},
    {"damaged_compression", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage", 18), kDefaults,
     "its compressed data is damaged or cut short"},
    {"svg_that_does_not_parse", "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M 0 0", kDefaults,
     "it is not an SVG document QtSvg can read"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Refusal, ::testing::ValuesIn(kRefusals), lvtest::RowName());

// ---------------------------------------------------------------------------
// The slide written

// A run of short lines is one offset vector (its first line, reversed so
// the run goes on from its end) and common-endpoint vectors after it; a line
// too long for a byte's offset is a full vector; one colour record serves
// the run.
TEST(SlideWritten, RunsOfShortLinesTakeThreeBytesALine)
{
    // Near the origin, where the interpreter's last point starts, so that
    // the first line fits an offset vector.
    const QByteArray drawing = svg(400, 300, "<polyline points=\"5,290 15,295 25,290 35,295 45,290\" fill=\"none\" "
                                             "stroke=\"#ff0000\"/>"
                                             "<path d=\"M 100 290 L 390 10\" stroke=\"#ff0000\"/>");
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, oneToOne(400, 300), &why), &imported)) << why.toStdString();
    const lv::SlideSummary summary = summaryOf(imported.slide);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::OffsetVector), 1);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::EndpointVector), 3);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::Vector), 1);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::Colour), 1);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::End), 1);
    // Header, colour, offset, three endpoints, a full vector, the end.
    EXPECT_EQ(imported.slide.size(), 31 + 2 + 5 + 3 * 3 + 8 + 2);
    EXPECT_EQ(imported.report.slideBytes, imported.slide.size());
    EXPECT_EQ(imported.report.simpleBytes, 31 + 2 + 5 * 8 + 2);
}

// The text form shows the dots each record reaches: the lines land where
// the drawing puts them, Y turned upward.
TEST(SlideWritten, LinesLandOnTheDotsTheDrawingPutsThemOn)
{
    const QByteArray drawing = svg(300, 50, "<path d=\"M 200 10 L 290 40\" stroke=\"#ffffff\"/>");
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, oneToOne(300, 50), &why), &imported)) << why.toStdString();
    std::optional<QString> text = lv::slideToText(slideFrom(imported.slide)->slide, &why);
    ASSERT_TRUE(text) << why.toStdString();
    // Written from its far end back, so that a run would go on from there.
    EXPECT_TRUE(text->contains(QStringLiteral("vector 290 10 200 40"))) << text->toStdString();
}

// Nothing is written past the screen: a line that leaves it stops at its
// edge, and what lies wholly outside is not written at all.
TEST(SlideWritten, EverythingIsClippedToTheScreen)
{
    const QByteArray drawing = svg(100, 100,
                                   "<path d=\"M -50 50 L 150 50\" stroke=\"#ffffff\"/>"
                                   "<path d=\"M 200 200 L 300 300\" stroke=\"#ffffff\"/>"
                                   "<rect x=\"-20\" y=\"-20\" width=\"60\" height=\"60\" fill=\"#00ff00\"/>");
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, oneToOne(100, 100), &why), &imported)) << why.toStdString();
    const std::optional<QString> text = lv::slideToText(slideFrom(imported.slide)->slide, &why);
    ASSERT_TRUE(text) << why.toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("(100,50)-(0,50)"))) << text->toStdString();
    // The square's part on the screen: from (0, 60) to (40, 100), Y up.
    for (const char *vertex : {"0 60", "40 60", "40 100", "0 100"})
        EXPECT_TRUE(text->contains(QStringLiteral("fill %1").arg(QLatin1String(vertex)))) << vertex;
    const lv::SlideSummary summary = summaryOf(imported.slide);
    EXPECT_EQ(records(summary, lv::SlideRecordKind::Vector) + records(summary, lv::SlideRecordKind::OffsetVector)
                  + records(summary, lv::SlideRecordKind::EndpointVector),
              1);
}

// A fill is written as pieces of at most ten vertices that together cover
// what the drawing fills, holes and crossings included: the slide's picture
// matches QtSvg's own of the same document.
struct FillRow {
    const char *name;
    QByteArray body;
};

class Fill : public ::testing::TestWithParam<FillRow>
{
};

// The share of pixels on which two pictures disagree about being drawn.
double disagreement(const QImage &a, const QImage &b)
{
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (qGray(a.pixel(x, y)) > 64) != (qGray(b.pixel(x, y)) > 64);
    return double(differing) / (qint64(a.width()) * a.height());
}

TEST_P(Fill, CoversWhatTheDrawingFills)
{
    const QSize size(300, 300);
    const QByteArray drawing = svg(300, 300, GetParam().body);
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, oneToOne(300, 300), &why), &imported)) << why.toStdString();
    EXPECT_EQ(summaryOf(imported.slide).polygons > 0, true);

    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        QSvgRenderer(drawing).render(&painter);
    }
    const QImage actual = drawn(imported.slide, size);
    // Edges may fall a pixel apart; the areas may not.
    EXPECT_LT(disagreement(actual, expected), 0.01);
}

const FillRow kFills[] = {
    {"convex_of_many_vertices", "<circle cx=\"150\" cy=\"150\" r=\"120\" fill=\"#ffffff\"/>"},
    {"square_with_a_hole_even_odd",
     "<path fill-rule=\"evenodd\" fill=\"#ffffff\" d=\"M 20 20 H 280 V 280 H 20 Z M 100 100 H 200 V 200 H 100 Z\"/>"},
    {"star_crossing_itself_nonzero",
     "<path fill-rule=\"nonzero\" fill=\"#ffffff\" d=\"M 150 10 L 240 290 L 10 110 L 290 110 L 60 290 Z\"/>"},
    {"star_crossing_itself_even_odd",
     "<path fill-rule=\"evenodd\" fill=\"#ffffff\" d=\"M 150 10 L 240 290 L 10 110 L 290 110 L 60 290 Z\"/>"},
    {"ring_of_two_circles",
     "<path fill-rule=\"evenodd\" fill=\"#ffffff\" d=\"M 150 20 A 130 130 0 1 0 150.01 20 Z "
     "M 150 80 A 70 70 0 1 0 150.01 80 Z\"/>"},
    {"text", "<text x=\"20\" y=\"200\" font-size=\"150\" font-family=\"DejaVu Sans\" fill=\"#ffffff\">Ag</text>"},
};

INSTANTIATE_TEST_SUITE_P(Rows, Fill, ::testing::ValuesIn(kFills), lvtest::RowName());

TEST(SlideWritten, EveryPolygonHoldsAtMostTenVertices)
{
    const QByteArray drawing = svg(300, 300, "<circle cx=\"150\" cy=\"150\" r=\"140\" fill=\"#ffffff\"/>");
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, oneToOne(300, 300), &why), &imported)) << why.toStdString();
    const std::optional<QString> text = lv::slideToText(slideFrom(imported.slide)->slide, &why);
    ASSERT_TRUE(text) << why.toStdString();
    int vertices = 0, polygons = 0;
    for (const QString &line : text->split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("fill ")))
            continue;
        if (line.split(QLatin1Char(' ')).value(2).toInt() < 0) {
            if (vertices > 0) {
                EXPECT_LE(vertices, 10);
                ++polygons;
            }
            vertices = 0;
        } else {
            ++vertices;
        }
    }
    EXPECT_GT(polygons, 1);
}

// ---------------------------------------------------------------------------
// Options and the report

TEST(Options, OneColourPaintsEverything)
{
    const QByteArray drawing = svg(100, 100,
                                   "<path d=\"M 10 10 L 90 10\" stroke=\"#ff0000\"/>"
                                   "<path d=\"M 10 50 L 90 50\" stroke=\"#00ff00\"/>"
                                   "<rect x=\"20\" y=\"60\" width=\"20\" height=\"20\" fill=\"#0000ff\"/>");
    lv::ImportOptions options = oneToOne(100, 100);
    options.colour = 3;
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, options, &why), &imported)) << why.toStdString();
    EXPECT_EQ(records(summaryOf(imported.slide), lv::SlideRecordKind::Colour), 1);
    const std::optional<QString> text = lv::slideToText(slideFrom(imported.slide)->slide, &why);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("colour 3"))) << text->toStdString();
}

// By default the view is what the drawing shows, with 2 % of the screen's
// larger side around it; a document's view box stands for its extents,
// turned upward in place.
TEST(Options, TheViewIsTheDrawingWithAMargin)
{
    const QByteArray drawing = svg(200, 100, "<path d=\"M 50 25 L 150 75\" stroke=\"#ffffff\"/>");
    QString why;
    lv::ImportedSlide imported;
    lv::ImportOptions options;
    options.size = QSize(1000, 500);
    ASSERT_TRUE(takeResult(importBytes(drawing, options, &why), &imported)) << why.toStdString();
    // 20 dots of margin leave 960 x 460 for the 200 x 100 view box: 4.6 dots
    // a unit, the box centred.
    const QRectF view = imported.report.view;
    EXPECT_NEAR(view.width(), 1000 / 4.6, 1e-9);
    EXPECT_NEAR(view.height(), 500 / 4.6, 1e-9);
    EXPECT_NEAR(view.center().x(), 100, 1e-9);
    EXPECT_NEAR(view.center().y(), 50, 1e-9);
}

TEST(Report, NamesWhatQtSvgDoesNotDraw)
{
    const QByteArray drawing =
        svg(100, 100,
            "<defs><filter id=\"blur\"><feGaussianBlur stdDeviation=\"2\"/></filter>"
            "<clipPath id=\"clip\"><rect width=\"50\" height=\"50\"/></clipPath>"
            "<mask id=\"fade\"><rect width=\"100\" height=\"100\" fill=\"#ffffff\"/></mask></defs>"
            "<rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" fill=\"#ff0000\" filter=\"url(#blur)\"/>"
            "<circle cx=\"70\" cy=\"70\" r=\"20\" fill=\"#00ff00\" clip-path=\"url(#clip)\"/>");
    QString why;
    lv::ImportedSlide imported;
    ASSERT_TRUE(takeResult(importBytes(drawing, lv::ImportOptions(), &why), &imported)) << why.toStdString();
    const std::map<QString, qint64> drawnKinds = {{QStringLiteral("circle"), 1}, {QStringLiteral("rect"), 1}};
    const std::map<QString, qint64> undrawnKinds = {
        {QStringLiteral("clipPath"), 1}, {QStringLiteral("filter"), 1}, {QStringLiteral("mask"), 1}};
    EXPECT_EQ(imported.report.drawn, drawnKinds);
    EXPECT_EQ(imported.report.notDrawn, undrawnKinds);
    EXPECT_EQ(lv::notDrawnNotice(imported.report),
              QStringLiteral("1 clipPath element, 1 filter element and 1 mask element not drawn"));
    const QJsonObject json = QJsonDocument::fromJson(lv::importReportJson(imported.report, lv::ImportOptions())).object();
    EXPECT_EQ(json.value(QStringLiteral("kind")).toString(), QStringLiteral("SVG"));
    EXPECT_EQ(json.value(QStringLiteral("notDrawn")).toObject().value(QStringLiteral("mask")).toInt(), 1);
    EXPECT_EQ(json.value(QStringLiteral("options")).toObject().value(QStringLiteral("margin")).toDouble(), 2.0);
}

TEST(Report, NoticeCountsLargestFirstInTheDrawingsOwnWords)
{
    lv::ImportReport report;
    report.kind = lv::DrawingKind::BinaryDxf;
    EXPECT_EQ(lv::notDrawnNotice(report), QString());
    report.notDrawn = {{QStringLiteral("proxy"), 1}, {QStringLiteral("IMAGE"), 3}};
    EXPECT_EQ(lv::notDrawnNotice(report), QStringLiteral("3 IMAGE entities and 1 proxy entity not drawn"));
}

TEST(Compressed, ACompressedDocumentDrawsAsThePlainOne)
{
    const QByteArray plain = svg(100, 100, "<path d=\"M 10 10 L 90 90\" stroke=\"#ffffff\"/>");
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-n"), QStringLiteral("-c")});
    ASSERT_TRUE(gzip.waitForStarted());
    gzip.write(plain);
    gzip.closeWriteChannel();
    ASSERT_TRUE(gzip.waitForFinished());
    const QByteArray compressed = gzip.readAllStandardOutput();
    ASSERT_TRUE(compressed.startsWith("\x1f\x8b"));
    QString why;
    lv::ImportedSlide fromPlain, fromCompressed;
    ASSERT_TRUE(takeResult(importBytes(plain, lv::ImportOptions(), &why), &fromPlain)) << why.toStdString();
    ASSERT_TRUE(takeResult(importBytes(compressed, lv::ImportOptions(), &why), &fromCompressed)) << why.toStdString();
    EXPECT_EQ(fromCompressed.slide, fromPlain.slide);
    EXPECT_EQ(fromCompressed.report.kind, lv::DrawingKind::CompressedSvg);
}

TEST(Compressed, ADocumentInflatingPastAnyDrawingIsRefused)
{
    // 300 MB of one byte, a third of a megabyte compressed.
    QProcess gzip;
    gzip.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("head -c 300000000 /dev/zero | gzip -9 -n -c")});
    ASSERT_TRUE(gzip.waitForFinished(60000));
    const QByteArray compressed = gzip.readAllStandardOutput();
    ASSERT_TRUE(compressed.startsWith("\x1f\x8b"));
    ASSERT_LT(compressed.size(), 1 << 20);
    QString why;
    EXPECT_EQ(importBytes(compressed, lv::ImportOptions(), &why), std::nullopt);
    EXPECT_EQ(why, QStringLiteral("it inflates to more than 268435456 bytes"));
}

} // namespace
