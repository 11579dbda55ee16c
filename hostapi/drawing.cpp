// The host's drawing entry points: a slide drawn into a pixmap, line and
// polygon drawing in the renderer's painter calls, and the colour palette.
// The record walk and the fit are the core's.
#include "LvImagesCore.h"
// PolygonFill paints as the renderer fills, and LVDR_ColorRef answers from
// the renderer's palette.
#include "slides/palette_p.h"
#include "slides/slidefit_p.h"
// A slide is refused by its test number before anything is copied.
#include "slides/slideformat_p.h"

#include <QPainter>
#include <QPixmap>

#include <cstring>

namespace {

// The background is the target's pixel (1, 1). A pixmap too small to have one
// gives its nearest pixel; an empty one, black.
QRgb sampleBackground(const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return qRgb(0, 0, 0);
    const int x = qMin(1, pixmap.width() - 1);
    const int y = qMin(1, pixmap.height() - 1);
    return pixmap.copy(x, y, 1, 1).toImage().pixel(0, 0);
}

} // namespace

void DrawVec(QPainter *painter, QColor colour, int x1, int y1, int x2, int y2)
{
    painter->setPen(QPen(QBrush(colour), 1, Qt::SolidLine));
    const QLine line(x1, y1, x2, y2);
    painter->drawLines(&line, 1);
}

int PolygonFill(QPainter *painter, QColor colour, QPolygon polygon)
{
    lv::fillPolygon(*painter, colour, polygon);
    return 1;
}

void DrawVec(void *, unsigned int, int, int, int, int)
{
    // Device-context drawing has no counterpart on this platform.
}

int PolygonFill(void *, unsigned int, std::vector<tagPOINT>)
{
    return 1;
}

unsigned int LVDR_ColorRef(short index)
{
    return lv::paletteColourRef(index);
}

int C_SLD::DrawSLD(QPixmap &pixmap, int x1, int y1, int x2, int y2, int)
{
    if (!slide.data || !lv::isKnownTestNumber(slide.testNumber))
        return 0;
    // Drawing goes to a copy, which replaces the caller's pixmap only when the
    // whole slide was interpreted.
    QPixmap copy = pixmap.copy();
    const QRgb background = sampleBackground(copy);
    std::optional<lv::SlideDrawing> drawing;
    {
        QPainter painter;
        if (!copy.isNull())
            painter.begin(&copy);
        drawing = lv::paintSlide(painter, slide, x1, y1, x2, y2, background, nullptr);
    }
    // The host shows a slide whole or not at all.
    if (drawing != lv::SlideDrawing::Whole)
        return 0;
    pixmap = copy;
    return 1;
}

int CLvImages::DrawSlideToQPixmap(QPixmap &pixmap, int x1, int y1, int x2, int y2,
                                  SlideStruct *slide)
{
    if (!slide)
        return 0;
    // Borrow the caller's record: the holder must not release its block.
    C_SLD borrowed;
    std::memcpy(&borrowed.slide, slide, sizeof *slide);
    const int result = borrowed.DrawSLD(pixmap, x1, y1, x2, y2, 0);
    borrowed.slide.data = nullptr;
    return result;
}
