// What a reader of a drawing (DXF, SVG) draws, handed on as it is drawn: lines,
// points and fills in the drawing's own units, Y upward, each in a colour of
// the slide palette. A reader walks its drawing twice, once into an
// ExtentsSink to learn what is drawn where, and once into a SlideCanvas that
// fits it to the slide's screen; so it keeps its parsed drawing, never the
// lines it makes of it.
#ifndef LV_DRAWINGSINK_P_H
#define LV_DRAWINGSINK_P_H

#include "slides/slideencoder_p.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <vector>

namespace lv {
inline namespace v2 {

class DrawingSink
{
public:
    virtual ~DrawingSink() = default;
    // Lines through points in order, back to the first when closed.
    virtual void stroke(const QPolygonF &points, bool closed, int colour) = 0;
    // A point.
    virtual void dot(QPointF point, int colour) = 0;
    // The area inside rings (each closed) as rule decides it.
    virtual void fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour) = 0;
};

// The bounds of everything drawn into it; null while nothing is.
class ExtentsSink : public DrawingSink
{
public:
    void stroke(const QPolygonF &points, bool closed, int colour) override;
    void dot(QPointF point, int colour) override;
    void fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour) override;
    // Whether anything was drawn, and where.
    bool isEmpty() const { return !m_any; }
    QRectF extents() const;

private:
    void add(QPointF point);
    bool m_any = false;
    double m_left = 0, m_right = 0, m_bottom = 0, m_top = 0;
};

// The part of a drawing a slide shows, and how it lands on the screen: view
// (in drawing units) fitted into the screen less the margin, with one scale
// for both axes, and centred.
struct SlideView {
    QRectF view;        // in drawing units
    QTransform toDots;  // drawing units to slide dots
};

// The view of extents on a screen of highX by highY dots, with margin (a
// share of the screen's larger side, 0.02 for 2 %) left around it. A view of
// no width or height (a lone point, one horizontal line) is centred at the
// scale its other side asks for, or at one dot per unit when it has neither.
SlideView fitView(const QRectF &extents, int highX, int highY, double margin);

// Draws into a slide: each point through the view's transform, then clipped
// to the screen and written by the encoder.
class SlideCanvas : public DrawingSink
{
public:
    SlideCanvas(SlideEncoder &encoder, const QTransform &toDots) : m_encoder(encoder), m_toDots(toDots) {}
    void stroke(const QPolygonF &points, bool closed, int colour) override;
    void dot(QPointF point, int colour) override;
    void fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour) override;

private:
    SlideEncoder &m_encoder;
    QTransform m_toDots;
    QPolygonF m_mapped; // kept from one stroke to the next, for its room
};

} // namespace v2
} // namespace lv

#endif
