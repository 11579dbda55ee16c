// Slides drawn into pictures for people: a raster image through the host's
// own pixmap path, or an SVG document through the same record interpreter.
#include "LvImagesCore.h"
#include "slideformat_p.h"

#include <QBuffer>
#include <QPainter>
#include <QPixmap>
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

} // namespace

QSize slideImageSize(const SlideStruct &slide, int width)
{
    const bool swap = slide.testNumber == kTestNumberBig;
    const int highX = slideWord(slide.highXDot, swap);
    const int highY = slideWord(slide.highYDot, swap);
    if (width < 1)
        width = 1;
    if (highX == 0 || highY == 0)
        return QSize(width, width);
    const double height = std::round(double(width - 1) * highY / highX) + 1;
    return QSize(width, int(qBound(1.0, height, 65536.0)));
}

DrawOutcome renderSlideImage(const SlideStruct &slide, QSize size, QColor background, QImage *image)
{
    if (!slide.data || !isKnownTestNumber(slide.testNumber))
        return DrawOutcome::Rejected;
    QPixmap pixmap(size);
    pixmap.fill(background);
    const QRect r = drawingRect(size);
    SlideStruct borrowed = slide;
    if (!CLvImages::DrawSlideToQPixmap(pixmap, r.left(), r.top(), r.right(), r.bottom(), &borrowed))
        return DrawOutcome::Abandoned;
    *image = pixmap.toImage();
    return DrawOutcome::Drawn;
}

DrawOutcome renderSlideSvg(const SlideStruct &slide, QSize size, QColor background, QByteArray *svg)
{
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
    if (outcome == DrawOutcome::Drawn)
        *svg = buffer.data();
    return outcome;
}

} // namespace v1
} // namespace lv
