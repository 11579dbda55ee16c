// Writing a new slide's header and records (see slideencoder_p.h).
//
// Record sizes: a full vector takes 8 bytes, an offset vector 5 and a
// common-endpoint vector 3; a colour 2; each vertex or boundary of a fill 6.
// A full vector and an offset vector leave the last point at their from-point,
// a common-endpoint vector at its to-point. So a run of lines is written with
// its first line reversed (from its second point back to its first), which
// leaves the last point where the run goes on, and continues with
// common-endpoint vectors while each step fits a signed byte.
#include "slideencoder_p.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace lv {
inline namespace v2 {

QByteArray slideHeaderBytes(const NewSlideHeader &header)
{
    const quint32 aspect = header.aspect.value_or(
        header.highY ? quint32(std::lround(double(header.highX) / header.highY * 1e7)) : 0);
    const auto word = [&](int value) {
        const auto v = static_cast<uint16_t>(value);
        return header.bigEndian ? swapped16(v) : v;
    };
    SlideStruct stored{};
    const QByteArray id = header.id.leftJustified(kSlideIdSize, '\0', true);
    std::memcpy(stored.idString, id.constData(), kSlideIdSize);
    stored.typeIndicator = uint8_t(header.type);
    stored.levelIndicator = uint8_t(header.level);
    stored.highXDot = qToLittleEndian(word(header.highX));
    stored.highYDot = qToLittleEndian(word(header.highY));
    stored.aspectRatio = qToLittleEndian(aspect);
    stored.hardwareFill = qToLittleEndian(word(header.hardwareFill));
    stored.testNumber = qToLittleEndian(word(kTestNumberLittle));
    return QByteArray(reinterpret_cast<const char *>(&stored), kSlideHeaderSize);
}

namespace {

constexpr int kFullVectorBytes = 8;
constexpr int kColourBytes = 2;
constexpr int kFillRecordBytes = 6;

bool fitsByte(int value)
{
    return value >= -128 && value <= 127;
}

bool fitsByte(QPoint offset)
{
    return fitsByte(offset.x()) && fitsByte(offset.y());
}

// Rounded to the nearest whole dot, halves away from zero, as lround does;
// done here, where it is inlined, for the millions of points a large drawing
// has. Points lie on the screen, well within an int.
int roundedDot(double value)
{
    int whole = int(value); // toward zero; value - whole is then exact
    const double fraction = value - whole;
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

QPoint rounded(QPointF point)
{
    return QPoint(roundedDot(point.x()), roundedDot(point.y()));
}

qint64 distanceSquared(QPoint a, QPoint b)
{
    const qint64 dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

std::optional<std::pair<QPointF, QPointF>> clipSegment(QPointF a, QPointF b, const QRectF &rect)
{
    // Nearly every segment lies wholly inside.
    const auto inside = [&rect](QPointF p) {
        return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
    };
    if (inside(a) && inside(b))
        return std::make_pair(a, b);
    // A point at no finite place draws nothing.
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return std::nullopt;
    // Liang-Barsky: the segment is a + t (b - a), t in [0, 1].
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(), rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    const QPointF from = t0 > 0 ? QPointF(a.x() + t0 * dx, a.y() + t0 * dy) : a;
    const QPointF to = t1 < 1 ? QPointF(a.x() + t1 * dx, a.y() + t1 * dy) : b;
    return std::make_pair(from, to);
}

QPolygonF clipRing(const QPolygonF &ring, const QRectF &rect)
{
    // A point at no finite place leaves the ring nothing to fill.
    for (const QPointF &p : ring)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return QPolygonF();
    // A ring inside keeps its vertices as they are, the first first.
    if (std::all_of(ring.begin(), ring.end(), [&](const QPointF &p) { return rect.contains(p); }))
        return ring;
    // Sutherland-Hodgman against each side of the rectangle in turn.
    QPolygonF current = ring;
    for (int side = 0; side < 4 && !current.isEmpty(); ++side) {
        const auto inside = [&](QPointF p) {
            switch (side) {
            case 0: return p.x() >= rect.left();
            case 1: return p.x() <= rect.right();
            case 2: return p.y() >= rect.top();
            default: return p.y() <= rect.bottom();
            }
        };
        const auto crossing = [&](QPointF a, QPointF b) {
            double t = 0;
            switch (side) {
            case 0: t = (rect.left() - a.x()) / (b.x() - a.x()); break;
            case 1: t = (rect.right() - a.x()) / (b.x() - a.x()); break;
            case 2: t = (rect.top() - a.y()) / (b.y() - a.y()); break;
            default: t = (rect.bottom() - a.y()) / (b.y() - a.y()); break;
            }
            return QPointF(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()));
        };
        QPolygonF next;
        for (int i = 0; i < current.size(); ++i) {
            const QPointF a = current[i];
            const QPointF b = current[(i + 1) % current.size()];
            if (inside(b)) {
                if (!inside(a))
                    next << crossing(a, b);
                next << b;
            } else if (inside(a)) {
                next << crossing(a, b);
            }
        }
        current = next;
    }
    return current;
}

namespace {

// Whether ring (closed, without its first point repeated) turns one way
// only, once around.
bool isConvex(const QPolygonF &ring)
{
    const int n = ring.size();
    if (n < 3)
        return false;
    int sign = 0;
    double turning = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
        const double cross = (b.x() - a.x()) * (c.y() - b.y()) - (b.y() - a.y()) * (c.x() - b.x());
        if (cross == 0)
            continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
        const double dot = (b.x() - a.x()) * (c.x() - b.x()) + (b.y() - a.y()) * (c.y() - b.y());
        turning += std::atan2(cross, dot);
    }
    return sign != 0 && std::abs(std::abs(turning) - 2 * M_PI) < 1e-6;
}

QPolygonF withoutRepeats(const QPolygonF &ring)
{
    QPolygonF kept;
    for (const QPointF &p : ring)
        if (kept.isEmpty() || kept.last() != p)
            kept << p;
    while (kept.size() > 1 && kept.first() == kept.last())
        kept.removeLast();
    return kept;
}

std::vector<QPolygonF> fan(const QPolygonF &ring, int maxVertices)
{
    std::vector<QPolygonF> pieces;
    const int n = ring.size();
    if (n <= maxVertices)
        return {ring};
    for (int start = 1; start < n - 1;) {
        const int end = std::min(start + maxVertices - 2, n - 1);
        QPolygonF piece;
        piece << ring[0];
        for (int i = start; i <= end; ++i)
            piece << ring[i];
        pieces.push_back(piece);
        start = end;
    }
    return pieces;
}

struct Edge {
    double x0, y0, x1, y1; // y0 < y1
    int winding;           // +1 where the ring runs upward, -1 downward
    double xAt(double y) const { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
};

// A piece growing upward band by band: the points of its left side and of
// its right side, each from the bottom up, and the edges its top lies on.
struct OpenPiece {
    std::vector<QPointF> left, right;
    int leftEdge, rightEdge;
    double top;
    bool continued = false;
    int vertices() const { return int(left.size() + right.size()); }
    QPolygonF polygon() const
    {
        QPolygonF ring;
        for (const QPointF &p : left)
            ring << p;
        for (auto it = right.rbegin(); it != right.rend(); ++it)
            ring << *it;
        return withoutRepeats(ring);
    }
};

class Trapezoids
{
public:
    Trapezoids(const std::vector<QPolygonF> &rings, FillRule rule, int maxVertices)
        : m_rule(rule), m_maxVertices(maxVertices)
    {
        std::set<double> heights;
        for (const QPolygonF &ring : rings) {
            for (int i = 0; i < ring.size(); ++i) {
                const QPointF a = ring[i], b = ring[(i + 1) % ring.size()];
                heights.insert(a.y());
                if (a.y() == b.y())
                    continue;
                m_edges.push_back(a.y() < b.y() ? Edge{a.x(), a.y(), b.x(), b.y(), 1}
                                                : Edge{b.x(), b.y(), a.x(), a.y(), -1});
            }
        }
        m_heights.assign(heights.begin(), heights.end());
        m_byStart.resize(m_edges.size());
        for (size_t i = 0; i < m_edges.size(); ++i)
            m_byStart[i] = int(i);
        std::stable_sort(m_byStart.begin(), m_byStart.end(),
                         [&](int a, int b) { return m_edges[size_t(a)].y0 < m_edges[size_t(b)].y0; });
    }

    std::vector<QPolygonF> pieces()
    {
        // Every vertex's height is a band's edge, so an edge spans a band
        // whole or not at all: the edges that do are kept as the bands go
        // up, each taken in at its start and let go past its end.
        std::vector<int> active;
        size_t next = 0;
        for (size_t i = 0; i + 1 < m_heights.size(); ++i) {
            const double low = m_heights[i], high = m_heights[i + 1];
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](int edge) { return m_edges[size_t(edge)].y1 < high; }),
                         active.end());
            while (next < m_byStart.size() && m_edges[size_t(m_byStart[next])].y0 <= low)
                active.push_back(m_byStart[next++]);
            // In the order of the edges, as the slices below take them.
            std::sort(active.begin(), active.end());
            band(active, low, high);
        }
        closeAll();
        return std::move(m_done);
    }

private:
    void band(const std::vector<int> &active, double low, double high)
    {
        // Edges that cross inside the band split it where they cross, so that
        // within each part their order holds from bottom to top.
        // Only edges whose spans across the band overlap can cross: each is
        // held to those that begin within its span, in the order they begin.
        std::vector<BandSpan> &spans = m_spans;
        spans.clear();
        for (const int index : active) {
            const Edge &edge = m_edges[size_t(index)];
            const double bottom = edge.xAt(low), top = edge.xAt(high);
            spans.push_back({std::min(bottom, top), std::max(bottom, top), bottom, top});
        }
        std::sort(spans.begin(), spans.end(), [](const BandSpan &a, const BandSpan &b) { return a.left < b.left; });
        std::vector<double> &crossings = m_crossings;
        crossings.clear();
        for (size_t i = 0; i < spans.size(); ++i) {
            for (size_t j = i + 1; j < spans.size() && spans[j].left <= spans[i].right; ++j) {
                const double d0 = spans[i].bottom - spans[j].bottom, d1 = spans[i].top - spans[j].top;
                if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) {
                    const double y = low + (high - low) * d0 / (d0 - d1);
                    if (y > low && y < high)
                        crossings.push_back(y);
                }
            }
        }
        std::sort(crossings.begin(), crossings.end());
        crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
        double from = low;
        for (const double y : crossings) {
            slice(active, from, y);
            from = y;
        }
        slice(active, from, high);
    }

    void slice(std::vector<int> active, double low, double high)
    {
        const double middle = (low + high) / 2;
        std::sort(active.begin(), active.end(),
                  [&](int a, int b) { return m_edges[size_t(a)].xAt(middle) < m_edges[size_t(b)].xAt(middle); });
        for (OpenPiece &piece : m_open)
            piece.continued = false;
        int winding = 0;
        int left = -1;
        for (const int index : active) {
            const bool wasInside = inside(winding);
            winding += m_edges[size_t(index)].winding;
            const bool isInside = inside(winding);
            if (!wasInside && isInside) {
                left = index;
            } else if (wasInside && !isInside) {
                trapezoid(left, index, low, high);
            }
        }
        // Pieces this band did not continue are whole.
        std::vector<OpenPiece> open;
        for (OpenPiece &piece : m_open) {
            if (piece.continued)
                open.push_back(std::move(piece));
            else
                close(piece);
        }
        m_open = std::move(open);
    }

    bool inside(int winding) const
    {
        return m_rule == FillRule::OddEven ? (winding & 1) != 0 : winding != 0;
    }

    void trapezoid(int leftEdge, int rightEdge, double low, double high)
    {
        const Edge &l = m_edges[size_t(leftEdge)], &r = m_edges[size_t(rightEdge)];
        const QPointF bottomLeft(l.xAt(low), low), bottomRight(r.xAt(low), low);
        const QPointF topLeft(l.xAt(high), high), topRight(r.xAt(high), high);
        if (bottomLeft.x() >= bottomRight.x() && topLeft.x() >= topRight.x())
            return;
        for (OpenPiece &piece : m_open) {
            if (piece.continued || piece.top != low || piece.left.back() != bottomLeft
                || piece.right.back() != bottomRight)
                continue;
            const int added = (piece.leftEdge == leftEdge ? 0 : 1) + (piece.rightEdge == rightEdge ? 0 : 1);
            if (piece.vertices() + added > m_maxVertices)
                continue;
            extend(piece.left, piece.leftEdge == leftEdge, topLeft);
            extend(piece.right, piece.rightEdge == rightEdge, topRight);
            piece.leftEdge = leftEdge;
            piece.rightEdge = rightEdge;
            piece.top = high;
            piece.continued = true;
            return;
        }
        OpenPiece piece;
        piece.left = {bottomLeft, topLeft};
        piece.right = {bottomRight, topRight};
        piece.leftEdge = leftEdge;
        piece.rightEdge = rightEdge;
        piece.top = high;
        piece.continued = true;
        m_open.push_back(std::move(piece));
    }

    static void extend(std::vector<QPointF> &side, bool sameEdge, QPointF top)
    {
        if (sameEdge)
            side.back() = top;
        else
            side.push_back(top);
    }

    void close(const OpenPiece &piece)
    {
        const QPolygonF polygon = piece.polygon();
        if (polygon.size() >= 3)
            m_done.push_back(polygon);
    }

    void closeAll()
    {
        for (const OpenPiece &piece : m_open)
            close(piece);
        m_open.clear();
    }

    FillRule m_rule;
    int m_maxVertices;
    std::vector<Edge> m_edges;
    std::vector<double> m_heights;
    std::vector<int> m_byStart; // the edges in the order of their lower ends
    // An active edge's place across a band: where it is at the band's
    // bottom and top, and the least and most of those.
    struct BandSpan {
        double left, right, bottom, top;
    };
    std::vector<BandSpan> m_spans;
    std::vector<double> m_crossings;
    std::vector<OpenPiece> m_open;
    std::vector<QPolygonF> m_done;
};

} // namespace

std::vector<QPolygonF> fillPieces(const std::vector<QPolygonF> &rings, FillRule rule, int maxVertices)
{
    std::vector<QPolygonF> kept;
    for (const QPolygonF &ring : rings) {
        const QPolygonF clean = withoutRepeats(ring);
        if (clean.size() >= 3)
            kept.push_back(clean);
    }
    if (kept.size() == 1 && isConvex(kept.front()))
        return fan(kept.front(), maxVertices);
    // A ring the format holds as it stands is filled as the rule says when
    // the format's own odd-even fill is the rule's: for either rule where a
    // ring has at most four vertices (it crosses itself at most once, and no
    // area lies within it twice).
    if (kept.size() == 1 && kept.front().size() <= maxVertices && (rule == FillRule::OddEven || kept.front().size() <= 4))
        return {kept.front()};
    return Trapezoids(kept, rule, maxVertices).pieces();
}

SlideEncoder::SlideEncoder(int highX, int highY)
    : m_screen(0, 0, highX, highY), m_highX(highX), m_highY(highY)
{
}

QByteArray SlideEncoder::slide() const
{
    NewSlideHeader header;
    header.highX = m_highX;
    header.highY = m_highY;
    QByteArray bytes = slideHeaderBytes(header);
    bytes.append(m_records.data(), int(m_records.size()));
    uint16_t end = qToLittleEndian(uint16_t(kEndKind << 8));
    bytes.append(reinterpret_cast<const char *>(&end), 2);
    return bytes;
}

void SlideEncoder::stroke(const QPolygonF &points, bool closed, int colour)
{
    m_wanted = colour;
    const int count = points.size();
    if (count == 1) {
        dot(points.first(), colour);
        return;
    }
    std::vector<QPoint> &run = m_run;
    run.clear();
    const int segments = closed && count > 2 ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF a = points[i], b = points[(i + 1) % count];
        const std::optional<std::pair<QPointF, QPointF>> inside = clipSegment(a, b, m_screen);
        if (!inside) {
            strokeRun(run);
            continue;
        }
        const QPoint from = rounded(inside->first), to = rounded(inside->second);
        // A run goes on only where the line starts where the last one ended
        // and was not cut there.
        if (!run.empty() && (inside->first != a || run.back() != from))
            strokeRun(run);
        if (run.empty())
            run.push_back(from);
        if (to != run.back())
            run.push_back(to);
    }
    strokeRun(run);
}

void SlideEncoder::dot(QPointF point, int colour)
{
    m_wanted = colour;
    if (!m_screen.contains(point))
        return;
    const QPoint p = rounded(point);
    useColour(m_wanted);
    m_simpleRecordBytes += kFullVectorBytes;
    startLine(p, p);
}

void SlideEncoder::strokeRun(std::vector<QPoint> &run)
{
    // A line shorter than a dot is the dot it rounds to.
    if (run.size() == 1) {
        useColour(m_wanted);
        m_simpleRecordBytes += kFullVectorBytes;
        startLine(run.front(), run.front());
    } else if (run.size() > 1) {
        // Begin at the end nearer the last point: the first line then more
        // often fits an offset vector.
        if (distanceSquared(run.back(), m_last) < distanceSquared(run.front(), m_last))
            std::reverse(run.begin(), run.end());
        for (size_t i = 0; i + 1 < run.size(); ++i)
            line(run[i], run[i + 1]);
    }
    run.clear();
}

void SlideEncoder::line(QPoint a, QPoint b)
{
    // A line that repeats the one just written, either way round, adds nothing.
    if (m_previousLine
        && ((m_previousLine->first == a && m_previousLine->second == b)
            || (m_previousLine->first == b && m_previousLine->second == a))
        && m_colour == m_wanted)
        return;
    useColour(m_wanted);
    m_previousLine = std::make_pair(a, b);
    m_simpleRecordBytes += kFullVectorBytes;
    if (m_last == a && fitsByte(b - a)) {
        word((kEndpointVectorKind << 8) | ((b.x() - a.x()) & 0xff));
        byte(b.y() - a.y());
        m_last = b;
        return;
    }
    startLine(a, b);
}

// Written from b back to a, so that the last point is left at b, where a run
// goes on.
void SlideEncoder::startLine(QPoint a, QPoint b)
{
    const QPoint from = b - m_last, to = a - m_last;
    if (fitsByte(from) && fitsByte(to)) {
        word((kOffsetVectorKind << 8) | (from.x() & 0xff));
        byte(from.y());
        byte(to.x());
        byte(to.y());
    } else {
        word(b.x());
        word(b.y());
        word(a.x());
        word(a.y());
    }
    m_last = b;
}

void SlideEncoder::fill(const std::vector<QPolygonF> &rings, FillRule rule, int colour)
{
    m_wanted = colour;
    std::vector<QPolygonF> clipped;
    for (const QPolygonF &ring : rings) {
        const QPolygonF inside = clipRing(ring, m_screen);
        if (inside.size() >= 3)
            clipped.push_back(inside);
    }
    for (const QPolygonF &piece : fillPieces(clipped, rule, kMaxPolygonVertices)) {
        std::vector<QPoint> vertices;
        for (const QPointF &p : piece) {
            const QPoint v = rounded(p);
            if (vertices.empty() || vertices.back() != v)
                vertices.push_back(v);
        }
        while (vertices.size() > 1 && vertices.front() == vertices.back())
            vertices.pop_back();
        polygon(std::move(vertices));
    }
}

void SlideEncoder::polygon(std::vector<QPoint> vertices)
{
    // Smaller than a dot: its outline, which the fill draws too, is the line
    // or the dot it rounds to.
    if (vertices.size() < 3) {
        if (vertices.size() == 2)
            line(vertices[0], vertices[1]);
        else if (vertices.size() == 1)
            dot(vertices[0], m_wanted);
        return;
    }
    useColour(m_wanted);
    const int count = int(vertices.size());
    const auto boundary = [&] {
        word((kSolidFillKind << 8));
        word(count);
        word(-1);
    };
    boundary();
    for (const QPoint &v : vertices) {
        word(kSolidFillKind << 8);
        word(v.x());
        word(v.y());
    }
    boundary();
    m_simpleRecordBytes += (count + 2) * kFillRecordBytes;
    m_previousLine.reset();
}

void SlideEncoder::useColour(int colour)
{
    if (colour == m_colour)
        return;
    word((kColourKind << 8) | (colour & 0xff));
    m_colour = colour;
    m_simpleRecordBytes += kColourBytes;
}

void SlideEncoder::word(int value)
{
    m_records.push_back(static_cast<char>(value & 0xff));
    m_records.push_back(static_cast<char>((value >> 8) & 0xff));
}

void SlideEncoder::byte(int value)
{
    m_records.push_back(static_cast<char>(value & 0xff));
}

} // namespace v2
} // namespace lv
