// Slides made from DXF drawings through the public import: each drawing is
// written here with the kit's DxfBuilder (or, for the binary forms, also
// taken from small files another DXF library wrote), imported, and the slide
// read back and drawn, so that what lands where, in which colour, is what
// the drawing asks for.
#include "LvImagesCore.h"
#include "dxfbuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "testhelpers.h"

#include <QBuffer>
#include <QFile>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <set>

namespace {

using lvtest::operator<<;

// A slide of 100 x 50 dots showing the drawing's 0,0 to 100,50 at one dot a
// unit: a point of the drawing lands on the dot of the same numbers.
lv::ImportOptions unitView()
{
    lv::ImportOptions options;
    options.size = QSize(100, 50);
    options.window = QRectF(0, 0, 100, 50);
    return options;
}

std::optional<lv::ImportedSlide> import(const QByteArray &bytes, const lv::ImportOptions &options, QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return lv::importDrawing(buffer, options, why);
}

lv::ImportedSlide imported(const QByteArray &bytes, const lv::ImportOptions &options = unitView())
{
    QString why;
    std::optional<lv::ImportedSlide> slide = import(bytes, options, &why);
    EXPECT_TRUE(slide) << why.toStdString();
    return slide.value_or(lv::ImportedSlide());
}

QString refusal(const QByteArray &bytes, const lv::ImportOptions &options = unitView())
{
    QString why;
    EXPECT_FALSE(import(bytes, options, &why));
    return why;
}

// A drawing of ENTITIES alone, and one with tables and blocks before them.
QByteArray entities(const QByteArray &groups)
{
    return DxfBuilder().section("ENTITIES", groups).end().text();
}

QByteArray drawing(const QByteArray &header, const QByteArray &tables, const QByteArray &blocks,
                   const QByteArray &entityGroups)
{
    return DxfBuilder()
        .section("HEADER", header)
        .section("TABLES", tables)
        .section("BLOCKS", blocks)
        .section("ENTITIES", entityGroups)
        .end()
        .text();
}

// The slide drawn, one pixel a dot, Y of the drawing upward.
class Picture
{
public:
    explicit Picture(const QByteArray &slide)
    {
        auto holder = slideFrom(slide);
        QString why;
        const std::optional<lv::SlidePicture> picture =
            lv::renderSlideImage(holder->slide, QSize(101, 51), Qt::black, &why);
        EXPECT_TRUE(picture) << why.toStdString();
        if (picture)
            m_image = picture->image;
        std::optional<QString> text = lv::slideToText(holder->slide, &why);
        EXPECT_TRUE(text) << why.toStdString();
        for (const QString &line : text.value_or(QString()).split('\n'))
            if (line.startsWith(QLatin1String("colour ")))
                m_colours.insert(line.section(' ', 1, 1).toInt());
    }
    bool lit(int x, int y) const { return QColor(m_image.pixel(x, 50 - y)) != Qt::black; }
    // How many dots of the row (or column) from..to are lit.
    int litAlongX(int y, int from, int to) const
    {
        int lit = 0;
        for (int x = from; x <= to; ++x)
            lit += this->lit(x, y);
        return lit;
    }
    int litAlongY(int x, int from, int to) const
    {
        int lit = 0;
        for (int y = from; y <= to; ++y)
            lit += this->lit(x, y);
        return lit;
    }
    int litAnywhere() const { return litAlongXY(0, 0, 100, 50); }
    int litAlongXY(int x0, int y0, int x1, int y1) const
    {
        int lit = 0;
        for (int x = x0; x <= x1; ++x)
            lit += litAlongY(x, y0, y1);
        return lit;
    }
    const std::set<int> &colours() const { return m_colours; }

private:
    QImage m_image;
    std::set<int> m_colours;
};

const QByteArray kLine = "0 LINE; 8 0; 10 0; 20 0; 30 0; 11 100; 21 50; 31 0";

// ----- both forms of DXF ---------------------------------------------------------

struct FormRow {
    const char *name;
    QByteArray (*bytes)(const DxfBuilder &);
};

const FormRow kForms[] = {
    {"text_lf", [](const DxfBuilder &b) { return b.text(); }},
    {"text_crlf", [](const DxfBuilder &b) { return b.text("\r\n"); }},
    {"binary", [](const DxfBuilder &b) { return b.binary(); }},
    {"binary_r12_one_byte_codes", [](const DxfBuilder &b) { return b.binary(true); }},
};

class DxfForms : public testing::TestWithParam<FormRow>
{
};

TEST_P(DxfForms, ALineLandsOnItsDots)
{
    const DxfBuilder builder = DxfBuilder()
                                   .section("HEADER", "9 $ACADVER; 1 AC1015")
                                   .section("ENTITIES", kLine + "; 1001 APP; 1000 a string; 1071 7; 1040 2.5")
                                   .end();
    const lv::ImportedSlide slide = imported(GetParam().bytes(builder));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"LINE", 1}}));
    const Picture picture(slide.slide);
    EXPECT_TRUE(picture.lit(0, 0));
    EXPECT_TRUE(picture.lit(50, 25));
    EXPECT_TRUE(picture.lit(100, 50));
    EXPECT_FALSE(picture.lit(50, 40));
    EXPECT_FALSE(picture.lit(50, 10));
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfForms, testing::ValuesIn(kForms), lvtest::RowName());

// Files another DXF library (ezdxf) wrote: a line from 0,0 to 100,50 and a
// circle about 50,25 of radius 20, in text and in binary, R12 and R2000.
TEST(DxfImport, ReadsFilesAnotherLibraryWrote)
{
    for (const char *name : {"line-circle-r12.dxf", "line-circle-r12-binary.dxf", "line-circle-r2000.dxf",
                             "line-circle-r2000-binary.dxf"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(LVIMAGES_SOURCE_DIR "/tests/data/drawings/dxf/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const lv::ImportedSlide slide = imported(file.readAll());
        EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"CIRCLE", 1}, {"LINE", 1}}));
        const Picture picture(slide.slide);
        EXPECT_TRUE(picture.lit(50, 25));
        EXPECT_TRUE(picture.lit(50, 45));
        EXPECT_TRUE(picture.lit(30, 25));
        EXPECT_TRUE(picture.lit(70, 25));
        EXPECT_FALSE(picture.lit(50, 35));
    }
}

// ----- colours, layers and blocks ---------------------------------------------------

const QByteArray kLayers = "0 TABLE; 2 LAYER;"
                           "0 LAYER; 2 0; 62 7; 70 0;"
                           "0 LAYER; 2 Walls; 62 3; 70 0;"
                           "0 LAYER; 2 Doors; 62 4; 70 0;"
                           "0 LAYER; 2 Hidden; 62 -5; 70 0;"
                           "0 LAYER; 2 Frozen; 62 6; 70 1;"
                           "0 LAYER; 2 Lit; 62 2; 420 16711680; 70 0;"
                           "0 ENDTAB";
// Block B: a line on layer 0 in BYBLOCK colour, one on Doors BYLAYER.
const QByteArray kBlockB = "0 BLOCK; 2 B; 10 0; 20 0;"
                           "0 LINE; 8 0; 62 0; 10 0; 20 0; 11 10; 21 0;"
                           "0 LINE; 8 Doors; 10 0; 20 5; 11 10; 21 5;"
                           "0 ENDBLK";

struct ColourRow {
    const char *name;
    QByteArray entities;
    std::set<int> colours;
    const char *layers = "";
};

const ColourRow kColourRows[] = {
    {"explicit", "0 LINE; 8 Walls; 62 1; 11 10; 21 10", {1}},
    {"by_layer", "0 LINE; 8 Walls; 11 10; 21 10", {3}},
    {"by_block_at_the_top_is_7", "0 LINE; 8 Walls; 62 0; 11 10; 21 10", {7}},
    {"true_colour_to_nearest", "0 LINE; 8 Walls; 62 5; 420 16711680; 11 10; 21 10", {1}},
    {"layer_true_colour", "0 LINE; 8 Lit; 11 10; 21 10", {1}},
    {"layer_off", "0 LINE; 8 Hidden; 11 10; 21 10; 0 LINE; 8 Walls; 11 10; 21 10", {3}},
    {"layer_frozen", "0 LINE; 8 Frozen; 11 10; 21 10; 0 LINE; 8 Walls; 11 10; 21 10", {3}},
    {"by_block_takes_the_inserts_colour", "0 INSERT; 2 B; 8 Walls; 62 5; 10 20; 20 20", {5, 4}},
    {"by_block_of_a_by_layer_insert", "0 INSERT; 2 B; 8 Walls; 10 20; 20 20", {3, 4}},
    {"layer_zero_takes_the_inserts_off_layer", "0 INSERT; 2 B; 8 Hidden; 62 5; 10 20; 20 20", {4}},
    {"frozen_insert_hides_all", "0 INSERT; 2 B; 8 Frozen; 10 20; 20 20; 0 LINE; 8 Walls; 11 1; 21 1", {3}},
    {"layers_asked_for", "0 LINE; 8 Walls; 11 10; 21 10; 0 LINE; 8 Doors; 11 10; 21 10", {3}, "wAL*"},
    {"layers_asked_for_reach_into_blocks", "0 INSERT; 2 B; 8 Walls; 62 5; 10 20; 20 20", {4}, "D?ORS"},
};

class DxfColours : public testing::TestWithParam<ColourRow>
{
};

TEST_P(DxfColours, ResolveAsCadProgramsDo)
{
    lv::ImportOptions options = unitView();
    options.layers = QString::fromLatin1(GetParam().layers);
    const lv::ImportedSlide slide = imported(drawing("", kLayers, kBlockB, GetParam().entities), options);
    EXPECT_EQ(Picture(slide.slide).colours(), GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfColours, testing::ValuesIn(kColourRows), lvtest::RowName());

TEST(DxfImport, InsertsPlaceTheirBlocks)
{
    const QByteArray block = "0 BLOCK; 2 T; 10 5; 20 0; 0 LINE; 10 5; 20 0; 11 15; 21 0; 0 ENDBLK";
    // Rotated a quarter turn and scaled 2: up from 50,5 to 50,25.
    Picture turned(imported(drawing("", "", block, "0 INSERT; 2 T; 10 50; 20 5; 41 2; 42 2; 50 90")).slide);
    EXPECT_EQ(turned.litAlongY(50, 0, 50), 21);
    EXPECT_EQ(turned.litAnywhere(), 21);
    // Mirrored in X: left from 50,5 to 40,5.
    Picture mirrored(imported(drawing("", "", block, "0 INSERT; 2 T; 10 50; 20 5; 41 -1")).slide);
    EXPECT_EQ(mirrored.litAlongX(5, 40, 50), 11);
    EXPECT_EQ(mirrored.litAnywhere(), 11);
    // Three columns 20 apart and two rows 30 apart.
    const lv::ImportedSlide array =
        imported(drawing("", "", block, "0 INSERT; 2 T; 10 10; 20 10; 70 3; 71 2; 44 20; 45 30"));
    EXPECT_EQ(array.report.drawn, (std::map<QString, qint64>{{"INSERT", 1}, {"LINE", 6}}));
    Picture arrayed(array.slide);
    for (int row : {10, 40})
        EXPECT_EQ(arrayed.litAlongX(row, 0, 100), 33);
}

TEST(DxfImport, ExtrusionAlongMinusZMirrorsInX)
{
    // Seen from below, an entity's own X runs along the world's -X.
    lv::ImportOptions options = unitView();
    options.window = QRectF(-100, 0, 100, 50);
    Picture picture(imported(entities("0 LWPOLYLINE; 90 2; 70 0; 10 10; 20 20; 10 40; 20 20; 210 0; 220 0; 230 -1;"
                                      "0 CIRCLE; 10 80; 20 25; 40 10; 230 -1"),
                             options)
                        .slide);
    // x -10 to -40 lands on dots 90 to 60.
    EXPECT_EQ(picture.litAlongX(20, 60, 90), 31);
    EXPECT_FALSE(picture.lit(55, 20));
    // The circle about -80,25: its rightmost point at -70, dot 30.
    EXPECT_TRUE(picture.lit(30, 25));
    EXPECT_TRUE(picture.lit(10, 25));
}

TEST(DxfImport, CurvesAndFills)
{
    Picture picture(imported(entities("0 ARC; 10 50; 20 0; 40 20; 50 0; 51 180;"
                                      "0 ELLIPSE; 10 20; 20 40; 11 10; 21 0; 40 0.5; 41 0; 42 3.14159265;"
                                      "0 SOLID; 10 80; 20 30; 11 90; 21 30; 12 80; 22 40; 13 90; 23 40;"
                                      "0 LWPOLYLINE; 90 2; 43 4; 10 60; 20 45; 10 95; 20 45"))
                        .slide);
    EXPECT_TRUE(picture.lit(50, 20)); // the arc's top
    EXPECT_TRUE(picture.lit(30, 0));
    EXPECT_FALSE(picture.lit(50, 0)); // its centre
    EXPECT_TRUE(picture.lit(20, 45)); // the ellipse's upper half
    EXPECT_FALSE(picture.lit(20, 35));
    EXPECT_EQ(picture.litAlongXY(81, 31, 89, 39), 81); // the solid, filled
    EXPECT_EQ(picture.litAlongY(70, 43, 47), 5);        // the polyline 4 wide
}

TEST(DxfImport, SplinesThroughFitPointsBendAsInterpolatedCubics)
{
    // An arch through 10,10, 50,40 and 90,10: the curve goes through each
    // point and bows out past the lines between them.
    const QByteArray arch = "0 SPLINE; 70 8; 71 3; 74 3; 11 10; 21 10; 11 50; 21 40; 11 90; 21 10";
    const Picture picture(imported(entities(arch)).slide);
    for (const QPoint &fit : {QPoint(10, 10), QPoint(50, 40), QPoint(90, 10)})
        EXPECT_TRUE(picture.litAlongXY(fit.x() - 1, fit.y() - 1, fit.x() + 1, fit.y() + 1) > 0) << fit.x() << "," << fit.y();
    EXPECT_EQ(picture.litAlongY(30, 10, 26), 0); // the chord from 10,10 to 50,40 is at 25 there
    EXPECT_GT(picture.litAlongY(30, 27, 45), 0);
    // A start direction given straight down makes it dip below its first
    // point before it rises.
    const Picture dipping(imported(entities(arch + "; 12 0; 22 -1; 32 0")).slide);
    EXPECT_GT(dipping.litAlongXY(11, 0, 20, 8), 0);
    EXPECT_EQ(picture.litAlongXY(11, 0, 20, 8), 0);
}

// A drawing of many megabytes is read a piece at a time: groups that
// straddle two pieces, and a value longer than any piece, read as any other.
TEST(DxfImport, DrawingsOfManyMegabytesReadAsSmallOnes)
{
    constexpr int kLines = 150000; // about 10 MB of text
    DxfBuilder builder;
    QByteArray lines;
    for (int i = 0; i < kLines; ++i) {
        const QByteArray x = QByteArray::number(i % 100), y = QByteArray::number((i / 100) % 50);
        lines += "0 LINE; 8 0; 10 " + x + "; 20 " + y + "; 11 " + x + "; 21 " + y + ";";
        if (i == kLines / 2)
            lines += "999 " + QByteArray(6 << 20, 'x') + ";"; // a comment of 6 MB
    }
    builder.section("ENTITIES", lines + "0 LINE; 8 0; 10 0; 20 0; 11 100; 21 50").end();
    const lv::ImportedSlide text = imported(builder.text("\r\n"));
    EXPECT_EQ(text.report.drawn, (std::map<QString, qint64>{{"LINE", kLines + 1}}));
    EXPECT_TRUE(Picture(text.slide).lit(50, 25)); // the last line, across
    EXPECT_EQ(imported(builder.binary()).slide, text.slide);

    // A fault in the last group is found on the line it is on.
    QByteArray broken = builder.text();
    const int at = broken.lastIndexOf("\n 21\n50\n");
    ASSERT_GT(at, 0);
    broken.replace(at, 9, "\n 21\nabc\n");
    const int line = broken.left(at).count('\n') + 3;
    EXPECT_EQ(refusal(broken),
              QStringLiteral("line %1: \"abc\" is not a number, as group code 21 needs").arg(line));
}

TEST(DxfImport, AnglesOfAnySizeTurnAsTheirRemainders)
{
    const QByteArray half = imported(entities("0 ARC; 10 50; 20 0; 40 20; 50 0; 51 180")).slide;
    EXPECT_EQ(imported(entities("0 ARC; 10 50; 20 0; 40 20; 50 720; 51 900")).slide, half);
    EXPECT_EQ(imported(entities("0 ARC; 10 50; 20 0; 40 20; 50 -1080; 51 -3420")).slide, half);
    // Angles as large as a number may be are drawn (a whole turn, from
    // where their remainders lie), not turned through a step at a time.
    const lv::ImportedSlide huge = imported(entities("0 ARC; 10 50; 20 25; 40 20; 50 1e300; 51 1e300;"
                                                     "0 ELLIPSE; 10 50; 20 25; 11 10; 21 0; 40 0.5; 41 -1e300; 42 1e300"));
    EXPECT_EQ(huge.report.drawn, (std::map<QString, qint64>{{"ARC", 1}, {"ELLIPSE", 1}}));
    EXPECT_TRUE(Picture(huge.slide).lit(30, 25)); // the arc's leftmost point
}

TEST(DxfImport, LinetypesDashAtTheirScale)
{
    const QByteArray tables = "0 TABLE; 2 LTYPE; 0 LTYPE; 2 DASHED; 73 2; 40 20; 49 10; 49 -10; 0 ENDTAB";
    const QByteArray line = "0 LINE; 6 DASHED; 10 0; 20 25; 11 100; 21 25";
    Picture dashed(imported(drawing("9 $LTSCALE; 40 1", tables, "", line)).slide);
    EXPECT_TRUE(dashed.lit(5, 25));
    EXPECT_FALSE(dashed.lit(15, 25));
    EXPECT_TRUE(dashed.lit(25, 25));
    EXPECT_LT(dashed.litAlongX(25, 0, 100), 60);
    // Dashes finer than a dot draw the whole line.
    Picture fine(imported(drawing("9 $LTSCALE; 40 0.01", tables, "", line)).slide);
    EXPECT_EQ(fine.litAlongX(25, 0, 100), 101);
}

TEST(DxfImport, LayerNamesInTheDrawingsCodePage)
{
    // Layer 牆 ("wall") in Big5, named by an entity in the \U+ form too, and
    // layer 門 ("door"): --layers takes the name as text.
    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    ASSERT_TRUE(big5);
    const QByteArray wall = big5->fromUnicode(QStringLiteral("牆")), door = big5->fromUnicode(QStringLiteral("門"));
    const QByteArray bytes = drawing("9 $ACADVER; 1 AC1018; 9 $DWGCODEPAGE; 3 ANSI_950",
                                     "0 TABLE; 2 LAYER; 0 LAYER; 2 " + wall + "; 62 1; 0 LAYER; 2 " + door
                                         + "; 62 2; 0 ENDTAB",
                                     "",
                                     "0 LINE; 8 " + wall + "; 11 10; 21 10; 0 LINE; 8 \\U+7246; 10 20; 11 30; 21 10;"
                                     "0 LINE; 8 " + door + "; 11 10; 21 10");
    lv::ImportOptions options = unitView();
    options.layers = QStringLiteral("牆");
    const lv::ImportedSlide slide = imported(bytes, options);
    EXPECT_EQ(Picture(slide.slide).colours(), std::set<int>{1});
    EXPECT_EQ(slide.report.drawn.at("LINE"), 2);
}

TEST(DxfImport, LayoutsPickPaperSpace)
{
    const QByteArray bytes =
        DxfBuilder()
            .section("HEADER", "9 $ACADVER; 1 AC1015")
            .section("TABLES", "0 TABLE; 2 BLOCK_RECORD; 0 BLOCK_RECORD; 5 1F; 2 *Paper_Space;"
                               "0 BLOCK_RECORD; 5 2A; 2 *Paper_Space0; 0 ENDTAB")
            .section("BLOCKS", "0 BLOCK; 2 *Paper_Space0; 0 CIRCLE; 10 50; 20 25; 40 10; 0 ENDBLK")
            .section("ENTITIES", kLine + "; 0 LINE; 67 1; 10 0; 20 50; 11 100; 21 0")
            .section("OBJECTS", "0 LAYOUT; 5 30; 330 1A; 100 AcDbPlotSettings; 100 AcDbLayout; 1 Sheet A; 330 1F;"
                                "0 LAYOUT; 5 31; 330 1A; 100 AcDbLayout; 1 Sheet B; 330 2A")
            .end()
            .text();
    lv::ImportOptions options = unitView();
    EXPECT_EQ(imported(bytes, options).report.drawn, (std::map<QString, qint64>{{"LINE", 1}}));
    options.layout = QStringLiteral("sheet a");
    Picture sheetA(imported(bytes, options).slide);
    EXPECT_TRUE(sheetA.lit(0, 50));
    EXPECT_FALSE(sheetA.lit(100, 50));
    options.layout = QStringLiteral("Sheet B");
    EXPECT_EQ(imported(bytes, options).report.drawn, (std::map<QString, qint64>{{"CIRCLE", 1}}));
    options.layout = QStringLiteral("Sheet C");
    EXPECT_EQ(refusal(bytes, options), QStringLiteral("it has no layout \"Sheet C\"; its layouts are Model, Sheet A, Sheet B"));
}

TEST(DxfImport, ReportsWhatItDoesNotDraw)
{
    const lv::ImportedSlide slide =
        imported(entities(kLine + "; 0 TEXT; 10 1; 20 1; 40 2; 1 a; 0 MTEXT; 10 1; 20 1; 40 2; 1 b;"
                                  "0 REGION; 8 0; 0 ACAD_PROXY_ENTITY; 8 0; 0 HATCH; 8 0;"
                                  "0 IMAGE; 10 10; 20 10; 11 1; 21 0; 12 0; 22 1; 13 20; 23 10"));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"LINE", 1}, {"MTEXT", 1}, {"TEXT", 1}}));
    EXPECT_EQ(slide.report.notDrawn,
              (std::map<QString, qint64>{{"HATCH", 1}, {"IMAGE", 1}, {"REGION", 1}, {"proxy", 1}}));
    // The image's frame is drawn, from 10,10 to 30,20.
    EXPECT_TRUE(Picture(slide.slide).lit(20, 20));
}

// ----- text -----------------------------------------------------------------------

// The box of the lit dots, in drawing units (one dot a unit); null when
// nothing is lit.
QRect litBounds(const Picture &picture)
{
    QRect box;
    for (int x = 0; x <= 100; ++x)
        for (int y = 0; y <= 50; ++y)
            if (picture.lit(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

struct TextRow {
    const char *name;
    QByteArray groups;
    QRect box; // left, bottom, width, height, each within a dot
};

// An H 10 high: its uprights stand 1.9 and 8.6 units from the start of its
// advance of 10.5, from the baseline up to 10.
const TextRow kTextRows[] = {
    {"left_on_the_baseline", "0 TEXT; 10 10; 20 10; 40 10; 1 H", QRect(12, 10, 7, 10)},
    {"centred_on_the_second_point", "0 TEXT; 10 0; 20 0; 40 10; 72 1; 11 50; 21 10; 1 H", QRect(47, 10, 7, 10)},
    {"right_and_top", "0 TEXT; 10 0; 20 0; 40 10; 72 2; 73 3; 11 90; 21 40; 1 H", QRect(81, 30, 7, 10)},
    {"middle", "0 TEXT; 10 0; 20 0; 40 10; 72 4; 11 50; 21 25; 1 H", QRect(47, 20, 7, 10)},
    {"bottom_above_the_descent", "0 TEXT; 10 0; 20 0; 40 9; 73 1; 11 10; 21 10; 1 H", QRect(12, 13, 6, 9)},
    {"rotated_a_quarter_turn", "0 TEXT; 10 50; 20 10; 40 10; 50 90; 1 H", QRect(40, 12, 10, 7)},
    {"twice_as_wide", "0 TEXT; 10 10; 20 10; 40 10; 41 2; 1 H", QRect(14, 10, 13, 10)},
    {"backward_to_the_left", "0 TEXT; 10 50; 20 10; 40 10; 71 2; 1 H", QRect(41, 10, 7, 10)},
    {"style_height_when_none_given",
     "0 TABLE; 2 STYLE; 0 STYLE; 2 BIG; 40 10; 41 1; 0 ENDTAB;|0 TEXT; 7 big; 10 10; 20 10; 1 H",
     QRect(12, 10, 7, 10)},
    {"attdef_shows_its_tag", "0 ATTDEF; 10 10; 20 10; 40 10; 1 ; 2 H; 3 Prompt; 70 0", QRect(12, 10, 7, 10)},
    {"invisible_attrib_left_out",
     "0 BLOCK; 2 B; 10 0; 20 0; 0 ENDBLK;|0 INSERT; 66 1; 2 B; 10 0; 20 0; 0 ATTRIB; 10 10; 20 10; 40 10; 1 H;"
     "2 SHOWN; 70 0; 0 ATTRIB; 10 60; 20 10; 40 10; 1 H; 2 HIDDEN; 70 1; 0 SEQEND",
     QRect(12, 10, 7, 10)},
};

class DxfText : public testing::TestWithParam<TextRow>
{
};

TEST_P(DxfText, StandsWhereItsHeightAndAlignmentPutIt)
{
    // Groups before a '|' go to the tables (a STYLE) or the blocks (a BLOCK).
    const QList<QByteArray> parts = GetParam().groups.split('|');
    const QByteArray before = parts.size() > 1 ? parts[0].chopped(1) : QByteArray();
    const QByteArray bytes = parts.size() == 1     ? entities(parts[0])
                             : before.startsWith("0 TABLE") ? drawing("", before, "", parts[1])
                                                          : drawing("", "", before, parts[1]);
    const QRect box = litBounds(Picture(imported(bytes).slide));
    const QRect want = GetParam().box;
    const auto corners = [](const QRect &r) {
        return QStringLiteral("%1,%2 to %3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()).toStdString();
    };
    const std::string both = corners(box) + " wanted " + corners(want);
    EXPECT_LE(std::abs(box.left() - want.left()), 1) << both;
    EXPECT_LE(std::abs(box.right() - want.right()), 1) << both;
    EXPECT_LE(std::abs(box.top() - want.top()), 1) << both;
    EXPECT_LE(std::abs(box.bottom() - want.bottom()), 1) << both;
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfText, testing::ValuesIn(kTextRows), lvtest::RowName());

TEST(DxfImport, MTextWrapsItsParagraphsAtTheColumnWidth)
{
    // "HH HH" fills 18.8 of the column of 20, the third HH goes down a line,
    // and the paragraph after \P starts another: baselines 41, 34.3, 27.7.
    const lv::ImportedSlide slide = imported(entities("0 MTEXT; 10 5; 20 45; 40 4; 41 20; 1 HH HH HH\\PH"));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"MTEXT", 1}}));
    Picture picture(slide.slide);
    const QRect box = litBounds(picture);
    EXPECT_EQ(box.top(), 28);
    EXPECT_EQ(box.bottom(), 45);
    EXPECT_LE(box.right(), 24);
    for (const int gap : {39, 40, 33})
        EXPECT_EQ(picture.litAlongX(gap, 0, 100), 0) << "row " << gap;
    for (const int line : {43, 36, 30})
        EXPECT_GT(picture.litAlongX(line, 0, 100), 0) << "row " << line;
    // The third line holds one H; the second one HH.
    EXPECT_EQ(picture.litAlongX(30, 12, 100), 0);
    EXPECT_GT(picture.litAlongX(36, 12, 100), 0);
}

TEST(DxfImport, MTextCodesChangeHeightAndColour)
{
    // \H2x doubles the height within the group; \C1 paints it red.
    // Written out whole: the builder takes ';' for the end of a group.
    const QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n62\n7\n10\n5\n20\n45\n40\n5\n"
                             "1\n{\\H2x;\\C1;H}H\n0\nENDSEC\n0\nEOF\n";
    Picture picture(imported(bytes).slide);
    const QRect box = litBounds(picture);
    EXPECT_EQ(box.bottom(), 45);
    EXPECT_EQ(box.top(), 35);
    EXPECT_EQ(picture.colours(), (std::set<int>{1, 7}));
}

TEST(DxfImport, TextCodesDrawTheirSigns)
{
    // %%d is a degree sign, high above the baseline; %%u underlines.
    const QRect degree =
        litBounds(Picture(imported(entities("0 TEXT; 10 10; 20 10; 40 20; 1 %%d")).slide));
    EXPECT_FALSE(degree.isNull());
    EXPECT_GE(degree.top(), 18);
    EXPECT_LE(degree.bottom(), 31);
    Picture underlined(imported(entities("0 TEXT; 10 10; 20 20; 40 10; 1 %%uH")).slide);
    EXPECT_GE(underlined.litAlongX(18, 10, 20), 10);
}

TEST(DxfImport, CharactersBeyondTheLineFontsDrawFromInstalledFonts)
{
    // 中 from the CJK font, as outlines scaled to the text's height.
    const lv::ImportedSlide slide = imported(entities("0 TEXT; 10 10; 20 10; 40 20; 1 \\U+4E2D"));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"TEXT", 1}}));
    const QRect box = litBounds(Picture(slide.slide));
    EXPECT_FALSE(box.isNull());
    EXPECT_GE(box.left(), 10);
    EXPECT_LE(box.right(), 40);
    EXPECT_GT(box.height(), 15);
}

TEST(DxfImport, XlinesCrossTheWholeView)
{
    Picture picture(imported(entities(kLine + "; 0 XLINE; 10 50; 20 10; 11 1; 21 0; 0 RAY; 10 20; 20 45; 11 -1; 21 0"))
                        .slide);
    EXPECT_EQ(picture.litAlongX(10, 0, 100), 101);
    // The ray goes left from 20,45 only (the line crosses that row at 90).
    EXPECT_EQ(picture.litAlongX(45, 0, 20), 21);
    EXPECT_EQ(picture.litAlongX(45, 22, 85), 0);
}

// ----- hatches -------------------------------------------------------------------

// A HATCH on layer 0 in colour 1: its head, boundary paths (from 91 on),
// style and pattern as groups.
QByteArray hatch(const QByteArray &fill, const QByteArray &paths, int style, const QByteArray &pattern = "")
{
    return "0 HATCH; 8 0; 62 1; 10 0; 20 0; 30 0; " + fill + "; 71 0; " + paths + "; 75 "
           + QByteArray::number(style) + "; 76 1; " + pattern + (pattern.isEmpty() ? "" : "; ") + "98 0";
}

const QByteArray kSolid = "2 SOLID; 70 1";

// A frame from 10,2 to 90,48 (external), an island in it from 30,10 to
// 70,40 (outermost) and a round island in that about 50,25.
const QByteArray kNestedIslands = "91 3;"
                                  "92 3; 72 0; 73 1; 93 4; 10 10; 20 2; 10 90; 20 2; 10 90; 20 48; 10 10; 20 48;"
                                  "92 18; 72 0; 73 1; 93 4; 10 30; 20 10; 10 70; 20 10; 10 70; 20 40; 10 30; 20 40;"
                                  "92 0; 93 1; 72 2; 10 50; 20 25; 40 5; 50 0; 51 360; 73 1";

struct HatchStyleRow {
    const char *name;
    int style;
    bool islandFilled, innerFilled; // at 35,25 and at 50,25
};

const HatchStyleRow kHatchStyles[] = {
    {"normal_alternates_islands", 0, false, true},
    {"outer_fills_the_outermost_level_only", 1, false, false},
    {"ignore_fills_the_external_boundary_whole", 2, true, true},
};

class DxfHatchStyles : public testing::TestWithParam<HatchStyleRow>
{
};

TEST_P(DxfHatchStyles, LeaveIslandsEmptyAsTheStyleSays)
{
    const lv::ImportedSlide slide = imported(entities(hatch(kSolid, kNestedIslands, GetParam().style)));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"HATCH", 1}}));
    EXPECT_TRUE(slide.report.notDrawn.empty());
    Picture picture(slide.slide);
    EXPECT_EQ(picture.colours(), std::set<int>{1});
    EXPECT_EQ(picture.litAlongX(25, 12, 28), 17);
    EXPECT_EQ(picture.lit(35, 25), GetParam().islandFilled);
    EXPECT_EQ(picture.lit(50, 25), GetParam().innerFilled);
    EXPECT_EQ(picture.litAlongX(25, 0, 7) + picture.litAlongX(25, 93, 100) + picture.litAlongX(50, 0, 100), 0);
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfHatchStyles, testing::ValuesIn(kHatchStyles), lvtest::RowName());

struct HatchEdgeRow {
    const char *name;
    QByteArray path; // a dome on the line from 20,10 to 80,10
    int height;      // of its top above that line
};

const HatchEdgeRow kHatchEdges[] = {
    {"arc_counterclockwise",
     "92 1; 93 2; 72 1; 10 20; 20 10; 11 80; 21 10; 72 2; 10 50; 20 10; 40 30; 50 0; 51 180; 73 1", 30},
    // A clockwise arc gives its angles as 360 less the angle.
    {"arc_clockwise",
     "92 1; 93 2; 72 2; 10 50; 20 10; 40 30; 50 180; 51 360; 73 0; 72 1; 10 80; 20 10; 11 20; 21 10", 30},
    {"elliptic_arc",
     "92 1; 93 2; 72 1; 10 20; 20 10; 11 80; 21 10; 72 3; 10 50; 20 10; 11 30; 21 0; 40 0.5; 50 0; 51 180; 73 1",
     15},
    // Angles a turn or more out are where their remainders are.
    {"arc_angles_past_a_turn",
     "92 1; 93 2; 72 1; 10 20; 20 10; 11 80; 21 10; 72 2; 10 50; 20 10; 40 30; 50 -720; 51 1980; 73 1", 30},
    {"spline_of_degree_one",
     "92 1; 93 2; 72 1; 10 80; 20 10; 11 20; 21 10; 72 4; 94 1; 73 0; 74 0; 95 5; 96 3;"
     "40 0; 40 0; 40 1; 40 2; 40 2; 10 20; 20 10; 10 50; 20 40; 10 80; 20 10",
     30},
    {"polyline_with_a_bulge", "92 3; 72 1; 73 1; 93 2; 10 80; 20 10; 42 1; 10 20; 20 10; 42 0", 30},
};

class DxfHatchEdges : public testing::TestWithParam<HatchEdgeRow>
{
};

TEST_P(DxfHatchEdges, FillTheShapeTheyClose)
{
    const int top = 10 + GetParam().height;
    Picture picture(imported(entities(hatch(kSolid, "91 1; " + GetParam().path, 0))).slide);
    EXPECT_TRUE(picture.lit(50, 12));
    EXPECT_TRUE(picture.lit(25, 12));
    EXPECT_TRUE(picture.lit(50, top - 2));
    EXPECT_FALSE(picture.lit(50, top + 2));
    EXPECT_FALSE(picture.lit(50, 8));
    // Beside the top, outside the curve though within its box.
    EXPECT_FALSE(picture.lit(22, top - 3));
    EXPECT_FALSE(picture.lit(78, top - 3));
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfHatchEdges, testing::ValuesIn(kHatchEdges), lvtest::RowName());

// A frame from 20,10 to 80,40 with a round hole of radius 8 about 50,25.
const QByteArray kFrameWithHole = "91 2;"
                                  "92 3; 72 0; 73 1; 93 4; 10 20; 20 10; 10 80; 20 10; 10 80; 20 40; 10 20; 20 40;"
                                  "92 16; 93 1; 72 2; 10 50; 20 25; 40 8; 50 0; 51 360; 73 1";

TEST(DxfImport, HatchesGoWhereTheirExtrusionAndInsertsPutThem)
{
    // A filled square from 10,10 to 30,20: seen from below it lies at -10
    // to -30; in a block inserted at 60,5 turned a quarter and doubled, its
    // corner 10,10 lands at 40,25 and it covers 20 to 40 across, 25 to 65 up
    // (the window shows to 50).
    const QByteArray square = hatch(kSolid, "91 1; 92 3; 72 0; 73 1; 93 4; 10 10; 20 10; 10 30; 20 10; 10 30; 20 20; "
                                            "10 10; 20 20",
                                    0);
    lv::ImportOptions options = unitView();
    options.window = QRectF(-50, 0, 100, 50);
    const Picture mirrored(imported(entities(square + "; 210 0; 220 0; 230 -1"), options).slide);
    EXPECT_TRUE(mirrored.lit(50 - 20, 15)); // x -20
    EXPECT_FALSE(mirrored.lit(50 + 20, 15));
    const Picture placed(
        imported(drawing("", "", "0 BLOCK; 2 SQ; 10 0; 20 0; " + square + "; 0 ENDBLK",
                         "0 INSERT; 2 SQ; 10 60; 20 5; 41 2; 42 2; 50 90"))
            .slide);
    EXPECT_EQ(placed.litAlongXY(22, 27, 38, 48), 17 * 22);
    EXPECT_FALSE(placed.lit(45, 30));
    EXPECT_FALSE(placed.lit(15, 30));
}

TEST(DxfImport, PatternLinesCrossOnlyTheHatchedArea)
{
    // Lines at 45 degrees through 0,0, each 20 along X from the next: y = x + 20 k.
    const QByteArray diagonal = "52 45; 41 1; 77 0; 78 1; 53 45; 43 0; 44 0; 45 -10; 46 10; 79 0";
    const lv::ImportedSlide slide = imported(entities(hatch("2 ANSI31; 70 0", kFrameWithHole, 1, diagonal)));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"HATCH", 1}}));
    Picture picture(slide.slide);
    // Nothing outside the frame, nothing in the hole (which y = x - 20 crosses).
    EXPECT_EQ(picture.litAlongXY(0, 0, 18, 50) + picture.litAlongXY(82, 0, 100, 50), 0);
    EXPECT_EQ(picture.litAlongXY(19, 0, 81, 8) + picture.litAlongXY(19, 42, 81, 50), 0);
    EXPECT_EQ(picture.litAlongXY(46, 21, 54, 29), 0);
    // On the lines, and not halfway between them.
    for (const QPoint at : {QPoint(22, 22), QPoint(30, 30), QPoint(38, 38), QPoint(35, 15), QPoint(58, 38),
                            QPoint(55, 15), QPoint(70, 30), QPoint(78, 38)})
        EXPECT_TRUE(picture.lit(at.x(), at.y())) << at.x() << "," << at.y();
    EXPECT_FALSE(picture.lit(30, 20));
    EXPECT_FALSE(picture.lit(70, 20));
    // Along y = 15 they cross at x = 35, 55 and 75.
    EXPECT_GE(picture.litAlongX(15, 20, 80), 3);
    EXPECT_LE(picture.litAlongX(15, 20, 80), 6);

    // Horizontal lines 10 apart, dashed 10 on, 10 off from x = 0.
    const QByteArray dashed = "52 0; 41 1; 77 0; 78 1; 53 0; 43 0; 44 0; 45 0; 46 10; 79 2; 49 10; 49 -10";
    Picture dashes(imported(entities(hatch("2 DASH; 70 0", kFrameWithHole, 1, dashed))).slide);
    EXPECT_EQ(dashes.litAlongX(20, 21, 29), 9);
    EXPECT_EQ(dashes.litAlongX(20, 31, 39), 0);
    EXPECT_EQ(dashes.litAlongX(20, 45, 55), 0); // the hole
    EXPECT_EQ(dashes.litAlongX(20, 61, 69), 9);
    EXPECT_EQ(dashes.litAlongX(20, 71, 79), 0);
    EXPECT_EQ(dashes.litAlongX(25, 0, 100), 0);
}

struct HatchBoundRow {
    const char *name;
    QByteArray paths;
    QByteArray pattern;
};

const HatchBoundRow kHatchBounds[] = {
    // Lines a tenth of a dot apart.
    {"lines_closer_than_a_dot",
     "91 1; 92 3; 72 0; 73 1; 93 4; 10 0; 20 0; 10 100; 20 0; 10 100; 20 50; 10 0; 20 50",
     "52 0; 41 1; 77 0; 78 1; 53 0; 43 0; 44 0; 45 0; 46 0.1; 79 0"},
    // Lines two dots apart across a hatch a million times the view: more
    // lines than the bound, far off the slide.
    {"more_lines_than_the_bound",
     "91 1; 92 3; 72 0; 73 1; 93 4; 10 -1e6; 20 -1e6; 10 1e6; 20 -1e6; 10 1e6; 20 1e6; 10 -1e6; 20 1e6",
     "52 0; 41 1; 77 0; 78 1; 53 0; 43 0; 44 0; 45 0; 46 2; 79 0"},
};

class DxfHatchBounds : public testing::TestWithParam<HatchBoundRow>
{
};

TEST_P(DxfHatchBounds, FillTheAreaInstead)
{
    const lv::ImportedSlide slide =
        imported(entities(hatch("2 USER; 70 0", GetParam().paths, 0, GetParam().pattern)));
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"HATCH", 1}}));
    EXPECT_EQ(Picture(slide.slide).litAnywhere(), 101 * 51);
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfHatchBounds, testing::ValuesIn(kHatchBounds), lvtest::RowName());

// ----- malformed drawings --------------------------------------------------------

struct RefusalRow {
    const char *name;
    QByteArray bytes;
    const char *sentence;
};

QByteArray cut(const QByteArray &bytes, int size)
{
    return bytes.left(size);
}

const QByteArray kBinaryLine = DxfBuilder().section("ENTITIES", kLine).end().binary();

const RefusalRow kRefusals[] = {
    {"group_code_not_a_number", "  0\nSECTION\n  2\nENTITIES\n  x\nLINE\n",
     "line 5: group code \"x\" is not a number"},
    {"group_code_out_of_range", "  0\nSECTION\n  2\nENTITIES\n5000\nLINE\n",
     "line 5: group code 5000 is not one DXF has"},
    {"coordinate_not_a_number", entities("0 LINE; 10 abc; 20 0"),
     "line 8: \"abc\" is not a number, as group code 10 needs"},
    {"coordinate_nan", entities("0 LINE; 10 nan; 20 0"), "line 8: group code 10 holds \"nan\", which is not a finite number"},
    {"coordinate_infinite", entities("0 LINE; 10 0; 20 -inf"),
     "line 10: group code 20 holds \"-inf\", which is not a finite number"},
    {"coordinate_overflowing", entities("0 LINE; 10 1e999; 20 0"),
     "line 8: \"1e999\" is not a number, as group code 10 needs"},
    {"value_cut_short", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n",
     "line 7: group code 10 has no value: the drawing is cut short"},
    {"cut_inside_a_code", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n ",
     "line 7: the drawing is cut short inside a group code"},
    {"cut_inside_a_number", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n1e",
     "line 8: the drawing is cut short inside the value of group code 10"},
    {"cut_after_a_code", "  0\nSECTION\n  2\nENTITIES\n  0\n",
     "line 5: group code 0 has no value: the drawing is cut short"},
    {"cut_inside_its_end", entities("").replace("EOF\n", "EO"), "line 7: the drawing is cut short"},
    {"section_cut_short", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1\n",
     "it ends inside its ENTITIES section: the drawing is cut short"},
    {"no_section", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nLINE\n", "line 7: a section should begin there"},
    {"binary_double_cut_short", cut(kBinaryLine, kBinaryLine.indexOf("LINE") + 5 + 2 + 2 + 3),
     "byte 54: group code 10 has no value: the drawing is cut short"},
    {"binary_string_without_end", cut(kBinaryLine, kBinaryLine.indexOf("LINE") + 3),
     "byte 43: group code 0 has no value: the drawing is cut short"},
    {"binary_code_cut_short", cut(kBinaryLine, kBinaryLine.indexOf("LINE") + 6),
     "byte 50: the group code is cut short"},
    {"block_inserts_itself",
     drawing("", "", "0 BLOCK; 2 A; 10 0; 20 0; 0 INSERT; 2 A; 10 1; 20 1; 0 ENDBLK", "0 INSERT; 2 A; 10 0; 20 0"),
     "block \"A\" inserts itself"},
    {"blocks_insert_each_other",
     drawing("", "",
             "0 BLOCK; 2 A; 0 INSERT; 2 B; 0 LINE; 11 1; 0 ENDBLK; 0 BLOCK; 2 B; 0 INSERT; 2 A; 0 ENDBLK",
             "0 INSERT; 2 A"),
     "block \"A\" inserts itself"},
    {"billion_copies",
     drawing("", "", "0 BLOCK; 2 A; 0 LINE; 11 1; 0 ENDBLK",
             "0 INSERT; 2 A; 70 32767; 71 32767; 44 1; 45 1"),
     "it draws more than 20000000 entities, its blocks' inserts multiplied out"},
    {"copies_multiplied_through_nesting",
     drawing("", "",
             "0 BLOCK; 2 A; 0 LINE; 11 1; 0 ENDBLK; 0 BLOCK; 2 B; 0 INSERT; 2 A; 70 1000; 71 1000; 0 ENDBLK",
             "0 INSERT; 2 B; 70 100; 71 1"),
     "it draws more than 20000000 entities, its blocks' inserts multiplied out"},
    {"unknown_layout", drawing("9 $ACADVER; 1 AC1015", "", "", kLine) + "",
     "it has no layout \"Sheet 9\"; its layouts are Model"},
    {"empty", entities(""), "it draws nothing"},
    {"blank_text_alone", entities("0 TEXT; 10 5; 20 5; 40 2; 1    "), "it draws nothing"},
    {"every_layer_off", drawing("", "0 TABLE; 2 LAYER; 0 LAYER; 2 0; 62 -7; 70 0; 0 ENDTAB", "", kLine),
     "it draws nothing"},
};

class DxfRefusals : public testing::TestWithParam<RefusalRow>
{
};

TEST_P(DxfRefusals, SaysWhy)
{
    lv::ImportOptions options = unitView();
    options.window.reset();
    if (QByteArray(GetParam().name) == "unknown_layout")
        options.layout = QStringLiteral("Sheet 9");
    EXPECT_EQ(refusal(GetParam().bytes, options), QString::fromUtf8(GetParam().sentence));
}

INSTANTIATE_TEST_SUITE_P(DxfImport, DxfRefusals, testing::ValuesIn(kRefusals), lvtest::RowName());

TEST(DxfImport, NestingPastTheBoundIsRefused)
{
    QByteArray blocks = "0 BLOCK; 2 B0; 0 LINE; 11 1; 0 ENDBLK;";
    for (int i = 1; i <= 70; ++i)
        blocks += QByteArray("0 BLOCK; 2 B%1; 0 INSERT; 2 B%2; 0 ENDBLK;")
                      .replace("%1", QByteArray::number(i))
                      .replace("%2", QByteArray::number(i - 1));
    EXPECT_EQ(refusal(drawing("", "", blocks, "0 INSERT; 2 B70")), QStringLiteral("its blocks nest more than 64 deep"));
    // Within the bound the same chain draws its one line.
    EXPECT_EQ(imported(drawing("", "", blocks, "0 INSERT; 2 B60")).report.drawn.at("LINE"), 1);
}

TEST(DxfImport, ADrawingTooSmallForAScaleIsCentredAtADotAUnit)
{
    // A line 1e-315 long would need a scale past the largest double: it is
    // taken for a point. An entity without a name is reported as unnamed.
    lv::ImportOptions options;
    QString why;
    const std::optional<lv::ImportedSlide> slide =
        import(DxfBuilder().section("ENTITIES", "0 LINE; 10 0; 20 0; 11 1e-315; 21 0; 0 ; 10 1").end().binary(),
               options, &why);
    ASSERT_TRUE(slide) << why.toStdString();
    EXPECT_EQ(slide->report.view, QRectF(-600, -400, 1200, 800));
    EXPECT_EQ(slide->report.drawn, (std::map<QString, qint64>{{"LINE", 1}}));
    EXPECT_EQ(slide->report.notDrawn, (std::map<QString, qint64>{{"unnamed", 1}}));
}

TEST(DxfImport, CoordinatesPastAnyDrawingAreLeftOut)
{
    // A line reaching 1e300, or placed there by an insert's scale, would
    // make the view of everything else a point; it is left out, and said so.
    lv::ImportOptions options = unitView();
    options.window.reset();
    options.margin = 0;
    const lv::ImportedSlide slide =
        imported(drawing("", "", "0 BLOCK; 2 A; 0 LINE; 10 1; 20 1; 11 2; 21 2; 0 ENDBLK",
                         kLine + "; 0 LINE; 10 0; 20 0; 11 1e300; 21 0; 0 INSERT; 2 A; 41 1e200; 42 1e200"),
                 options);
    EXPECT_EQ(slide.report.drawn, (std::map<QString, qint64>{{"INSERT", 1}, {"LINE", 1}}));
    EXPECT_EQ(slide.report.notDrawn, (std::map<QString, qint64>{{"LINE", 2}}));
    EXPECT_EQ(slide.report.view, QRectF(0, 0, 100, 50));
}

} // namespace
