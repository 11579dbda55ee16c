// Slides drawn into pictures for people: a raster image through the host's
// own pixmap path, or an SVG document through the same record interpreter.
#include "LvImagesCore.h"
#include "slideformat_p.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>

namespace lv {
inline namespace v1 {

namespace {

// The slide's corner points land on the picture's first and last pixels.
QRect drawingRect(QSize size)
{
    return QRect(0, 0, size.width(), size.height());
}

// The proportions are those of the slide's corner points, which land on the
// picture's first and last pixels.
int sideFor(int side, int fromHigh, int toHigh)
{
    const double other = std::round(double(side - 1) * toHigh / fromHigh) + 1;
    return int(qBound(1.0, other, 65536.0));
}

} // namespace

bool pictureSizeAllowed(QSize size, QString *error)
{
    if (size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
        && qint64(size.width()) * size.height() <= kMaxPicturePixels)
        return true;
    if (error)
        *error = QStringLiteral("a picture of %1 x %2 pixels is past the limit of %3 pixels (8192 x 8192), "
                                "each side 1 to %4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(kMaxPicturePixels)
                     .arg(kMaxPictureSide);
    return false;
}

QSize slideImageSize(const SlideStruct &slide, int width)
{
    return slideImageSize(slide, QSize(qMax(width, 1), 0));
}

QSize slideImageSize(const SlideStruct &slide, QSize wanted)
{
    const bool swap = slide.testNumber == kTestNumberBig;
    const int highX = slideWord(slide.highXDot, swap);
    const int highY = slideWord(slide.highYDot, swap);
    int width = wanted.width();
    int height = wanted.height();
    if (width < 1 && height < 1)
        width = 1;
    if (width >= 1 && height >= 1)
        return QSize(width, height);
    if (highX == 0 || highY == 0)
        return width >= 1 ? QSize(width, width) : QSize(height, height);
    return width >= 1 ? QSize(width, sideFor(width, highX, highY)) : QSize(sideFor(height, highY, highX), height);
}

DrawOutcome renderSlideImage(const SlideStruct &slide, QSize size, QColor background, QImage *image)
{
    if (!slide.data || !isKnownTestNumber(slide.testNumber) || !pictureSizeAllowed(size, nullptr))
        return DrawOutcome::Rejected;
    // The formats a raster pixmap takes when filled so (see
    // CLvImages::DrawSlideToQPixmap), so that both draw the same pixels;
    // unlike a pixmap, an image may be drawn off the GUI thread.
    QImage picture(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return DrawOutcome::Rejected;
    picture.fill(background);
    // The background as the host's drawing samples it: the picture's pixel
    // (1, 1), or its nearest.
    const QRgb sampled = picture.pixel(qMin(1, size.width() - 1), qMin(1, size.height() - 1));
    const QRect r = drawingRect(size);
    DrawOutcome outcome;
    {
        QPainter painter(&picture);
        outcome = paintSlide(painter, slide, r.left(), r.top(), r.right(), r.bottom(), sampled);
    }
    *image = picture;
    return outcome;
}

DrawOutcome renderSlideSvg(const SlideStruct &slide, QSize size, QColor background, QByteArray *svg)
{
    if (!pictureSizeAllowed(size, nullptr))
        return DrawOutcome::Rejected;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    const QRect r = drawingRect(size);
    DrawOutcome outcome;
    {
        QPainter painter(&generator);
        painter.fillRect(r, background);
        outcome = paintSlide(painter, slide, r.left(), r.top(), r.right(), r.bottom(), background.rgb());
    }
    if (outcome != DrawOutcome::Rejected)
        *svg = buffer.data();
    return outcome;
}

} // namespace v1
} // namespace lv
