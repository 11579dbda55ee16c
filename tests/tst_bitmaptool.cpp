// lvimages on the bitmap entries of image libraries: render decodes them at
// their own size or fitted into --size, sheet draws them beside slides, and
// the commands that read slides say what the entry is instead. A bitmap that
// claims a huge picture is refused by the tool and the host alike.
#include "LvImagesCore.h"
#include "formatkit.h"
#include "hugepictures.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

const QByteArray kDoor = SlideBuilder(400, 300).colour(1).vector(0, 0, 399, 299).end().build();

// Every pixel different, so that a picture turned, cut or scaled does not
// pass for the one that was stored.
QImage gradient(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 9, y * 7, 255 - x - y));
    return image;
}

// The headers of an uncompressed 24-bit BMP that claims width x height
// pixels, without the pixels.
QByteArray bmpHeaderClaiming(int32_t width, int32_t height)
{
    return QByteArray("BM") + le32(54) + le32(0) + le32(54) + le32(40) + le32(quint32(width)) + le32(quint32(height))
           + le16(1) + le16(24) + QByteArray(24, '\0');
}

class BitmapTool : public ScratchDirTest
{
protected:
    QImage rendered(const QStringList &args)
    {
        const QString out = path(QStringLiteral("out.png"));
        QFile::remove(out);
        const ToolResult run = runLvImages(QStringList{QStringLiteral("render")} + args + QStringList{QStringLiteral("-o"), out});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(BitmapTool, RenderWritesABitmapEntryAtItsOwnSize)
{
    const QImage picture = gradient(QSize(30, 20));
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                               .entry("DOOR", 2, kDoor)
                                                               .entry("PHOTO", 0, encoded(picture, "PNG"))
                                                               .entry("SCAN", 0, encoded(picture, "BMP"))
                                                               .build());
    for (const char *name : {"photo", "SCAN"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rendered({pics, QString::fromLatin1(name)}), picture);
    }
}

// --size is the picture's size, as for a slide: the bitmap is fitted into it
// with its proportions kept, centred on the background.
TEST_F(BitmapTool, RenderFitsABitmapIntoTheSizeAsked)
{
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder().entry("RED", 0, encoded(red, "PNG")).build());
    struct Row {
        const char *name;
        QString size;
        QRect bitmap; // where the red lies
    } rows[] = {
        {"wider_than_the_bitmap", QStringLiteral("100x20"), QRect(30, 0, 40, 20)},
        {"taller_than_the_bitmap", QStringLiteral("40x60"), QRect(0, 20, 40, 20)},
        {"smaller_than_the_bitmap", QStringLiteral("10x40"), QRect(0, 17, 10, 5)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = rendered({pics, QStringLiteral("RED"), QStringLiteral("--size"), row.size,
                                       QStringLiteral("--background"), QStringLiteral("white")});
        ASSERT_EQ(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), row.size);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), row.bitmap.contains(x, y) ? QColor(Qt::red).rgb() : QColor(Qt::white).rgb())
                    << "at " << x << ", " << y;
    }
}

TEST_F(BitmapTool, SaysWhyAnEntryCannotBeRenderedOrRead)
{
    const QByteArray png = encoded(gradient(QSize(4, 4)), "PNG");
    const ImageLibraryBuilder builder = ImageLibraryBuilder()
                                            .entry("PHOTO", 0, png)
                                            .entry("NOTE", 1, "metafile bytes")
                                            .entry("BAD", 0, QByteArray(64, 'q'))
                                            .entry("HUGE", 0, bmpHeaderClaiming(9000, 9000))
                                            .entry("BOGUS", 0, bmpHeaderClaiming(-100000, 3))
                                            .entryClaiming("CUT", 0, 5000, png);
    const QString pics = write(QStringLiteral("pics.ilb"), builder.build());
    const QString out = path(QStringLiteral("out.png"));
    const QString svg = path(QStringLiteral("out.svg"));
    const QString fileSize = QString::number(builder.build().size());
    struct Row {
        QStringList args;
        QString err;
    } rows[] = {
        {{QStringLiteral("render"), pics, QStringLiteral("note"), QStringLiteral("-o"), out},
         QStringLiteral("%1: its entry \"NOTE\" is a metafile, which lvimages cannot draw (lvimages extract writes out "
                        "its bytes)").arg(pics)},
        {{QStringLiteral("render"), pics, QStringLiteral("BAD"), QStringLiteral("-o"), out},
         QStringLiteral("%1: its entry \"BAD\" is not a picture in any format this system reads").arg(pics)},
        {{QStringLiteral("render"), pics, QStringLiteral("HUGE"), QStringLiteral("-o"), out},
         QStringLiteral("%1: its entry \"HUGE\" (bmp) claims a picture of 9000 x 9000 pixels, more than 67108864 "
                        "pixels")
             .arg(pics)},
        {{QStringLiteral("render"), pics, QStringLiteral("BOGUS"), QStringLiteral("-o"), out},
         QStringLiteral("%1: its entry \"BOGUS\" (bmp) holds a picture of unknown size").arg(pics)},
        {{QStringLiteral("render"), pics, QStringLiteral("CUT"), QStringLiteral("-o"), out},
         QStringLiteral("%1: its entry \"CUT\" is cut short: it claims 5000 bytes at position %2, but the file "
                        "ends at byte %3, %4 bytes into them")
             .arg(pics)
             .arg(builder.blockPosition(5))
             .arg(fileSize)
             .arg(builder.build().size() - builder.blockPosition(5))},
        {{QStringLiteral("render"), pics, QStringLiteral("PHOTO"), QStringLiteral("-o"), svg},
         QStringLiteral("%1: a bitmap cannot be written as SVG: give a raster picture such as OUT.png").arg(svg)},
        {{QStringLiteral("info"), pics, QStringLiteral("Photo")},
         QStringLiteral("%1: its entry \"PHOTO\" is a bitmap, not a slide (lvimages render draws it)").arg(pics)},
        {{QStringLiteral("dump"), pics, QStringLiteral("NOTE")},
         QStringLiteral("%1: its entry \"NOTE\" is a metafile, not a slide").arg(pics)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const ToolResult run = runLvImages(row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.toStdString(), QStringLiteral("lvimages: %1\n").arg(row.err).toStdString());
        EXPECT_FALSE(QFile::exists(out) || QFile::exists(svg)) << "a failed render left a picture";
    }
}

// A bitmap's cell holds it scaled to fit with its proportions kept, beside
// the slide's cell drawn as render draws it.
TEST_F(BitmapTool, SheetDrawsBitmapsBesideSlides)
{
    QImage wide(80, 20, QImage::Format_RGB32);
    wide.fill(Qt::green);
    const QString pics = write(QStringLiteral("pics.ilb"),
                               ImageLibraryBuilder().entry("DOOR", 2, kDoor).entry("WIDE", 0, encoded(wide, "PNG")).build());
    const QString out = path(QStringLiteral("sheet.png"));
    const ToolResult run = runLvImages({QStringLiteral("sheet"), pics, QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage sheet = QImage(out).convertToFormat(QImage::Format_RGB32);

    const lv::SheetLayout layout;
    const int pitch = layout.picture.width() + 16;
    const QImage slideCell = sheet.copy(QRect(QPoint(8, 8), layout.picture));
    const QImage bitmapCell = sheet.copy(QRect(QPoint(pitch + 8, 8), layout.picture));

    QFile file(pics);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    lv::LibraryEntry entry;
    ASSERT_TRUE(takeResult(lv::locateLibraryEntry(file, QStringLiteral("DOOR"), lv::NameEncoding::automatic(), nullptr), &entry));
    C_SLD slide;
    ASSERT_TRUE(lv::readLibrarySlide(file, entry, &slide.slide, nullptr));
    const std::optional<lv::SlidePicture> expected =
        lv::renderSlideImage(slide.slide, layout.picture, layout.background, nullptr);
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->drawing, lv::SlideDrawing::Whole);
    EXPECT_EQ(slideCell, expected->image.convertToFormat(QImage::Format_RGB32));

    // 80 x 20 fitted into 160 x 120: 160 x 40, rows 40 to 79.
    const QRect green(0, 40, 160, 40);
    for (int y = 0; y < bitmapCell.height(); ++y)
        for (int x = 0; x < bitmapCell.width(); ++x)
            ASSERT_EQ(bitmapCell.pixel(x, y), green.contains(x, y) ? QColor(Qt::green).rgb() : layout.background.rgb())
                << "at " << x << ", " << y;
}

// The largest resident size of any child this process has waited for. Each
// test runs in a process of its own under ctest.
long largestChildKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

class HugeClaims : public ScratchDirTest, public testing::WithParamInterface<HugePicture>
{
};

TEST_P(HugeClaims, AreRefusedByTheToolAndTheHost)
{
    const HugePicture &picture = GetParam();
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                               .entry("DOOR", 2, kDoor)
                                                               .entry("PIC", 0, picture.bytes)
                                                               .build());
    const QString out = path(QStringLiteral("out.png"));
    const ToolResult run = runLvImages({QStringLiteral("render"), pics, QStringLiteral("PIC"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.toStdString(),
              QStringLiteral("lvimages: %1: its entry \"PIC\" %2\n").arg(pics, picture.refusal).toStdString());
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_LT(largestChildKilobytes(), 100 * 1024);

    QPixmap pixmap(3, 2);
    pixmap.fill(Qt::red);
    const QImage before = pixmap.toImage();
    EXPECT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, pics, QStringLiteral("PIC")), 0);
    EXPECT_EQ(pixmap.toImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, HugeClaims, testing::ValuesIn(hugePictures()),
                         lvtest::RowName());

// Pictures within the bound still decode, top-down bitmaps included, and the
// host draws exactly what the tool renders.
TEST_F(BitmapTool, HostAndToolDecodeTheSamePicture)
{
    const QImage picture = gradient(QSize(6, 5));
    // Rows stored from the top: a bottom-up file of the picture upside down,
    // its height made negative.
    const QByteArray topDown = encoded(picture.mirrored(), "BMP").replace(22, 4, le32(quint32(-5)));
    const QString pics = write(QStringLiteral("pics.ilb"), ImageLibraryBuilder()
                                                               .entry("ICON", 0, encoded(picture, "ICO"))
                                                               .entry("TOPDOWN", 0, topDown)
                                                               .build());
    for (const char *name : {"ICON", "TOPDOWN"}) {
        SCOPED_TRACE(name);
        const QImage tool = rendered({pics, QString::fromLatin1(name)});
        QPixmap pixmap;
        ASSERT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, pics, QString::fromLatin1(name)), 1);
        EXPECT_EQ(tool, pixmap.toImage().convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(tool, picture);
    }
}

// Freed blocks of size bytes, every byte 0xab, where the allocator looks
// first: a picture whose rows are left as allocated shows them.
void dirtyFreedBlocks(size_t size)
{
    std::vector<void *> blocks;
    for (int i = 0; i < 8; ++i) {
        blocks.push_back(std::malloc(size));
        std::memset(blocks.back(), 0xab, size);
    }
    for (void *block : blocks)
        std::free(block);
}

// A BMP whose pixels stop part of the way: Qt's reader leaves the rows it
// does not reach as the allocator hands them over. They come out black, the
// same in the host's pixmap, the core's picture and the tool's file.
TEST_F(BitmapTool, RowsPastTheEndOfABitmapAreBlack)
{
    const QImage picture = gradient(QSize(5, 40));
    const QByteArray whole = encoded(picture, "BMP");
    constexpr int kRowBytes = 16; // 5 pixels of 3 bytes, padded to 4
    // Rows are stored bottom up: the top 15 rows are cut off.
    const QString pics = write(QStringLiteral("pics.ilb"),
                               ImageLibraryBuilder().entry("CUT", 0, whole.left(whole.size() - 15 * kRowBytes)).build());
    const auto expectTopRowsBlack = [&](const QImage &image) {
        ASSERT_EQ(image.size(), picture.size());
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(image.pixel(x, y) & 0xffffffu, (y < 15 ? 0u : picture.pixel(x, y) & 0xffffffu))
                    << "at " << x << ", " << y;
    };
    const size_t pictureBytes = size_t(picture.sizeInBytes());

    dirtyFreedBlocks(pictureBytes);
    QPixmap pixmap;
    ASSERT_EQ(CLvImages::LVLB_DrawBMPFromILB(pixmap, pics, QStringLiteral("CUT")), 1);
    expectTopRowsBlack(pixmap.toImage().convertToFormat(QImage::Format_RGB32));

    QFile file(pics);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    lv::LibraryEntry entry;
    ASSERT_TRUE(takeResult(lv::locateLibraryEntry(file, QStringLiteral("CUT"), lv::NameEncoding::automatic(), nullptr), &entry));
    QImage decoded;
    dirtyFreedBlocks(pictureBytes);
    ASSERT_TRUE(takeResult(lv::readLibraryBitmap(file, entry, nullptr), &decoded));
    expectTopRowsBlack(decoded.convertToFormat(QImage::Format_RGB32));

    expectTopRowsBlack(rendered({pics, QStringLiteral("CUT")}));
}

} // namespace
