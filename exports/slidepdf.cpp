// A slide, or a bitmap, on a page of PDF. A slide is drawn in vectors, so
// that its lines stay lines however far a reader zooms: each run of lines of
// one colour a path, each fill a polygon, through Qt's PDF writer.
#include "exports_p.h"
#include "fileio/failure_p.h"
#include "slides/slidefit_p.h"
#include "slides/slideformat_p.h"
#include "slides/slideshapes_p.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lv {
inline namespace v2 {

namespace {

constexpr double kMarginMm = 10;
constexpr double kPointsPerInch = 72;

// Paints shapes with a pen of one width. Runs of one colour drawn one after
// the other make one path; points are squares of the pen's width (a path of
// no length draws nothing in PDF with square ends); a polygon ends the path
// before it, so that the drawing order is the slide's.
class PainterShapes
{
public:
    PainterShapes(QPainter &painter, QPointF origin, double scale, QRgb background, double lineWidth)
        : m_painter(painter), m_origin(origin), m_scale(scale), m_background(background), m_lineWidth(lineWidth)
    {
    }

    void run(int colour, const std::vector<SlidePoint> &points)
    {
        useColour(colour);
        m_lines.moveTo(at(points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            m_lines.lineTo(at(points[i]));
    }

    void point(int colour, SlidePoint p)
    {
        useColour(colour);
        const QPointF centre = at(p);
        const double half = m_lineWidth / 2;
        m_points.addRect(QRectF(centre.x() - half, centre.y() - half, m_lineWidth, m_lineWidth));
    }

    void polygon(int colour, const std::vector<SlidePoint> &vertices)
    {
        useColour(colour);
        flush();
        QPolygonF polygon;
        polygon.reserve(int(vertices.size()));
        for (const SlidePoint &v : vertices)
            polygon << at(v);
        m_painter.setPen(pen());
        m_painter.setBrush(m_colour);
        m_painter.drawPolygon(polygon, Qt::OddEvenFill);
    }

    void flush()
    {
        if (!m_lines.isEmpty()) {
            m_painter.setPen(pen());
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawPath(m_lines);
            m_lines = QPainterPath();
        }
        if (!m_points.isEmpty()) {
            m_painter.fillPath(m_points, m_colour);
            m_points = QPainterPath();
        }
    }

private:
    QPointF at(SlidePoint p) const { return QPointF(m_origin.x() + p.x * m_scale, m_origin.y() - p.y * m_scale); }

    QPen pen() const
    {
        QPen pen(m_colour, m_lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        // Sharp corners cut off rather than drawn as spikes a pixel's line
        // never makes, as the SVG export does.
        pen.setMiterLimit(1.5);
        return pen;
    }

    void useColour(int colour)
    {
        const QColor wanted = colour == kNoColourYet ? QColor(0, 0, 0) : paletteColour(colour, m_background);
        if (wanted != m_colour)
            flush();
        m_colour = wanted;
    }

    QPainter &m_painter;
    QPointF m_origin;
    double m_scale;
    QRgb m_background;
    double m_lineWidth;
    QColor m_colour = QColor(0, 0, 0);
    QPainterPath m_lines;
    QPainterPath m_points;
};

QPageLayout::Orientation orientationFor(PageOrientation orientation, double width, double height)
{
    switch (orientation) {
    case PageOrientation::Portrait: return QPageLayout::Portrait;
    case PageOrientation::Landscape: return QPageLayout::Landscape;
    case PageOrientation::FromShape: break;
    }
    return width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// A writer into buffer of one page laid out for a picture of the given
// proportions, painted by paint on the background; the document, or none
// with why in *error.
template <class Paint>
std::optional<QByteArray> onePagePdf(const PdfPage &page, double width, double height, Paint paint, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("lvimages"));
    writer.setTitle(page.title);
    writer.setPageLayout(pictureLayout(page.size, page.orientation, width, height));
    QPainter painter;
    if (!painter.begin(&writer))
        return nothingBecause(error, QStringLiteral("the PDF cannot be drawn"));
    const double unitsPerPoint = writer.resolution() / kPointsPerInch;
    if (page.background != Qt::white)
        painter.fillRect(QRectF(0, 0, writer.width(), writer.height()), page.background);
    paint(painter, pageArea(writer), unitsPerPoint);
    painter.end();
    return bytes;
}

} // namespace

SlideDrawing paintSlideVectors(QPainter &painter, const SlideStruct &slide, const QRectF &target, QRgb background,
                               double lineWidth)
{
    const bool swap = slide.testNumber == kTestNumberBig;
    const int highX = slideWord(slide.highXDot, swap);
    const int highY = slideWord(slide.highYDot, swap);
    // The slide's corner points land half a line inside the target, so that
    // its outermost lines are drawn whole, as a picture's first and last
    // pixels hold them.
    const double roomX = target.width() - lineWidth, roomY = target.height() - lineWidth;
    const bool drawable = highX > 0 && highY > 0 && roomX > 0 && roomY > 0;
    const double scale = drawable ? std::min(roomX / highX, roomY / highY) : 0;
    const QPointF origin(target.center().x() - highX * scale / 2, target.center().y() + highY * scale / 2);

    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    PainterShapes shapes(painter, origin, scale, background, lineWidth);
    WalkResult walk;
    if (drawable) {
        walk = walkSlideShapes(slide.data, slide.dataLength, swap, shapes);
        shapes.flush();
    } else {
        walk = walkSlideRecords(slide.data, slide.dataLength, swap, [](const SlideRecord &) {});
    }
    painter.restore();
    return walk.end == WalkEnd::Abandoned ? SlideDrawing::CutShort : SlideDrawing::Whole;
}

QRectF fittedRect(const QRectF &area, QSize picture)
{
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    return QRectF(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
}

QPageLayout pictureLayout(const QPageSize &size, PageOrientation orientation, double width, double height)
{
    // The margins are pageArea's: a PDF writer puts the corner of a page's
    // margins on whole device units, which moves a drawing by up to a
    // third of a point.
    return QPageLayout(size, orientationFor(orientation, width, height), QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

QRectF pageArea(const QPagedPaintDevice &device)
{
    const QPageLayout layout = device.pageLayout();
    QSizeF points = layout.pageSize().size(QPageSize::Point);
    if (layout.orientation() == QPageLayout::Landscape)
        points.transpose();
    const QMarginsF own = layout.margins(QPageLayout::Point);
    const double margin = kMarginMm * kPointsPerInch / 25.4;
    const double unitsPerPoint = device.logicalDpiX() / kPointsPerInch;
    // In the device's units, from the corner of what it prints on.
    const QRectF area((margin - own.left()) * unitsPerPoint, (margin - own.top()) * unitsPerPoint,
                      (points.width() - 2 * margin) * unitsPerPoint, (points.height() - 2 * margin) * unitsPerPoint);
    return area & QRectF(0, 0, device.width(), device.height());
}

std::optional<QPageSize> parsePageSize(const QString &text, QString *error)
{
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("a4"))
        return QPageSize(QPageSize::A4);
    if (name == QLatin1String("a3"))
        return QPageSize(QPageSize::A3);
    if (name == QLatin1String("letter"))
        return QPageSize(QPageSize::Letter);
    static const QRegularExpression custom(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*x\\s*(\\d+(?:\\.\\d+)?)\\s*mm$"));
    const QRegularExpressionMatch match = custom.match(name);
    if (match.hasMatch()) {
        const double width = match.captured(1).toDouble();
        const double height = match.captured(2).toDouble();
        if (width >= 10 && width <= 5000 && height >= 10 && height <= 5000)
            // The paper upright: the orientation turns it.
            return QPageSize(QSizeF(std::min(width, height), std::max(width, height)), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
    }
    return nothingBecause(error, QStringLiteral("the page is A4, A3, letter or WIDTHxHEIGHTmm (each side 10 to 5000 "
                                                "mm), not \"%1\"")
                                     .arg(text));
}

std::optional<SlidePdf> renderSlidePdf(const SlideStruct &slide, const PdfPage &page, QString *error)
{
    if (!drawableSlide(slide, error))
        return std::nullopt;
    const bool swap = slide.testNumber == kTestNumberBig;
    SlideDrawing drawing = SlideDrawing::Whole;
    const std::optional<QByteArray> pdf = onePagePdf(
        page, slideWord(slide.highXDot, swap), slideWord(slide.highYDot, swap),
        [&](QPainter &painter, const QRectF &area, double unitsPerPoint) {
            drawing = paintSlideVectors(painter, slide, area, page.background.rgb(), kPdfLineWidth * unitsPerPoint);
        },
        error);
    if (!pdf)
        return std::nullopt;
    return SlidePdf{*pdf, drawing};
}

std::optional<QByteArray> renderBitmapPdf(const QImage &bitmap, const PdfPage &page, QString *error)
{
    if (bitmap.isNull())
        return nothingBecause(error, QStringLiteral("it holds no bitmap to draw"));
    return onePagePdf(
        page, bitmap.width(), bitmap.height(),
        [&](QPainter &painter, const QRectF &area, double unitsPerPoint) {
            Q_UNUSED(unitsPerPoint);
            painter.drawImage(fittedRect(area, bitmap.size()), bitmap);
        },
        error);
}

} // namespace v2
} // namespace lv
