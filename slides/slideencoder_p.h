// Writing a new slide: its header, and its records in the fewest bytes the
// format allows. Lines become offset and common-endpoint vectors wherever
// their ends lie within a signed byte of the last point, and full vectors
// elsewhere; a colour record is written only where the colour changes; fills
// are cut into the polygons of at most ten vertices the format holds; and
// nothing outside the screen is written: lines and fills are clipped to it,
// never wrapped.
#ifndef LV_SLIDEENCODER_P_H
#define LV_SLIDEENCODER_P_H

#include "slideformat_p.h"

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv {
inline namespace v2 {

// The largest high X or Y dot a new slide takes: a full vector's record word
// is its from-X, which must leave the high bit clear.
constexpr int kMaxSlideDot = 32767;

// A new slide's header. The aspect ratio, when not given, is the dots'
// proportion times ten million (square dots).
struct NewSlideHeader {
    QByteArray id = QByteArray(kDefaultSlideId, kDefaultSlideIdLength);
    int type = kDefaultSlideType;
    int level = kDefaultSlideLevel;
    int highX = 0;
    int highY = 0;
    std::optional<quint32> aspect;
    int hardwareFill = 0;
    bool bigEndian = false;
};

// The header's 31 bytes, every 16-bit value in the order asked for.
QByteArray slideHeaderBytes(const NewSlideHeader &header);

// How a fill decides what is inside where its outlines cross or nest.
enum class FillRule { OddEven, NonZero };

// Collects what a slide draws, in screen dots (fractions allowed: they are
// rounded after clipping), and writes it as records. The screen runs from 0
// to highX and from 0 to highY, Y upward, as the slide's.
class SlideEncoder
{
public:
    SlideEncoder(int highX, int highY);

    // Lines through points in order, back to the first when closed.
    void stroke(const QPolygonF &points, bool closed, int colour);
    // A point, drawn as a vector of no length.
    void dot(QPointF point, int colour);
    // The area inside rings (each closed) as rule decides it.
    void fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour);

    // Whether anything has been written.
    bool isEmpty() const { return m_records.empty(); }
    // The whole slide: header, records and the end record, little-endian.
    QByteArray slide() const;
    // What the same picture takes written simply: a full vector per line
    // drawn, and the colour and fill records as written.
    qint64 simpleSize() const { return kSlideHeaderSize + m_simpleRecordBytes + 2; }

private:
    // Writes the connected lines of run, and empties it.
    void strokeRun(std::vector<QPoint> &run);
    void line(QPoint a, QPoint b);
    void startLine(QPoint a, QPoint b);
    void polygon(std::vector<QPoint> vertices);
    void useColour(int colour);
    void word(int value);
    void byte(int value);

    QRectF m_screen;
    int m_highX;
    int m_highY;
    std::string m_records; // grown a byte at a time: std::string's push_back is inlined
    QPoint m_last;          // the interpreter's last point, in dots
    int m_colour = -1;      // none written yet: the interpreter's black
    int m_wanted = 0;       // the colour of what is being drawn
    std::optional<std::pair<QPoint, QPoint>> m_previousLine;
    qint64 m_simpleRecordBytes = 0;
    std::vector<QPoint> m_run; // kept from one stroke to the next, for its room
};

// The polygons of at most maxVertices vertices whose union, each filled
// odd-even as the format fills, is the area inside rings as rule decides it:
// a single ring the format fills as the rule does is kept whole, its
// vertices as given (any ring odd-even, one of at most four vertices either
// way); a larger convex outline is cut as a fan, anything else into simple
// trapezoids between the heights of its vertices and crossings, joined
// upward while they share their sides.
std::vector<QPolygonF> fillPieces(const std::vector<QPolygonF> &rings, FillRule rule, int maxVertices);

// ring clipped to rect (each ring on its own, which keeps what a fill of the
// rings covers inside rect).
QPolygonF clipRing(const QPolygonF &ring, const QRectF &rect);

// The part of the segment a-b inside rect, or none.
std::optional<std::pair<QPointF, QPointF>> clipSegment(QPointF a, QPointF b, const QRectF &rect);

} // namespace v2
} // namespace lv

#endif
