// Learning a drawing's extents, fitting them to a slide's screen, and drawing
// into the slide (see drawingsink_p.h).
#include "drawingsink_p.h"

#include <algorithm>
#include <cmath>

namespace lv {
inline namespace v2 {

void ExtentsSink::add(QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    if (!m_any) {
        m_left = m_right = point.x();
        m_bottom = m_top = point.y();
        m_any = true;
        return;
    }
    m_left = std::min(m_left, point.x());
    m_right = std::max(m_right, point.x());
    m_bottom = std::min(m_bottom, point.y());
    m_top = std::max(m_top, point.y());
}

void ExtentsSink::stroke(const QPolygonF &points, bool, int)
{
    for (const QPointF &p : points)
        add(p);
}

void ExtentsSink::dot(QPointF point, int)
{
    add(point);
}

void ExtentsSink::fill(const std::vector<QPolygonF> &rings, FillRule, int)
{
    for (const QPolygonF &ring : rings)
        for (const QPointF &p : ring)
            add(p);
}

QRectF ExtentsSink::extents() const
{
    return m_any ? QRectF(QPointF(m_left, m_bottom), QPointF(m_right, m_top)) : QRectF();
}

SlideView fitView(const QRectF &extents, int highX, int highY, double margin)
{
    const double border = margin * std::max(highX, highY);
    const double roomX = std::max(highX - 2 * border, 1.0);
    const double roomY = std::max(highY - 2 * border, 1.0);
    // A side too small for its scale to be a number (a drawing a few
    // hundred orders of ten below a unit) counts as no side.
    const auto scaleFor = [](double room, double side) {
        const double scale = side > 0 ? room / side : 0;
        return std::isfinite(scale) ? scale : 0;
    };
    const double scaleX = scaleFor(roomX, extents.width()), scaleY = scaleFor(roomY, extents.height());
    double scale = 1;
    if (scaleX > 0 && scaleY > 0)
        scale = std::min(scaleX, scaleY);
    else if (scaleX > 0 || scaleY > 0)
        scale = std::max(scaleX, scaleY);
    // The view is the screen's proportion around the extents' centre.
    const QPointF centre = extents.center();
    const double viewWidth = highX / scale, viewHeight = highY / scale;
    SlideView fitted;
    fitted.view = QRectF(centre.x() - viewWidth / 2, centre.y() - viewHeight / 2, viewWidth, viewHeight);
    fitted.toDots = QTransform::fromTranslate(-fitted.view.left(), -fitted.view.top())
                    * QTransform::fromScale(scale, scale);
    return fitted;
}

void SlideCanvas::stroke(const QPolygonF &points, bool closed, int colour)
{
    m_mapped.resize(points.size());
    QPointF *mapped = m_mapped.data();
    // A view's transform only scales and moves: mapped here as QTransform
    // maps such a one, without a call for every point.
    if (m_toDots.type() <= QTransform::TxScale) {
        const double sx = m_toDots.m11(), sy = m_toDots.m22(), dx = m_toDots.dx(), dy = m_toDots.dy();
        for (const QPointF &point : points)
            *mapped++ = QPointF(sx * point.x() + dx, sy * point.y() + dy);
    } else {
        for (const QPointF &point : points)
            *mapped++ = m_toDots.map(point);
    }
    m_encoder.stroke(m_mapped, closed, colour);
}

void SlideCanvas::dot(QPointF point, int colour)
{
    m_encoder.dot(m_toDots.map(point), colour);
}

void SlideCanvas::fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour)
{
    std::vector<QPolygonF> mapped;
    mapped.reserve(rings.size());
    for (const QPolygonF &ring : rings)
        mapped.push_back(m_toDots.map(ring));
    m_encoder.fill(mapped, rule, colour);
}

} // namespace v2
} // namespace lv
