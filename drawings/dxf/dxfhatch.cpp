// Reading and drawing HATCH entities (see dxfhatch_p.h). The boundary paths
// chosen by the hatch's style are cut into rings in the hatch's own
// coordinates, and the area they close by the odd-even rule is filled, or
// crossed by the lines of its pattern, cut where they cross the rings and
// dashed as the pattern asks; everything then goes onto the world's XY plane.
#include "dxfhatch_p.h"

#include "dxfdrawer_p.h"

#include "drawings/dashes_p.h"
#include "drawings/palettematch_p.h"

#include <algorithm>
#include <cmath>

namespace lv {
inline namespace v2 {

namespace {

// The most pattern lines one hatch is cut into, all its families together.
// Lines a dot apart cross a slide's screen a few thousand times; more come
// only from a hatch far larger than the view shows or a pattern absurdly
// fine for its size, and each line costs a pass over the boundary, so past
// this the area is filled instead, as it would look from afar.
constexpr double kMaxPatternLines = 65536;
// The most places where pattern lines cross the boundary, for the same
// reason: a boundary of many short edges across many lines.
constexpr double kMaxPatternCrossings = 4 * 1024 * 1024;

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Vec vec(DxfPoint p) { return {p.x, p.y}; }
QPointF point(Vec v) { return {v.x, v.y}; }

// Adds the points of an elliptic arc about centre with the given axes from
// parameter start through sweep (radians, counterclockwise when positive),
// less its first point.
void addArc(QPolygonF &ring, Vec centre, Vec major, Vec minor, double start, double sweep, double tolerance)
{
    const double radius = std::max(std::hypot(major.x, major.y), std::hypot(minor.x, minor.y));
    const int segments = arcSegments(radius, sweep, tolerance);
    for (int i = 1; i <= segments; ++i) {
        const double t = start + sweep * i / segments;
        ring << point(centre + major * std::cos(t) + minor * std::sin(t));
    }
}

void addPoint(QPolygonF &ring, QPointF p)
{
    if (ring.isEmpty() || ring.last() != p)
        ring << p;
}

// The counterclockwise sweep in degrees from start to end; a whole turn
// when they are equal or a turn apart.
double sweepOf(double start, double end)
{
    double sweep = std::fmod(end - start, 360.0);
    if (!(sweep > 1e-9))
        sweep += 360;
    return std::isfinite(sweep) ? sweep : 0;
}

void addEdge(QPolygonF &ring, const DxfHatch &hatch, const DxfHatchEdge &edge, double tolerance)
{
    switch (edge.type) {
    case DxfHatchEdge::Type::Line:
        addPoint(ring, point(vec(edge.a)));
        addPoint(ring, point(vec(edge.b)));
        return;
    case DxfHatchEdge::Type::Arc:
    case DxfHatchEdge::Type::Ellipse: {
        const bool circular = edge.type == DxfHatchEdge::Type::Arc;
        const Vec major = circular ? Vec{edge.radius, 0} : vec(edge.b);
        const double ratio = circular ? 1 : edge.radius;
        const Vec minor = Vec{-major.y, major.x} * ratio;
        // The angles are of points on the curve; an ellipse is drawn by its
        // parameter, which runs ahead of the angle along the flat sides.
        const auto parameter = [&](double degrees) {
            const double a = radiansOf(degrees);
            return circular || !(ratio > 0) ? a : std::atan2(std::sin(a) / ratio, std::cos(a));
        };
        const double sweepDegrees = sweepOf(edge.start, edge.end);
        const double start = parameter(edge.start);
        const double sweep =
            sweepDegrees >= 360 - 1e-9 ? 2 * M_PI : sweepBetween(start, parameter(edge.end)).sweep;
        // A clockwise edge gives its angles mirrored, each as 360 less the
        // angle: it runs counterclockwise through them on the mirrored
        // curve, so it is drawn with its minor axis turned round.
        const Vec turn = edge.counterclockwise ? minor : minor * -1;
        const Vec first = vec(edge.a) + major * std::cos(start) + turn * std::sin(start);
        addPoint(ring, point(first));
        addArc(ring, vec(edge.a), major, turn, start, sweep, tolerance);
        return;
    }
    case DxfHatchEdge::Type::Spline:
        if (edge.spline < hatch.splines.size())
            for (const DxfPoint &p : splinePoints(hatch.splines[edge.spline], tolerance))
                addPoint(ring, point(vec(p)));
        return;
    }
}

QPolygonF ringOf(const DxfHatch &hatch, const DxfHatchPath &path, double tolerance)
{
    QPolygonF ring;
    if (path.flags & 2) {
        // A polyline path, its bulges as in LWPOLYLINE: the tangent of a
        // quarter of the arc's sweep, positive counterclockwise. Its ring
        // closes whether or not it says so: it bounds an area.
        const size_t count = path.vertices.size();
        for (size_t i = 0; i < count; ++i) {
            const DxfVertex &from = path.vertices[i];
            const DxfVertex &to = path.vertices[(i + 1) % count];
            addPoint(ring, {from.x, from.y});
            const Vec a{from.x, from.y}, b{to.x, to.y};
            const Vec chord = b - a;
            const double d = std::hypot(chord.x, chord.y);
            if (from.bulge == 0 || !std::isfinite(from.bulge) || d == 0 || (i + 1 == count && !path.closed))
                continue;
            const double sweep = 4 * std::atan(from.bulge);
            const double off = (d / 2) * (1 - from.bulge * from.bulge) / (2 * from.bulge);
            const Vec centre = (a + b) * 0.5 + Vec{-chord.y / d, chord.x / d} * off;
            const Vec radial = a - centre;
            addArc(ring, centre, radial, Vec{-radial.y, radial.x}, 0, sweep, tolerance);
        }
    } else {
        for (const DxfHatchEdge &edge : path.edges)
            addEdge(ring, hatch, edge, tolerance);
    }
    if (ring.size() > 1 && ring.first() == ring.last())
        ring.removeLast();
    return ring;
}

// The paths the hatch's style draws: all of them (normal, where islands
// within islands alternate by the odd-even rule), those of the outermost
// level (outer: the external boundary and the islands flagged outermost), or
// only the external boundary (ignore). A drawing that flags no path as the
// style asks draws them all.
std::vector<const DxfHatchPath *> pathsDrawn(const DxfHatch &hatch)
{
    std::vector<const DxfHatchPath *> chosen;
    const int wanted = hatch.style == 1 ? (1 | 16) : hatch.style == 2 ? 1 : 0;
    for (const DxfHatchPath &path : hatch.paths)
        if (wanted == 0 || (path.flags & wanted))
            chosen.push_back(&path);
    if (chosen.empty())
        for (const DxfHatchPath &path : hatch.paths)
            chosen.push_back(&path);
    return chosen;
}

int colourOf(const DxfHatch &hatch, int entityColour)
{
    // A gradient is drawn in its first colour alone: a slide has no
    // shading, and the first colour is where the gradient starts.
    if (!hatch.gradient)
        return entityColour;
    if (hatch.gradientTrueColour >= 0)
        return nearestPaletteColour(qRgb(hatch.gradientTrueColour >> 16, (hatch.gradientTrueColour >> 8) & 0xff,
                                         hatch.gradientTrueColour & 0xff));
    if (hatch.gradientColour >= 1 && hatch.gradientColour <= 255)
        return hatch.gradientColour;
    return entityColour;
}

// One family of parallel lines across the rings: each line starts where it
// enters the area and ends where it leaves it (the rings' edges crossed by
// the odd-even rule), and is dashed from the line's own origin, where the
// family's base point puts it.
class PatternCutter
{
public:
    PatternCutter(const std::vector<QPolygonF> &rings, const DxfHatchPlacement &placement, const DrawPass &pass)
        : m_rings(rings), m_placement(placement), m_pass(pass)
    {
    }
    // Whether every family's lines stay within the bounds and lie at least
    // a dot apart; if not, the hatch is filled instead.
    bool fits(const DxfHatch &hatch) const;
    void draw(const DxfHatchLine &line, int colour) const;

private:
    struct Family {
        Vec base, along, across, step; // step: from one line's origin to the next's
        double spacing = 0;            // between lines, across them
        double first = 0, last = 0;    // the lines that may cross the rings, by number
    };
    bool familyOf(const DxfHatchLine &line, Family *family) const;
    template<typename Crossing>
    void eachCrossing(const Family &family, Crossing crossing) const;

    const std::vector<QPolygonF> &m_rings;
    const DxfHatchPlacement &m_placement;
    const DrawPass &m_pass;
};

bool PatternCutter::familyOf(const DxfHatchLine &line, Family *family) const
{
    const double angle = line.angle * M_PI / 180;
    family->along = {std::cos(angle), std::sin(angle)};
    family->across = {-family->along.y, family->along.x};
    family->base = vec(line.base);
    family->step = vec(line.offset);
    family->spacing = dot(family->step, family->across);
    if (family->spacing < 0) {
        family->step = family->step * -1;
        family->spacing = -family->spacing;
    }
    if (!(family->spacing > 0) || !std::isfinite(family->spacing) || !std::isfinite(angle))
        return false;
    double low = INFINITY, high = -INFINITY;
    for (const QPolygonF &ring : m_rings)
        for (const QPointF &p : ring) {
            const double at = dot(Vec{p.x(), p.y()} - family->base, family->across);
            low = std::min(low, at);
            high = std::max(high, at);
        }
    family->first = std::ceil(low / family->spacing);
    family->last = std::ceil(high / family->spacing) - 1;
    return std::isfinite(family->first) && std::isfinite(family->last);
}

template<typename Crossing>
void PatternCutter::eachCrossing(const Family &family, Crossing crossing) const
{
    // An edge crosses the lines at or above its lower end and below its
    // upper one, so that where two edges meet on a line the crossing counts
    // once if the boundary goes on across it and twice (or not at all) if
    // it turns back.
    for (const QPolygonF &ring : m_rings)
        for (int i = 0; i < ring.size(); ++i) {
            const Vec a{ring[i].x(), ring[i].y()};
            const QPointF &next = ring[(i + 1) % ring.size()];
            const Vec b{next.x(), next.y()};
            const double na = dot(a - family.base, family.across), nb = dot(b - family.base, family.across);
            if (na == nb)
                continue;
            const double from = std::max(std::ceil(std::min(na, nb) / family.spacing), family.first);
            const double to = std::min(std::ceil(std::max(na, nb) / family.spacing) - 1, family.last);
            crossing(a, b, na, nb, from, to);
        }
}

bool PatternCutter::fits(const DxfHatch &hatch) const
{
    // Lines closer than a dot would draw the area solid, thousands of them
    // for what one fill draws.
    const double dot = 2 * m_placement.tolerance;
    double lines = 0, crossings = 0;
    for (const DxfHatchLine &line : hatch.lines) {
        Family family;
        if (!familyOf(line, &family))
            continue;
        if (family.spacing < dot)
            return false;
        lines += std::max(family.last - family.first + 1, 0.0);
        eachCrossing(family, [&](Vec, Vec, double, double, double from, double to) {
            crossings += std::max(to - from + 1, 0.0);
        });
        if (lines > kMaxPatternLines || crossings > kMaxPatternCrossings)
            return false;
    }
    return true;
}

void PatternCutter::draw(const DxfHatchLine &line, int colour) const
{
    Family family;
    if (!familyOf(line, &family) || family.last < family.first)
        return;
    // Where each line crosses the rings, as the distance along it from its
    // origin.
    std::vector<std::vector<double>> crossings(size_t(family.last - family.first + 1));
    eachCrossing(family, [&](Vec a, Vec b, double na, double nb, double from, double to) {
        for (double k = from; k <= to; ++k) {
            const Vec at = a + (b - a) * ((k * family.spacing - na) / (nb - na));
            const Vec origin = family.base + family.step * k;
            crossings[size_t(k - family.first)].push_back(dot(at - origin, family.along));
        }
    });
    const DashPattern pattern = dashPatternOf(line.dashes);
    double repeat = 0;
    for (const double length : pattern.lengths)
        repeat += length;
    const double dotLength = 2 * m_placement.tolerance;
    for (size_t i = 0; i < crossings.size(); ++i) {
        std::vector<double> &ts = crossings[i];
        std::sort(ts.begin(), ts.end());
        const Vec origin = family.base + family.step * (family.first + double(i));
        for (size_t j = 0; j + 1 < ts.size(); j += 2) {
            if (!(ts[j + 1] > ts[j]))
                continue;
            const QPolygonF span(
                QVector<QPointF>{point(origin + family.along * ts[j]), point(origin + family.along * ts[j + 1])});
            if (pattern.lengths.empty() || !(repeat > 0)) {
                m_pass.sink.stroke(m_placement.toXY.map(span), false, colour);
                continue;
            }
            double offset = std::fmod(pattern.offset + ts[j], repeat);
            if (offset < 0)
                offset += repeat;
            for (const QPolygonF &dash : dashed(span, pattern.lengths, offset, dotLength))
                m_pass.sink.stroke(m_placement.toXY.map(dash), false, colour);
        }
    }
}

} // namespace

void DxfHatchReader::take(const DxfGroup &group)
{
    // The gradient's groups follow the seed points; the colours come in
    // pairs of 63 (a colour number) and 421 (a true colour).
    switch (group.code) {
    case 450: m_hatch.gradient = group.integer != 0; return;
    case 421:
        if (m_hatch.gradientTrueColour < 0)
            m_hatch.gradientTrueColour = qint32(group.integer & 0xffffff);
        return;
    case 63:
        if (m_hatch.gradientColour < 0)
            m_hatch.gradientColour = int(group.integer);
        return;
    }
    switch (m_part) {
    case Part::Head:
        if (group.code == 30)
            m_hatch.elevation = group.real;
        else if (group.code == 70)
            m_hatch.solid = group.integer & 1;
        else if (group.code == 91)
            m_part = Part::Paths;
        return;
    case Part::Paths: {
        if (group.code == 92) {
            DxfHatchPath path;
            path.flags = quint16(group.integer);
            m_hatch.paths.push_back(std::move(path));
            m_bulges = false;
            return;
        }
        if (group.code == 75) {
            m_hatch.style = int(group.integer);
            m_part = Part::Pattern;
            return;
        }
        DxfHatchPath *p = path();
        if (!p)
            return;
        if (!(p->flags & 2)) {
            if (group.code == 72) {
                DxfHatchEdge edge;
                if (group.integer < 1 || group.integer > 4)
                    return;
                edge.type = DxfHatchEdge::Type(group.integer);
                if (edge.type == DxfHatchEdge::Type::Spline) {
                    edge.spline = quint32(m_hatch.splines.size());
                    m_hatch.splines.emplace_back();
                }
                p->edges.push_back(edge);
            } else if (DxfHatchEdge *e = edge()) {
                takeEdgeGroup(*e, group);
            }
            return;
        }
        switch (group.code) {
        case 72: m_bulges = group.integer != 0; break;
        case 73: p->closed = group.integer != 0; break;
        case 10: p->vertices.push_back({group.real, 0, 0, 0, -1, -1}); break;
        case 20:
            if (!p->vertices.empty())
                p->vertices.back().y = group.real;
            break;
        case 42:
            if (!p->vertices.empty() && m_bulges)
                p->vertices.back().bulge = group.real;
            break;
        }
        return;
    }
    case Part::Pattern: takePatternGroup(group); return;
    case Part::Seeds: return;
    }
}

DxfHatchEdge *DxfHatchReader::edge()
{
    DxfHatchPath *p = path();
    return p && !p->edges.empty() ? &p->edges.back() : nullptr;
}

void DxfHatchReader::takeEdgeGroup(DxfHatchEdge &edge, const DxfGroup &group)
{
    if (edge.type == DxfHatchEdge::Type::Spline) {
        DxfSpline &spline = m_hatch.splines[edge.spline];
        switch (group.code) {
        case 94: spline.degree = int(group.integer); break;
        case 40: spline.knots.push_back(group.real); break;
        case 42: spline.weights.push_back(group.real); break;
        case 10: spline.controls.push_back({group.real, 0, 0}); break;
        case 20:
            if (!spline.controls.empty())
                spline.controls.back().y = group.real;
            break;
        case 11: spline.fits.push_back({group.real, 0, 0}); break;
        case 21:
            if (!spline.fits.empty())
                spline.fits.back().y = group.real;
            break;
        }
        return;
    }
    switch (group.code) {
    case 10: edge.a.x = group.real; break;
    case 20: edge.a.y = group.real; break;
    case 11: edge.b.x = group.real; break;
    case 21: edge.b.y = group.real; break;
    case 40: edge.radius = group.real; break;
    case 50: edge.start = group.real; break;
    case 51: edge.end = group.real; break;
    case 73: edge.counterclockwise = group.integer != 0; break;
    }
}

void DxfHatchReader::takePatternGroup(const DxfGroup &group)
{
    if (group.code == 98) {
        m_part = Part::Seeds;
        return;
    }
    if (group.code == 53) {
        DxfHatchLine line;
        line.angle = group.real;
        m_hatch.lines.push_back(std::move(line));
        return;
    }
    if (m_hatch.lines.empty())
        return;
    DxfHatchLine &line = m_hatch.lines.back();
    switch (group.code) {
    case 43: line.base.x = group.real; break;
    case 44: line.base.y = group.real; break;
    case 45: line.offset.x = group.real; break;
    case 46: line.offset.y = group.real; break;
    case 49: line.dashes.push_back(group.real); break;
    }
}

bool drawDxfHatch(const DxfHatch &hatch, const DxfHatchPlacement &placement, const DrawPass &pass)
{
    std::vector<QPolygonF> rings;
    for (const DxfHatchPath *path : pathsDrawn(hatch)) {
        QPolygonF ring = ringOf(hatch, *path, placement.tolerance);
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return false;
    // Whatever is drawn lies within the rings: when they are within reach,
    // so is every pattern line.
    std::vector<QPolygonF> world;
    for (const QPolygonF &ring : rings) {
        world.push_back(placement.toXY.map(ring));
        for (const QPointF &p : world.back())
            if (!(std::abs(p.x()) <= kDxfMaxCoordinate) || !(std::abs(p.y()) <= kDxfMaxCoordinate))
                return false;
    }
    const int colour = colourOf(hatch, placement.colour);
    // A pattern of no lines draws nothing, as in CAD programs.
    const bool patterned = !hatch.solid && !hatch.gradient;
    if (patterned && hatch.lines.empty())
        return true;
    // The extents are those of the boundary, however it is filled.
    if (!patterned || !pass.tally) {
        pass.sink.fill(world, FillRule::OddEven, colour);
        return true;
    }
    const PatternCutter cutter(rings, placement, pass);
    if (!cutter.fits(hatch)) {
        pass.sink.fill(world, FillRule::OddEven, colour);
        return true;
    }
    for (const DxfHatchLine &line : hatch.lines)
        cutter.draw(line, colour);
    return true;
}

} // namespace v2
} // namespace lv
