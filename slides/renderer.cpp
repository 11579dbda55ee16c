// Drawing a slide's records with a QPainter: the slide is scaled uniformly to
// fit a rectangle, centred along the other axis, with its Y axis up. Lines are
// 1-wide solid pens, polygons solid odd-even fills, colours from the palette.
#include "LvImagesCore.h"
#include "palette_p.h"
#include "slidefit_p.h"
#include "slidewalk_p.h"
#include "fileio/failure_p.h"

#include <QPainter>
#include <QVector>

#include <cmath>
#include <limits>

namespace lv {
inline namespace v2 {

namespace {

constexpr double kIntMin = std::numeric_limits<int>::min();
constexpr double kIntMax = std::numeric_limits<int>::max();

bool fitsInt(double value)
{
    return value >= kIntMin && value <= kIntMax; // false for NaN
}

bool fitsInt(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Truncation toward zero, held to the int range: scaled coordinates of far
// points or tiny slides would otherwise not fit an int at all.
int truncClamped(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kIntMax)
        return std::numeric_limits<int>::max();
    if (value <= kIntMin)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

SlideFit fitSlide(int x1, int y1, int x2, int y2, uint16_t highX, uint16_t highY)
{
    SlideFit fit;
    const int64_t w = int64_t(x2) - x1;
    const int64_t h = int64_t(y2) - y1;
    if (!fitsInt(w) || !fitsInt(h) || highX == 0 || highY == 0)
        return fit;
    const double slideRatio = double(highX) / double(highY);
    const double targetRatio = double(w) / double(h);
    double fittedW = 0, fittedH = 0, xoff = 0, yoff = 0;
    if (slideRatio > targetRatio) {
        fittedW = double(w);
        fittedH = std::trunc(double(w) / slideRatio);
        if (!fitsInt(fittedH))
            return fit;
        yoff = std::trunc(0.5 * double(h - int64_t(fittedH)));
    } else {
        fittedH = double(h);
        fittedW = std::trunc(slideRatio * double(h));
        if (!fitsInt(fittedW))
            return fit;
        xoff = std::trunc(0.5 * double(w - int64_t(fittedW)));
    }
    const double sx = std::fabs(fittedW / highX);
    const double sy = std::fabs(fittedH / highY);
    fit.scale = sx > sy ? sy : sx;
    fit.width = int(fittedW);
    fit.height = int(fittedH);
    const int64_t viewportX = x1 + int64_t(xoff);
    const int64_t viewportY = y1 + int64_t(yoff) + fit.height;
    fit.viewportX = int(viewportX);
    fit.viewportY = int(viewportY);
    // QRect keeps its far edge as an int too: window and viewport must have
    // both edges in range, or Qt itself overflows.
    const int64_t windowRight = int64_t(fit.width) - 1;
    const int64_t windowBottom = int64_t(fit.height) - 1;
    const int64_t viewportRight = viewportX + fit.width - 1;
    const int64_t viewportBottom = viewportY - fit.height - 1;
    fit.drawable = fit.width != 0 && fit.height != 0 && fitsInt(-int64_t(fit.height))
                   && fitsInt(windowRight) && fitsInt(windowBottom) && fitsInt(viewportX)
                   && fitsInt(viewportY) && fitsInt(viewportRight) && fitsInt(viewportBottom)
                   && std::isfinite(fit.scale) && fit.scale > 0;
    return fit;
}

QColor paletteColour(int number, QRgb background)
{
    const uint32_t value = paletteColourRef(static_cast<short>(number));
    const int red = value & 0xff;
    const int green = (value >> 8) & 0xff;
    const int blue = (value >> 16) & 0xff;
    if (qRgb(red, green, blue) == qRgb(qRed(background), qGreen(background), qBlue(background)))
        return QColor(255 - red, 255 - green, 255 - blue);
    return QColor(red, green, blue);
}

void fillPolygon(QPainter &painter, const QColor &colour, const QPolygon &polygon)
{
    painter.setPen(QPen(QBrush(colour), 0, Qt::SolidLine));
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

namespace {

// Carries out records on a painter. Polygon vertices collect between two
// boundary records; the storage is kept from one polygon to the next.
class RecordPainter
{
public:
    RecordPainter(QPainter *painter, double scale, QRgb background)
        : m_painter(painter), m_scale(scale), m_background(background)
    {
        m_vertices.reserve(kMaxPolygonVertices);
    }

    void operator()(const SlideRecord &record)
    {
        switch (record.kind) {
        case RecordKind::Vector:
        case RecordKind::OffsetVector:
        case RecordKind::EndpointVector:
            if (m_painter)
                drawLine(scaled(record.from.x), scaled(record.from.y), scaled(record.to.x),
                         scaled(record.to.y));
            break;
        case RecordKind::SolidFill:
            fill(record.operands[0], record.operands[1]);
            break;
        case RecordKind::Colour:
            m_colour = paletteColour(record.operands[0], m_background);
            m_linePen = linePen(m_colour);
            break;
        case RecordKind::End:
        case RecordKind::Ignored:
        case RecordKind::Count:
            break;
        }
    }

private:
    static QPen linePen(const QColor &colour) { return QPen(QBrush(colour), 1, Qt::SolidLine); }

    int scaled(int32_t v) const { return truncClamped(double(v) * m_scale); }

    // The painter calls of DrawVec, without building an equal pen for every
    // line: a pen that shares the painter's current pen data compares equal
    // by pointer, so setPen costs nothing until a colour or a fill changes it.
    // Each line keeps a drawLines call of its own, as DrawVec gives it.
    void drawLine(int x1, int y1, int x2, int y2)
    {
        m_painter->setPen(m_linePen);
        const QLine line(x1, y1, x2, y2);
        m_painter->drawLines(&line, 1);
    }

    void fill(int32_t x, int32_t y)
    {
        if (y >= 0) {
            if (m_vertices.size() < kMaxPolygonVertices)
                m_vertices.append(QPoint(scaled(x), scaled(y)));
            return;
        }
        if (m_vertices.isEmpty())
            return;
        if (m_painter)
            fillPolygon(*m_painter, m_colour, QPolygon(m_vertices));
        m_vertices.resize(0);
    }

    QPainter *m_painter;
    double m_scale;
    QRgb m_background;
    QColor m_colour = QColor(0, 0, 0);
    QPen m_linePen = linePen(m_colour);
    QVector<QPoint> m_vertices;
};

} // namespace

bool drawableSlide(const SlideStruct &slide, QString *error)
{
    if (!slide.data)
        return failBecause(error, QStringLiteral("it holds no slide to draw"));
    if (!isKnownTestNumber(slide.testNumber))
        return failBecause(error, unknownTestNumberWhy(slide.testNumber));
    return true;
}

std::optional<QImage> filledPicture(QSize size, const QColor &background, QString *error)
{
    QImage picture(size, background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return nothingBecause(error, QStringLiteral("a picture of %1 x %2 pixels cannot be made").arg(size.width()).arg(size.height()));
    picture.fill(background);
    return picture;
}

std::optional<SlideDrawing> paintSlide(QPainter &painter, const SlideStruct &slide, int x1, int y1, int x2, int y2,
                                       QRgb background, QString *error)
{
    if (!drawableSlide(slide, error))
        return std::nullopt;
    const bool swap = slide.testNumber == kTestNumberBig;
    const SlideFit fit = fitSlide(x1, y1, x2, y2, slideWord(slide.highXDot, swap),
                                  slideWord(slide.highYDot, swap));
    const bool painting = fit.drawable && painter.isActive();
    if (painting) {
        painter.setWindow(0, 0, fit.width, fit.height);
        painter.setViewport(fit.viewportX, fit.viewportY, fit.width, -fit.height);
    }
    RecordPainter recordPainter(painting ? &painter : nullptr, fit.scale, background);
    const WalkResult walk = walkSlideRecords(slide.data, slide.dataLength, swap, recordPainter);
    return walk.end == WalkEnd::Abandoned ? SlideDrawing::CutShort : SlideDrawing::Whole;
}

} // namespace v2
} // namespace lv
