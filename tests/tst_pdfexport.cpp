// Slides and libraries on paper, as a PDF reader shows them: poppler's
// pdftoppm turns each page into a picture at 288 dots per inch, where a
// line of the PDF (a quarter point) is one pixel, as the raster renderer
// draws it, and each slide's place on the page is worked out from the
// page's documented layout; pdfinfo counts the pages, pdftotext reads the
// names as text, pdffonts finds every font embedded, and pdfimages finds
// pictures only where a bitmap was drawn. lvimages writes both kinds, and
// refuses what it cannot write.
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
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lvtest::operator<<;

const QString kSourceDir = QStringLiteral(LVIMAGES_SOURCE_DIR);

// The page's layout as the API documents it, in points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kMargin = 10 * kPointsPerMm;
constexpr double kCatalogueHeader = 10 * kPointsPerMm;
constexpr double kCellPadding = 1.5 * kPointsPerMm;
constexpr double kNameBand = 4.5 * kPointsPerMm;
// Pages are looked at where a line of the PDF is one pixel.
constexpr int kDotsPerInch = 288;
constexpr double kPixelsPerPoint = kDotsPerInch / 72.0;

QByteArray exampleSlide(const char *name, lv::ByteOrder order = lv::ByteOrder::LittleEndian)
{
    QFile text(kSourceDir + QStringLiteral("/examples/%1.txt").arg(QLatin1String(name)));
    EXPECT_TRUE(text.open(QIODevice::ReadOnly)) << name;
    const std::optional<QByteArray> slide = lv::slideFromText(QString::fromUtf8(text.readAll()), order, nullptr);
    EXPECT_TRUE(slide) << name;
    return slide.value_or(QByteArray());
}

// What a poppler tool prints, failing the test when it does not run.
QString poppler(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(poppler(QStringLiteral("pdfinfo"), {pdf}));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The page's width and height in points, as pdfinfo gives them.
QSizeF pageSize(const QString &pdf)
{
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"), QRegularExpression::MultilineOption)
            .match(poppler(QStringLiteral("pdfinfo"), {pdf}));
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
}

QImage pagePicture(const QString &pdf, int page)
{
    const QString stem = pdf + QStringLiteral("-page%1").arg(page);
    // Without smoothing, as the raster renderer draws: a smoothed edge lets
    // a trace of what it covers show through.
    poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                                         QStringLiteral("-r"), QString::number(kDotsPerInch), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int imageCount(const QString &pdf)
{
    // Two lines of heading, then one line per picture.
    return poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2;
}

// The slide as the page draws it within area (points from the page's
// corner), set against the raster renderer's picture of the same size: the
// slide's corner dots half a line inside the area, at the centres of the
// outermost pixels of its picture. The page puts each point where it falls,
// the raster renderer on the pixel its coordinates truncate to, and the
// picture taken out of the page starts on a whole pixel: an edge may lie a
// pixel further either way than on a picture drawn as a picture, three in
// all.
void expectSlideDrawnIn(const QImage &page, const QRectF &area, const SlideStruct &slide, QColor background,
                        const std::string &name)
{
    const lv::SlideHeader header = lv::slideHeader(slide);
    const QRectF inPixels(area.topLeft() * kPixelsPerPoint, area.size() * kPixelsPerPoint);
    const double scale = std::min((inPixels.width() - 1) / header.highX, (inPixels.height() - 1) / header.highY);
    const QSize size(int(std::lround(header.highX * scale)) + 1, int(std::lround(header.highY * scale)) + 1);
    const QPoint corner(int(std::lround(inPixels.center().x() - header.highX * scale / 2 - 0.5)),
                        int(std::lround(inPixels.center().y() - header.highY * scale / 2 - 0.5)));
    const std::optional<lv::SlidePicture> raster = lv::renderSlideImage(slide, size, background, nullptr);
    ASSERT_TRUE(raster);
    expectSamePicture(page.copy(QRect(corner, size)), raster->image.convertToFormat(QImage::Format_RGB32),
                      background.rgb(), "PDF", name, 3);
}

QString written(const QString &path, const QByteArray &bytes)
{
    writeTestFile(path, bytes);
    return path;
}

// ----- one slide on a page -------------------------------------------------------------

struct PageRow {
    const char *name;
    QByteArray slide;
    QString page;            // as --page takes it
    lv::PageOrientation orientation;
    QColor background;
    QSizeF expectedPoints;   // as pdfinfo gives the page
};

class SlidePage : public ScratchDirTest, public testing::WithParamInterface<PageRow>
{
};

TEST_P(SlidePage, DrawsTheSlideInVectorsFittedOnThePage)
{
    const PageRow &row = GetParam();
    const std::unique_ptr<C_SLD> slide = slideFrom(row.slide);
    lv::PdfPage page;
    page.size = *lv::parsePageSize(row.page, nullptr);
    page.orientation = row.orientation;
    page.background = row.background;
    QString why;
    const std::optional<lv::SlidePdf> pdf = lv::renderSlidePdf(slide->slide, page, &why);
    ASSERT_TRUE(pdf) << why.toStdString();
    EXPECT_EQ(pdf->drawing, lv::SlideDrawing::Whole);
    const QString path = written(this->path(QStringLiteral("slide.pdf")), pdf->pdf);
    EXPECT_EQ(pageCount(path), 1);
    const QSizeF points = pageSize(path);
    EXPECT_NEAR(points.width(), row.expectedPoints.width(), 0.5);
    EXPECT_NEAR(points.height(), row.expectedPoints.height(), 0.5);
    // Lines and fills, not a picture of them.
    EXPECT_EQ(imageCount(path), 0);
    const QRectF area(kMargin, kMargin, points.width() - 2 * kMargin, points.height() - 2 * kMargin);
    expectSlideDrawnIn(pagePicture(path, 1), area, slide->slide, row.background, std::string("tst_pdfexport-") + row.name);
}

const QSizeF kA4Portrait(595.276, 841.89);
const QSizeF kA4Landscape(841.89, 595.276);

INSTANTIATE_TEST_SUITE_P(
    Slides, SlidePage,
    testing::Values(PageRow{"wide_slide_turns_the_page", exampleSlide("floorplan"), QStringLiteral("A4"),
                            lv::PageOrientation::FromShape, Qt::white, kA4Landscape},
                    PageRow{"square_slide_keeps_it_upright", exampleSlide("colourwheel"), QStringLiteral("a4"),
                            lv::PageOrientation::FromShape, Qt::white, kA4Portrait},
                    PageRow{"big_endian_on_black_as_asked", exampleSlide("sailboat", lv::ByteOrder::BigEndian),
                            QStringLiteral("A4"), lv::PageOrientation::Portrait, Qt::black, kA4Portrait},
                    PageRow{"polygons_on_letter", exampleSlide("polygons"), QStringLiteral("letter"),
                            lv::PageOrientation::FromShape, Qt::white, QSizeF(792, 612)},
                    PageRow{"own_size_in_millimetres", exampleSlide("floorplan"), QStringLiteral("150x100mm"),
                            lv::PageOrientation::Landscape, QColor(0x20, 0x28, 0x30),
                            QSizeF(150 * kPointsPerMm, 100 * kPointsPerMm)}),
    lvtest::RowName());

TEST(PageSizes, AreTheNamedOnesOrMillimetres)
{
    EXPECT_EQ(lv::parsePageSize(QStringLiteral("A3"), nullptr)->id(), QPageSize::A3);
    EXPECT_EQ(lv::parsePageSize(QStringLiteral(" Letter "), nullptr)->id(), QPageSize::Letter);
    const std::optional<QPageSize> own = lv::parsePageSize(QStringLiteral("210.5x99mm"), nullptr);
    ASSERT_TRUE(own);
    // Paper upright, whichever way it was typed.
    EXPECT_EQ(own->size(QPageSize::Millimeter), QSizeF(99, 210.5));
    for (const char *wrong : {"B5", "210x297", "5x297mm", "210x6000mm", "", "axbmm"}) {
        QString why;
        EXPECT_FALSE(lv::parsePageSize(QLatin1String(wrong), &why)) << wrong;
        EXPECT_EQ(why, QStringLiteral("the page is A4, A3, letter or WIDTHxHEIGHTmm (each side 10 to 5000 mm), not \"%1\"")
                           .arg(QLatin1String(wrong)));
    }
}

TEST(SlidePdf, RefusesNoSlideAndSaysWhenCutShort)
{
    QString why;
    SlideStruct empty{};
    EXPECT_FALSE(lv::renderSlidePdf(empty, lv::PdfPage(), &why));
    EXPECT_EQ(why, QStringLiteral("it holds no slide to draw"));
    const std::unique_ptr<C_SLD> cut = slideFrom(SlideBuilder().vector(1, 2, 3, 4).offset(1, 1, 1, 1).build());
    const std::optional<lv::SlidePdf> pdf = lv::renderSlidePdf(cut->slide, lv::PdfPage(), nullptr);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->drawing, lv::SlideDrawing::CutShort);
    EXPECT_FALSE(lv::renderBitmapPdf(QImage(), lv::PdfPage(), &why));
    EXPECT_EQ(why, QStringLiteral("it holds no bitmap to draw"));
}

// ----- catalogues --------------------------------------------------------------------

// Symbols of the kind a menu library holds: a door, a window, a tree, each
// a few records, in a few sizes and colours.
QByteArray symbolSlide(int index)
{
    const int w = 400 + (index % 5) * 150, h = 300 + (index % 3) * 120;
    SlideBuilder b(w, h, index % 2 == 1);
    b.colour(1 + index % 9).vector(0, 0, w, 0).endpoint(0, 100).endpoint(-100, 0);
    b.vector(w / 4, h / 4, w * 3 / 4, h * 3 / 4).vector(w * 3 / 4, h / 4, w / 4, h * 3 / 4);
    b.colour(7).vector(10, h - 10, w - 10, h - 10);
    b.colour(30 + index * 7 % 200).fill(4, -1).fill(w / 2, 10).fill(w - 10, h / 2).fill(w / 2, h - 10).fill(10, h / 2).fill(0, -1);
    return b.end().build();
}

// A slide library of count symbols under Chinese names in GBK, the first
// four the examples.
QByteArray gbkLibrary(int count)
{
    SlideLibraryBuilder library;
    const QList<QByteArray> names = NameWords::encodedWords(NameWords::Language::SimplifiedChinese, count);
    const char *examples[] = {"floorplan", "sailboat", "colourwheel", "polygons"};
    for (int i = 0; i < count; ++i)
        library.slide(names.at(i), i < 4 ? exampleSlide(examples[i]) : symbolSlide(i));
    return library.build();
}

// The names as lvimages list shows them.
QStringList listedNames(const QString &library)
{
    const std::optional<lv::LibraryListing> listing =
        lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr);
    EXPECT_TRUE(listing);
    QStringList names;
    if (listing)
        for (const lv::LibraryEntry &entry : listing->entries)
            names << listing->names.display(entry.name);
    return names;
}

// Where entry index of a page lies: the drawing area of its cell.
QRectF cellDrawing(QSizeF page, int columns, int rows, int index)
{
    const QRectF area(kMargin, kMargin, page.width() - 2 * kMargin, page.height() - 2 * kMargin);
    const QSizeF cell(area.width() / columns, (area.height() - kCatalogueHeader) / rows);
    const QPointF corner(area.left() + index % columns * cell.width(),
                         area.top() + kCatalogueHeader + index / columns * cell.height());
    return QRectF(corner + QPointF(kCellPadding, kCellPadding),
                  QSizeF(cell.width() - 2 * kCellPadding, cell.height() - 2 * kCellPadding - kNameBand));
}

std::optional<int> catalogue(const QString &library, const QString &pdf, const lv::CatalogueLayout &layout,
                             QString *why, std::vector<std::pair<int, int>> *progress = nullptr)
{
    QFile out(pdf);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    return lv::writeLibraryCatalogue(out, library, QPageSize(QPageSize::A4), lv::PageOrientation::FromShape, layout,
                                     lv::NameEncoding::automatic(),
                                     [progress](int done, int pages) {
                                         if (progress)
                                             progress->push_back({done, pages});
                                     },
                                     why);
}

class Catalogue : public ScratchDirTest
{
};

// 30 entries at 4 x 6 to a page: two pages, each cell the slide drawn as the
// raster renderer draws it on white, the names (Chinese, in GBK) as text in
// embedded fonts, and a header with the file's name and the page's number.
TEST_F(Catalogue, DrawsEveryEntryInItsCellWithItsNameAsText)
{
    const QString library = write(QStringLiteral("符号.slb"), gbkLibrary(30));
    const QString pdf = path(QStringLiteral("catalogue.pdf"));
    lv::CatalogueLayout layout;
    QString why;
    std::vector<std::pair<int, int>> progress;
    EXPECT_EQ(catalogue(library, pdf, layout, &why, &progress), 2) << why.toStdString();
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_EQ(imageCount(pdf), 0);

    const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const QString &name : listedNames(library))
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("符号.slb"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("page 1 of 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("page 2 of 2")));

    // name type encoding emb sub uni object ID: every font embedded, with
    // the table that maps its glyphs back to characters.
    const QStringList fonts = poppler(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fonts.isEmpty());
    const QRegularExpression flags(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString &font : fonts) {
        const QRegularExpressionMatch found = flags.match(font);
        ASSERT_TRUE(found.hasMatch()) << font.toStdString();
        EXPECT_EQ(found.captured(1), QStringLiteral("yes")) << "not embedded: " << font.toStdString();
        EXPECT_EQ(found.captured(3), QStringLiteral("yes")) << "no characters for its glyphs: " << font.toStdString();
    }

    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<lv::LibraryListing> listing = lv::readLibraryListing(file, lv::NameEncoding::automatic(), nullptr);
    ASSERT_TRUE(listing);
    const QSizeF a4(595.276, 841.89);
    for (const int page : {1, 2}) {
        const QImage picture = pagePicture(pdf, page);
        for (int i = (page - 1) * 24; i < std::min(30, page * 24); ++i) {
            C_SLD slide;
            ASSERT_TRUE(lv::readLibrarySlide(file, listing->entries[size_t(i)], &slide.slide, nullptr));
            expectSlideDrawnIn(picture, cellDrawing(a4, 4, 6, i - (page - 1) * 24), slide.slide, Qt::white,
                               "tst_pdfexport-cell" + std::to_string(i));
        }
    }
}

// Names of every script the libraries of 8-bit systems hold come out as
// text, not as boxes: the text layer holds the characters themselves.
TEST_F(Catalogue, NamesInEveryEncodingAreText)
{
    for (const NameWords::Language language : NameWords::kLanguages) {
        SCOPED_TRACE(NameWords::languageName(language));
        ImageLibraryBuilder builder;
        const QList<QByteArray> names = NameWords::encodedWords(language, 6);
        for (int i = 0; i < names.size(); ++i)
            builder.entry(names.at(i), 2, symbolSlide(i));
        const QString library = write(QStringLiteral("words.ilb"), builder.build());
        const QString pdf = path(QStringLiteral("words.pdf"));
        QString why;
        ASSERT_TRUE(catalogue(library, pdf, lv::CatalogueLayout(), &why)) << why.toStdString();
        const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QTextCodec *codec = QTextCodec::codecForName(NameWords::codecName(language));
        for (const QByteArray &name : names)
            EXPECT_TRUE(text.contains(codec->toUnicode(name))) << codec->toUnicode(name).toStdString() << " in " << text.toStdString();
    }
}

// An image library's bitmaps are pictures in their cells, and what cannot
// be drawn says why in its cell, as the contact sheet does.
TEST_F(Catalogue, DrawsBitmapsAndNotesWhatItCannotDraw)
{
    QImage photo(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, 90));
    const QString library = write(QStringLiteral("mixed.ilb"), ImageLibraryBuilder()
                                                                   .entry("Office door", 2, symbolSlide(3))
                                                                   .entry("PHOTO", 0, encoded(photo, "PNG"))
                                                                   .entry("LOGO", 1, "not drawn here")
                                                                   .entry("BROKEN", 2, "xx")
                                                                   .build());
    const QString pdf = path(QStringLiteral("mixed.pdf"));
    lv::CatalogueLayout layout;
    layout.columns = 2;
    layout.rows = 2;
    QString why;
    ASSERT_EQ(catalogue(library, pdf, layout, &why), 1) << why.toStdString();
    EXPECT_EQ(imageCount(pdf), 1);
    const QString text = poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Letters as typed: no "fi" joined into one glyph of a ligature.
    for (const char *shown : {"Office door", "PHOTO", "LOGO", "BROKEN", "metafile", "not a readable slide"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " not in " << text.toStdString();
    // The photo fills its cell's width, its proportions kept.
    const QImage page = pagePicture(pdf, 1);
    const QRectF cell = cellDrawing(QSizeF(595.276, 841.89), 2, 2, 1);
    const QPointF middle = cell.center() * kPixelsPerPoint;
    const QRgb seen = page.pixel(middle.toPoint());
    EXPECT_NEAR(qRed(seen), 127, 12);
    EXPECT_NEAR(qGreen(seen), 127, 12);
    EXPECT_NEAR(qBlue(seen), 90, 12);
}

TEST_F(Catalogue, RefusesWhatItCannotLayOut)
{
    const QString library = write(QStringLiteral("one.slb"), gbkLibrary(1));
    QString why;
    for (const QSize grid : {QSize(0, 6), QSize(4, 51)}) {
        lv::CatalogueLayout layout;
        layout.columns = grid.width();
        layout.rows = grid.height();
        EXPECT_FALSE(catalogue(library, path(QStringLiteral("x.pdf")), layout, &why));
        EXPECT_EQ(why, QStringLiteral("a catalogue page holds 1 to 50 cells either way, not %1 x %2")
                           .arg(grid.width())
                           .arg(grid.height()));
    }
    EXPECT_FALSE(catalogue(write(QStringLiteral("empty.slb"), SlideLibraryBuilder().build()), path(QStringLiteral("x.pdf")),
                           lv::CatalogueLayout(), &why));
    EXPECT_EQ(why, QStringLiteral("it holds no entries to draw"));
    EXPECT_FALSE(catalogue(path(QStringLiteral("none.slb")), path(QStringLiteral("x.pdf")), lv::CatalogueLayout(), &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("it cannot be opened: "))) << why.toStdString();
}

// ----- the tool ------------------------------------------------------------------------

class ExportTool : public ScratchDirTest
{
};

// The round trip as a person types it: a slide out to DXF and
// imported back onto its own screen draws the same picture.
TEST_F(ExportTool, RendersADxfThatImportsBackToTheSamePicture)
{
    const QString slide = write(QStringLiteral("plan.sld"), exampleSlide("floorplan"));
    ASSERT_EQ(runLvImages({QStringLiteral("render"), slide, QStringLiteral("-o"), path(QStringLiteral("plan.dxf"))}).status, 0);
    const ToolResult back = runLvImages({QStringLiteral("import"), path(QStringLiteral("plan.dxf")), QStringLiteral("-o"),
                                         path(QStringLiteral("back.sld")), QStringLiteral("--size"), QStringLiteral("1200x800"),
                                         QStringLiteral("--window"), QStringLiteral("0,0,1200,800"), QStringLiteral("--margin"),
                                         QStringLiteral("0")});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    for (const QString &name : {QStringLiteral("plan"), QStringLiteral("back")})
        ASSERT_EQ(runLvImages({QStringLiteral("render"), path(name + QStringLiteral(".sld")), QStringLiteral("-o"),
                               path(name + QStringLiteral(".png"))})
                      .status,
                  0);
    EXPECT_EQ(QImage(path(QStringLiteral("back.png"))), QImage(path(QStringLiteral("plan.png"))));
}

TEST_F(ExportTool, WritesEveryEntryOfALibraryAsDxfOrPdf)
{
    const QString library = write(QStringLiteral("symbols.slb"), gbkLibrary(5));
    for (const QString &format : {QStringLiteral("dxf"), QStringLiteral("pdf")}) {
        const QString dir = path(format) + QLatin1Char('/');
        const ToolResult run = runLvImages({QStringLiteral("render"), QStringLiteral("--all"), library, QStringLiteral("-o"), dir,
                                            QStringLiteral("--format"), format, QStringLiteral("--encoding"), QStringLiteral("GBK")});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.") + format}, QDir::Files).size(), 5);
    }
}

TEST_F(ExportTool, SheetWritesACatalogueWithTheGridAsked)
{
    const QString library = write(QStringLiteral("symbols.slb"), gbkLibrary(13));
    const QString pdf = path(QStringLiteral("symbols.pdf"));
    const ToolResult run = runLvImages({QStringLiteral("sheet"), library, QStringLiteral("-o"), pdf, QStringLiteral("--columns"),
                                        QStringLiteral("2"), QStringLiteral("--rows"), QStringLiteral("3"), QStringLiteral("--page"),
                                        QStringLiteral("A3"), QStringLiteral("--orientation"), QStringLiteral("landscape")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(pageCount(pdf), 3);
    const QSizeF a3 = pageSize(pdf);
    EXPECT_NEAR(a3.width(), 1190.55, 0.5);
    EXPECT_NEAR(a3.height(), 841.89, 0.5);
    // It replaces nothing without --force, and with it, the catalogue.
    const ToolResult again = runLvImages({QStringLiteral("sheet"), library, QStringLiteral("-o"), pdf});
    EXPECT_NE(again.status, 0);
    EXPECT_EQ(pageCount(pdf), 3);
    EXPECT_EQ(runLvImages({QStringLiteral("sheet"), library, QStringLiteral("-o"), pdf, QStringLiteral("--force")}).status, 0);
    EXPECT_EQ(pageCount(pdf), 1);
}

struct RefusalRow {
    const char *name;
    QStringList arguments; // FILE stands for a slide, LIB for a library, BITMAPS for an image library
    QString error;         // the line on standard error, the same words
};

class ExportRefusal : public ScratchDirTest, public testing::WithParamInterface<RefusalRow>
{
};

// One sentence and no file.
TEST_P(ExportRefusal, SaysWhyAndWritesNothing)
{
    const RefusalRow &row = GetParam();
    QStringList arguments;
    const QString slide = write(QStringLiteral("plan.sld"), exampleSlide("floorplan"));
    const QString library = write(QStringLiteral("symbols.slb"), gbkLibrary(2));
    const QString bitmaps = write(QStringLiteral("bitmaps.ilb"), ImageLibraryBuilder().entry("PHOTO", 0, encoded(QImage(4, 4, QImage::Format_RGB32), "PNG")).build());
    write(QStringLiteral("bad.sld"), "not a slide at all");
    const auto placed = [&](QString text) {
        return text.replace(QStringLiteral("FILE"), slide)
            .replace(QStringLiteral("LIB"), library)
            .replace(QStringLiteral("BITMAPS"), bitmaps)
            .replace(QStringLiteral("DIR/"), path(QString()) + QLatin1Char('/'));
    };
    for (const QString &argument : row.arguments)
        arguments << placed(argument);
    const ToolResult run = runLvImages(arguments);
    EXPECT_NE(run.status, 0);
    const QString expected = placed(row.error);
    EXPECT_EQ(run.err.trimmed().toStdString(), expected.toStdString());
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("out.*")}, QDir::Files), QStringList());
    EXPECT_EQ(readTestFile(slide), exampleSlide("floorplan"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExportRefusal,
    testing::Values(
        RefusalRow{"page_of_no_known_size", {QStringLiteral("render"), QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("DIR/out.pdf"), QStringLiteral("--page"), QStringLiteral("B5")},
                   QStringLiteral("lvimages: --page: the page is A4, A3, letter or WIDTHxHEIGHTmm (each side 10 to 5000 mm), not \"B5\"")},
        RefusalRow{"orientation_of_no_known_way", {QStringLiteral("render"), QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("DIR/out.pdf"), QStringLiteral("--orientation"), QStringLiteral("sideways")},
                   QStringLiteral("lvimages: --orientation takes portrait or landscape, not \"sideways\"")},
        RefusalRow{"scale_of_nothing", {QStringLiteral("render"), QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("DIR/out.dxf"), QStringLiteral("--scale"), QStringLiteral("0")},
                   QStringLiteral("lvimages: --scale takes a number above 0, not \"0\"")},
        RefusalRow{"bitmap_as_dxf", {QStringLiteral("render"), QStringLiteral("BITMAPS"), QStringLiteral("PHOTO"), QStringLiteral("-o"), QStringLiteral("DIR/out.dxf")},
                   QStringLiteral("lvimages: DIR/out.dxf: a bitmap cannot be written as DXF: give a picture such as OUT.png or OUT.pdf")},
        RefusalRow{"no_slide", {QStringLiteral("render"), QStringLiteral("DIR/bad.sld"), QStringLiteral("-o"), QStringLiteral("DIR/out.dxf")},
                   QStringLiteral("lvimages: DIR/bad.sld: it is too short for a slide header (31 bytes)")},
        RefusalRow{"rows_on_a_picture", {QStringLiteral("sheet"), QStringLiteral("LIB"), QStringLiteral("-o"), QStringLiteral("DIR/out.png"), QStringLiteral("--rows"), QStringLiteral("2")},
                   QStringLiteral("lvimages: --rows, --page and --orientation lay out a PDF catalogue (-o CATALOGUE.pdf)")},
        RefusalRow{"cell_on_a_catalogue", {QStringLiteral("sheet"), QStringLiteral("LIB"), QStringLiteral("-o"), QStringLiteral("DIR/out.pdf"), QStringLiteral("--cell"), QStringLiteral("50x50")},
                   QStringLiteral("lvimages: --cell sizes a picture's cells: a PDF's follow --columns, --rows and --page")},
        RefusalRow{"grid_past_fifty", {QStringLiteral("sheet"), QStringLiteral("LIB"), QStringLiteral("-o"), QStringLiteral("DIR/out.pdf"), QStringLiteral("--rows"), QStringLiteral("51")},
                   QStringLiteral("lvimages: LIB: a catalogue page holds 1 to 50 cells either way, not 4 x 51")},
        RefusalRow{"over_its_own_input", {QStringLiteral("render"), QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("FILE"), QStringLiteral("--format"), QStringLiteral("dxf"), QStringLiteral("--force")},
                   QStringLiteral("lvimages: FILE: it is the input FILE; nothing is ever written over an input")}),
    lvtest::RowName());

} // namespace
