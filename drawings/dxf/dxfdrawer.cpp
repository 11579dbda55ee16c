// Drawing DXF entities (see dxfdrawer_p.h). Every entity's points go from
// its own coordinates (its object coordinate system, for the planar kinds
// that have one) through the inserts that place it into the world's, and are
// drawn as their projection onto the world's XY plane.
#include "dxfdrawer_p.h"
#include "dxfhatch_p.h"
#include "dxftext_p.h"

#include "drawings/dashes_p.h"
#include "drawings/palettematch_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace lv {
inline namespace v2 {

namespace {

constexpr double kMaxCoordinate = kDxfMaxCoordinate;
// The most lines one curve is cut into.
constexpr int kMaxCurveSegments = 65536;
// The highest degree of spline evaluated (CAD programs write up to 11); a
// higher one is taken as this.
constexpr int kMaxSplineDegree = 11;
// How finely a curve is cut on the walk that learns the extents, where no
// tolerance is given: a share of its own size.
constexpr double kExtentsTolerance = 1e-3;

DxfPoint operator+(DxfPoint a, DxfPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
DxfPoint operator-(DxfPoint a, DxfPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DxfPoint operator*(DxfPoint a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot3(DxfPoint a, DxfPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(DxfPoint a) { return std::sqrt(dot3(a, a)); }
DxfPoint cross(DxfPoint a, DxfPoint b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
DxfPoint unit(DxfPoint a)
{
    const double l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

// An affine map of 3D points: x' = m[0][0..2] . x + m[0][3], and so on.
struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    DxfPoint map(DxfPoint p) const
    {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    // This map after other.
    Affine operator*(const Affine &other) const
    {
        Affine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                double sum = j == 3 ? m[i][3] : 0;
                for (int k = 0; k < 3; ++k)
                    sum += m[i][k] * other.m[k][j];
                r.m[i][j] = sum;
            }
        return r;
    }
    // How much it stretches lengths at most, near enough to size tolerances
    // and dashes: the longest of its axes' images.
    double stretch() const
    {
        double most = 0;
        for (int j = 0; j < 3; ++j)
            most = std::max(most, std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]));
        return most;
    }
    static Affine translation(DxfPoint t)
    {
        Affine a;
        a.m[0][3] = t.x, a.m[1][3] = t.y, a.m[2][3] = t.z;
        return a;
    }
    static Affine scaling(DxfPoint s)
    {
        Affine a;
        a.m[0][0] = s.x, a.m[1][1] = s.y, a.m[2][2] = s.z;
        return a;
    }
    static Affine rotation(double degrees)
    {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        Affine a;
        a.m[0][0] = c, a.m[0][1] = -s, a.m[1][0] = s, a.m[1][1] = c;
        return a;
    }
    static Affine axes(DxfPoint x, DxfPoint y, DxfPoint z)
    {
        Affine a;
        for (int i = 0; i < 3; ++i) {
            a.m[0][i] = i == 0 ? x.x : i == 1 ? y.x : z.x;
            a.m[1][i] = i == 0 ? x.y : i == 1 ? y.y : z.y;
            a.m[2][i] = i == 0 ? x.z : i == 1 ? y.z : z.z;
        }
        return a;
    }
};

// The arbitrary axis algorithm: the object coordinate system of a planar
// entity whose extrusion is normal, as every CAD program derives it.
Affine objectToWorld(DxfPoint normal)
{
    const DxfPoint z = unit(normal);
    constexpr double kNearPole = 1.0 / 64;
    const DxfPoint x = std::abs(z.x) < kNearPole && std::abs(z.y) < kNearPole ? unit(cross({0, 1, 0}, z))
                                                                                : unit(cross({0, 0, 1}, z));
    return Affine::axes(x, cross(z, x), z);
}

} // namespace

int arcSegments(double radius, double sweep, double tolerance)
{
    if (!(radius > 0) || !std::isfinite(radius))
        return 1;
    if (!(tolerance > 0))
        tolerance = radius * kExtentsTolerance;
    const double step = 2 * std::acos(std::max(-1.0, 1 - std::min(tolerance / radius, 1.0)));
    const double segments = std::ceil(std::abs(sweep) / std::max(step, 1e-9));
    return int(std::clamp(segments, 1.0, double(kMaxCurveSegments)));
}

Sweep sweepBetween(double start, double end)
{
    const auto turn = [](double angle) {
        const double a = std::fmod(angle, 2 * M_PI);
        return a < 0 ? a + 2 * M_PI : a;
    };
    Sweep sweep;
    sweep.start = turn(start);
    sweep.sweep = turn(end) - sweep.start;
    if (sweep.sweep <= 0)
        sweep.sweep += 2 * M_PI;
    return sweep;
}

double radiansOf(double degrees)
{
    return std::fmod(degrees, 360.0) * M_PI / 180;
}

DashPattern dashPatternOf(const std::vector<double> &elements)
{
    // DXF gives dashes as positive lengths, gaps as negative ones and dots
    // as 0; runs of the same kind are one length, and a pattern that starts
    // with a gap is started that far into its turned-round self.
    std::vector<std::pair<bool, double>> runs; // (drawn, length)
    for (const double element : elements) {
        const bool drawn = element >= 0;
        if (!runs.empty() && runs.back().first == drawn)
            runs.back().second += std::abs(element);
        else
            runs.push_back({drawn, std::abs(element)});
    }
    DashPattern pattern;
    if (runs.size() < 2)
        return pattern; // all dash or all gap: a continuous line
    double leading = 0;
    if (!runs.front().first) {
        leading = runs.front().second;
        runs.push_back(runs.front());
        runs.erase(runs.begin());
        if (runs.size() > 1 && runs[runs.size() - 2].first == runs.back().first) {
            runs[runs.size() - 2].second += runs.back().second;
            runs.pop_back();
        }
    }
    double repeat = 0;
    for (const auto &run : runs) {
        pattern.lengths.push_back(run.second);
        repeat += run.second;
    }
    pattern.offset = leading > 0 ? repeat - leading : 0;
    return pattern;
}

namespace {

// What the inserts around an entity hand down to it.
struct Context {
    Affine toWorld;
    double stretch = 1; // toWorld's, worked out once for all it places
    int byBlockColour = 7;
    qint32 byBlockLinetype = kDxfContinuous;
    qint64 layerZeroStandsFor = -1; // the inserting entity's layer, for entities on layer 0
    int depth = 0;
};

struct Style {
    int colour = 7;
    const DashPattern *dashes = nullptr;
    double dashScale = 1;
};

// The parameters t in [start, end] at which C + U cos t + V sin t, seen
// through toWorld, reaches furthest along the world's X or Y, with start and
// end: the points there bound the whole curve, exactly.
std::vector<double> extremeParameters(DxfPoint u, DxfPoint v, const Affine &toWorld, double start, double end)
{
    const DxfPoint origin = toWorld.map({});
    const DxfPoint wu = toWorld.map(u) - origin, wv = toWorld.map(v) - origin;
    std::vector<double> parameters{start, end};
    // Along X, d/dt (Ux cos t + Vx sin t) = 0 where tan t = Vx / Ux; the
    // opposite extreme is half a turn on.
    for (const double turn : {std::atan2(wv.x, wu.x), std::atan2(wv.y, wu.y)})
        for (double t = turn + std::ceil((start - turn) / M_PI) * M_PI; t <= end; t += M_PI)
            parameters.push_back(t);
    return parameters;
}

class DxfPainter
{
public:
    DxfPainter(const DxfDrawing &drawing, const DxfDrawSettings &settings, const DrawPass &pass);
    void drawList(const DxfEntityList &entities, const Context &context);
    // Hands what was counted to the pass's tally, each under its kind's name.
    void tallyCounts() const;

private:
    void drawEntity(const DxfEntity &entity, const Context &context);
    void drawGeometry(const DxfEntity &entity, const Context &context, const Style &style);
    void drawBlock(const DxfEntity &entity, const Context &context, const Style &style, quint32 layer);
    void drawArc(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawEllipse(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    // The parameters at which a curve C + U cos t + V sin t from start to
    // end is drawn: cut into lines within tolerance of a circle of radius
    // for the slide, and only where it reaches furthest while the extents
    // are learned.
    std::vector<double> extremesOrSegments(DxfPoint u, DxfPoint v, const Affine &toWorld, double start, double end,
                                           double radius) const;
    // Strokes the points at(t) at each of parameters.
    template<typename At>
    void drawCurve(At at, const std::vector<double> &parameters, const Affine &toWorld, bool whole,
                   const Style &style);
    void drawPolyline(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawPlanarPolyline(const DxfPolyline &polyline, const Affine &toWorld, const Style &style);
    void drawMesh(const DxfPolyline &polyline, const Affine &toWorld, const Style &style);
    void drawQuad(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawSpline(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawInfiniteLine(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawText(const DxfEntity &entity, const Affine &toWorld, const Style &style);
    void drawHatch(const DxfEntity &entity, const Affine &toWorld, const Style &style);

    // Output, through toWorld and onto the XY plane; what falls outside the
    // coordinates a drawing may have is left out, and the entity then counts
    // as not drawn.
    bool project(const std::vector<DxfPoint> &points, const Affine &toWorld, QPolygonF *out);
    void stroke(const std::vector<DxfPoint> &points, const Affine &toWorld, bool closed, const Style &style);
    void fill(const std::vector<DxfPoint> &ring, const Affine &toWorld, const Style &style);
    void dot(DxfPoint point, const Affine &toWorld, const Style &style);
    // The tolerance in the entity's own units.
    double localTolerance(const Affine &toWorld) const;

    bool layerShown(quint32 layer) const;
    int layerColour(quint32 layer) const;
    int colourOf(const DxfEntity &entity, const Context &context, quint32 layer) const;
    qint32 linetypeOf(const DxfEntity &entity, const Context &context, quint32 layer) const;
    Affine objectSystem(const DxfEntity &entity) const;
    DxfPoint normalOf(const DxfEntity &entity) const;
    // Counts the entity, under the name of its kind, as drawn or not.
    void count(const DxfEntity &entity, bool drawn);

    const DxfDrawing &m_drawing;
    const DxfDrawSettings &m_settings;
    const DrawPass &m_pass;
    std::vector<DashPattern> m_dashes;
    bool m_leftOut = false;
    struct Count {
        const DxfEntity *example = nullptr; // one of those counted, for its kind's name
        qint64 drawn = 0, notDrawn = 0;
    };
    static constexpr size_t kLwPolylineSlot = size_t(DxfKind::Other);
    static constexpr size_t kFirstOtherSlot = kLwPolylineSlot + 1;
    size_t countSlot(const DxfEntity &entity) const;
    std::vector<Count> m_counts;
    // Kept from one entity to the next, for their room.
    std::vector<DxfPoint> m_points;
    QPolygonF m_projected;
};

QString kindName(const DxfDrawing &drawing, const DxfEntity &entity)
{
    switch (entity.kind) {
    case DxfKind::Line: return QStringLiteral("LINE");
    case DxfKind::Ray: return QStringLiteral("RAY");
    case DxfKind::Xline: return QStringLiteral("XLINE");
    case DxfKind::Point: return QStringLiteral("POINT");
    case DxfKind::Circle: return QStringLiteral("CIRCLE");
    case DxfKind::Arc: return QStringLiteral("ARC");
    case DxfKind::Ellipse: return QStringLiteral("ELLIPSE");
    case DxfKind::Polyline:
        return drawing.polylines[entity.data].lightweight ? QStringLiteral("LWPOLYLINE") : QStringLiteral("POLYLINE");
    case DxfKind::Solid: return QStringLiteral("SOLID");
    case DxfKind::Trace: return QStringLiteral("TRACE");
    case DxfKind::Face: return QStringLiteral("3DFACE");
    case DxfKind::Insert: return QStringLiteral("INSERT");
    case DxfKind::Dimension: return QStringLiteral("DIMENSION");
    case DxfKind::Spline: return QStringLiteral("SPLINE");
    case DxfKind::Leader: return QStringLiteral("LEADER");
    case DxfKind::Text: return QStringLiteral("TEXT");
    case DxfKind::MText: return QStringLiteral("MTEXT");
    case DxfKind::Attrib: return QStringLiteral("ATTRIB");
    case DxfKind::Attdef: return QStringLiteral("ATTDEF");
    case DxfKind::Image: return QStringLiteral("IMAGE");
    case DxfKind::Wipeout: return QStringLiteral("WIPEOUT");
    case DxfKind::Ole2Frame: return QStringLiteral("OLE2FRAME");
    case DxfKind::Hatch: return QStringLiteral("HATCH");
    case DxfKind::Proxy: return QStringLiteral("proxy");
    case DxfKind::Other:
        return drawing.otherNames[entity.data].isEmpty() ? QStringLiteral("unnamed")
                                                         : QString::fromLatin1(drawing.otherNames[entity.data]);
    }
    return QString();
}

DxfPainter::DxfPainter(const DxfDrawing &drawing, const DxfDrawSettings &settings, const DrawPass &pass)
    : m_drawing(drawing), m_settings(settings), m_pass(pass)
{
    m_dashes.reserve(drawing.linetypes.size());
    for (const DxfLinetype &linetype : drawing.linetypes)
        m_dashes.push_back(dashPatternOf(linetype.elements));
}

// Where an entity is counted: its kind, LWPOLYLINE apart from POLYLINE, and
// each kind not drawn by its own name. Counted by number and named once at
// the end, not looked up by name for every entity.
size_t DxfPainter::countSlot(const DxfEntity &entity) const
{
    if (entity.kind == DxfKind::Other)
        return kFirstOtherSlot + entity.data;
    if (entity.kind == DxfKind::Polyline && m_drawing.polylines[entity.data].lightweight)
        return kLwPolylineSlot;
    return size_t(entity.kind);
}

void DxfPainter::count(const DxfEntity &entity, bool drawn)
{
    if (!m_pass.tally)
        return;
    const size_t slot = countSlot(entity);
    if (slot >= m_counts.size())
        m_counts.resize(slot + 1);
    Count &counted = m_counts[slot];
    counted.example = &entity;
    ++(drawn ? counted.drawn : counted.notDrawn);
}

void DxfPainter::tallyCounts() const
{
    if (!m_pass.tally)
        return;
    for (const Count &counted : m_counts) {
        if (!counted.example)
            continue;
        const QString kind = kindName(m_drawing, *counted.example);
        if (counted.drawn)
            m_pass.tally->drawn(kind, counted.drawn);
        if (counted.notDrawn)
            m_pass.tally->notDrawn(kind, counted.notDrawn);
    }
}

bool DxfPainter::layerShown(quint32 layer) const
{
    const DxfLayer &l = m_drawing.layers[layer];
    return l.colour >= 0 && !l.frozen && m_settings.layerWanted[layer];
}

int DxfPainter::layerColour(quint32 layer) const
{
    const DxfLayer &l = m_drawing.layers[layer];
    if (l.trueColour >= 0)
        return nearestPaletteColour(qRgb(l.trueColour >> 16, (l.trueColour >> 8) & 0xff, l.trueColour & 0xff));
    const int colour = std::abs(l.colour);
    return colour >= 1 && colour <= 255 ? colour : 7;
}

int DxfPainter::colourOf(const DxfEntity &entity, const Context &context, quint32 layer) const
{
    if (entity.trueColour >= 0)
        return nearestPaletteColour(
            qRgb(entity.trueColour >> 16, (entity.trueColour >> 8) & 0xff, entity.trueColour & 0xff));
    const int colour = std::abs(entity.colour);
    if (colour == kDxfByLayer)
        return layerColour(layer);
    if (colour == kDxfByBlock)
        return context.byBlockColour;
    return colour;
}

qint32 DxfPainter::linetypeOf(const DxfEntity &entity, const Context &context, quint32 layer) const
{
    if (entity.linetype == kDxfLinetypeByLayer)
        return m_drawing.layers[layer].linetype;
    if (entity.linetype == kDxfLinetypeByBlock)
        return context.byBlockLinetype;
    return entity.linetype;
}

DxfPoint DxfPainter::normalOf(const DxfEntity &entity) const
{
    if (entity.extrusion < 0)
        return {0, 0, 1};
    const DxfPoint n = m_drawing.extrusions[size_t(entity.extrusion)];
    return length(n) > 0 ? unit(n) : DxfPoint{0, 0, 1};
}

Affine DxfPainter::objectSystem(const DxfEntity &entity) const
{
    return entity.extrusion < 0 ? Affine() : objectToWorld(normalOf(entity));
}

double DxfPainter::localTolerance(const Affine &toWorld) const
{
    const double stretch = toWorld.stretch();
    return m_pass.tolerance > 0 && stretch > 0 ? m_pass.tolerance / stretch : 0;
}

bool DxfPainter::project(const std::vector<DxfPoint> &points, const Affine &toWorld, QPolygonF *out)
{
    out->resize(int(points.size()));
    QPointF *o = out->data();
    for (const DxfPoint &p : points) {
        const DxfPoint w = toWorld.map(p);
        if (!(std::abs(w.x) <= kMaxCoordinate) || !(std::abs(w.y) <= kMaxCoordinate)) {
            m_leftOut = true;
            out->clear();
            return false;
        }
        *o++ = QPointF(w.x, w.y);
    }
    return !out->isEmpty();
}

void DxfPainter::stroke(const std::vector<DxfPoint> &points, const Affine &toWorld, bool closed, const Style &style)
{
    QPolygonF &line = m_projected;
    if (!project(points, toWorld, &line))
        return;
    // Dashes are cut only for the slide: the extents are those of the
    // whole line.
    if (!style.dashes || style.dashes->lengths.empty() || !m_pass.tally) {
        m_pass.sink.stroke(line, closed, style.colour);
        return;
    }
    if (closed)
        line << line.first();
    std::vector<double> lengths = style.dashes->lengths;
    for (double &l : lengths)
        l *= style.dashScale;
    for (const QPolygonF &dash : dashed(line, lengths, style.dashes->offset * style.dashScale, 2 * m_pass.tolerance))
        m_pass.sink.stroke(dash, false, style.colour);
}

void DxfPainter::fill(const std::vector<DxfPoint> &ring, const Affine &toWorld, const Style &style)
{
    QPolygonF polygon;
    if (project(ring, toWorld, &polygon))
        m_pass.sink.fill({polygon}, FillRule::NonZero, style.colour);
}

void DxfPainter::dot(DxfPoint point, const Affine &toWorld, const Style &style)
{
    const DxfPoint w = toWorld.map(point);
    if (!(std::abs(w.x) <= kMaxCoordinate) || !(std::abs(w.y) <= kMaxCoordinate)) {
        m_leftOut = true;
        return;
    }
    m_pass.sink.dot(QPointF(w.x, w.y), style.colour);
}

void DxfPainter::drawList(const DxfEntityList &entities, const Context &context)
{
    for (const DxfEntity &entity : entities)
        drawEntity(entity, context);
}

void DxfPainter::drawEntity(const DxfEntity &entity, const Context &context)
{
    // An entity on layer 0 inside a block takes the layer of the entity
    // that inserts it, for its state as for its colour and linetype.
    const quint32 layer =
        entity.layer == 0 && context.layerZeroStandsFor >= 0 ? quint32(context.layerZeroStandsFor) : entity.layer;
    // Attribute definitions show in the drawing that defines them, never in
    // the inserts of its blocks, which carry attributes of their own.
    if (entity.invisible || (entity.kind == DxfKind::Attdef && context.depth > 0))
        return;
    // A frozen layer hides everything a block on it places; an insert on a
    // layer that is only off still shows its entities on other layers.
    if (placesBlock(entity) && m_drawing.layers[layer].frozen)
        return;
    Style style;
    style.colour = colourOf(entity, context, layer);
    const qint32 linetype = linetypeOf(entity, context, layer);
    if (linetype >= 0)
        style.dashes = &m_dashes[size_t(linetype)];
    style.dashScale = m_drawing.linetypeScale * entity.linetypeScale * context.stretch;
    if (placesBlock(entity)) {
        drawBlock(entity, context, style, layer);
        return;
    }
    if (!layerShown(layer))
        return;
    m_leftOut = false;
    drawGeometry(entity, context, style);
    switch (entity.kind) {
    case DxfKind::Image:
    case DxfKind::Ole2Frame:
    case DxfKind::Proxy:
    case DxfKind::Other: count(entity, false); break;
    default: count(entity, !m_leftOut);
    }
}

void DxfPainter::drawBlock(const DxfEntity &entity, const Context &context, const Style &style, quint32 layer)
{
    const DxfInsert &insert = m_drawing.inserts[entity.data];
    const DxfBlock &block = m_drawing.blocks[insert.block];
    // The depth is bounded when the drawing is read; this only keeps a walk
    // from going deeper than that if it ever were not.
    if (context.depth >= 1024)
        return;
    if (!block.defined) {
        if (layerShown(layer))
            count(entity, false);
        return;
    }
    if (layerShown(layer))
        count(entity, true);
    Context inner;
    inner.byBlockColour = style.colour;
    inner.byBlockLinetype = linetypeOf(entity, context, layer);
    inner.layerZeroStandsFor = layer;
    inner.depth = context.depth + 1;
    const Affine placed = context.toWorld * objectSystem(entity) * Affine::translation(insert.at)
                          * Affine::rotation(insert.rotation);
    const Affine fromBlock = Affine::scaling(insert.scale) * Affine::translation(DxfPoint{} - block.base);
    for (int row = 0; row < insert.rows; ++row)
        for (int column = 0; column < insert.columns; ++column) {
            const DxfPoint offset{column * insert.columnSpacing, row * insert.rowSpacing, 0};
            inner.toWorld = placed * Affine::translation(offset) * fromBlock;
            inner.stretch = inner.toWorld.stretch();
            drawList(block.entities, inner);
        }
}

void DxfPainter::drawGeometry(const DxfEntity &entity, const Context &context, const Style &style)
{
    const Affine &world = context.toWorld;
    switch (entity.kind) {
    case DxfKind::Line: {
        const DxfLine &line = m_drawing.lines[entity.data];
        m_points.assign({line.a, line.b});
        stroke(m_points, world, false, style);
        return;
    }
    case DxfKind::Ray:
    case DxfKind::Xline: drawInfiniteLine(entity, world, style); return;
    case DxfKind::Point: dot(m_drawing.points[entity.data], world, style); return;
    case DxfKind::Circle:
    case DxfKind::Arc: drawArc(entity, world * objectSystem(entity), style); return;
    case DxfKind::Ellipse: drawEllipse(entity, world, style); return;
    case DxfKind::Polyline: drawPolyline(entity, world, style); return;
    case DxfKind::Solid:
    case DxfKind::Trace: drawQuad(entity, world * objectSystem(entity), style); return;
    case DxfKind::Face: drawQuad(entity, world, style); return;
    case DxfKind::Spline: drawSpline(entity, world, style); return;
    case DxfKind::Hatch: drawHatch(entity, world, style); return;
    case DxfKind::Leader:
    case DxfKind::Image:
    case DxfKind::Wipeout:
    case DxfKind::Ole2Frame: {
        const DxfOutline &outline = m_drawing.outlines[entity.data];
        if (outline.points.size() >= 2)
            stroke(outline.points, world, outline.closed, style);
        else
            m_leftOut = true;
        return;
    }
    case DxfKind::Text:
    case DxfKind::MText:
    case DxfKind::Attrib:
    case DxfKind::Attdef: drawText(entity, world, style); return;
    case DxfKind::Insert:
    case DxfKind::Dimension:
    case DxfKind::Proxy:
    case DxfKind::Other: return;
    }
}

void DxfPainter::drawInfiniteLine(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    const DxfLine &line = m_drawing.lines[entity.data];
    const DxfPoint base = toWorld.map(line.a);
    const DxfPoint direction = unit(toWorld.map(line.a + line.b) - base);
    // On the walk that learns the extents only the base point counts: the
    // line itself has none. On the slide it reaches past the view on either
    // side: from its base as far as the view's centre, and the view's
    // diagonal beyond that.
    if (!m_pass.tally || length(direction) == 0) {
        dot(base, Affine(), style);
        return;
    }
    const QRectF &view = m_pass.view;
    const double reach = std::hypot(view.center().x() - base.x, view.center().y() - base.y)
                         + std::hypot(view.width(), view.height());
    const DxfPoint start = entity.kind == DxfKind::Ray ? base : base - direction * reach;
    stroke({start, base + direction * reach}, Affine(), false, style);
}

void DxfPainter::drawText(const DxfEntity &entity, const Affine &world, const Style &style)
{
    // Laid out in its own frame by dxftext.cpp; a character in a colour of
    // its own (MTEXT's \C) keeps it.
    const DxfTextLayout layout = layDxfText(m_drawing, entity);
    const Affine toWorld = layout.frame.world ? world : world * objectSystem(entity);
    const DxfTextFrame &f = layout.frame;
    std::vector<DxfPoint> points;
    for (const StrokePath &path : layout.paths) {
        points.clear();
        for (const QPointF &p : path.points)
            points.push_back(f.origin + f.xAxis * p.x() + f.yAxis * p.y());
        Style own = style;
        own.dashes = nullptr; // CAD programs draw text in solid lines whatever the linetype
        if (path.colour >= 0)
            own.colour = path.colour;
        stroke(points, toWorld, path.closed, own);
    }
}

void DxfPainter::drawHatch(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    // Its boundary and pattern lie in its object coordinate system at its
    // elevation, a plane that goes onto the world's XY plane as a 2D map.
    const DxfHatch &hatch = m_drawing.hatches[entity.data];
    const Affine m =
        toWorld * objectSystem(entity) * Affine::translation(DxfPoint{0, 0, hatch.elevation});
    DxfHatchPlacement placement;
    placement.toXY = QTransform(m.m[0][0], m.m[1][0], m.m[0][1], m.m[1][1], m.m[0][3], m.m[1][3]);
    placement.tolerance = localTolerance(m);
    placement.colour = style.colour;
    if (!drawDxfHatch(hatch, placement, m_pass))
        m_leftOut = true;
}

void DxfPainter::drawArc(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    const DxfArc &arc = m_drawing.arcs[entity.data];
    const bool whole = entity.kind == DxfKind::Circle;
    const Sweep sweep = whole ? Sweep() : sweepBetween(radiansOf(arc.start), radiansOf(arc.end));
    const double start = sweep.start, end = sweep.start + sweep.sweep;
    const DxfPoint u{arc.radius, 0, 0}, v{0, arc.radius, 0};
    const auto at = [&](double t) { return DxfPoint{arc.centre.x, arc.centre.y, arc.centre.z} + u * std::cos(t) + v * std::sin(t); };
    drawCurve(at, extremesOrSegments(u, v, toWorld, start, end, arc.radius),
              toWorld, whole, style);
}

void DxfPainter::drawEllipse(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    // Its points are the world's; its extrusion only says which way its
    // minor axis turns from the major one.
    const DxfEllipse &e = m_drawing.ellipses[entity.data];
    const DxfPoint minor = cross(normalOf(entity), e.major) * e.ratio;
    const Sweep sweep = sweepBetween(e.start, e.end);
    const double start = sweep.start, end = sweep.start + sweep.sweep;
    const bool whole = sweep.sweep >= 2 * M_PI - 1e-9;
    const auto at = [&](double t) { return e.centre + e.major * std::cos(t) + minor * std::sin(t); };
    drawCurve(at, extremesOrSegments(e.major, minor, toWorld, start, end, length(e.major)),
              toWorld, whole, style);
}

std::vector<double> DxfPainter::extremesOrSegments(DxfPoint u, DxfPoint v, const Affine &toWorld, double start,
                                                   double end, double radius) const
{
    // The walk that learns the extents needs only the points that bound
    // the curve; the slide needs it cut into lines.
    if (!m_pass.tally)
        return extremeParameters(u, v, toWorld, start, end);
    const int segments = arcSegments(radius, end - start, localTolerance(toWorld));
    std::vector<double> parameters;
    parameters.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i)
        parameters.push_back(start + (end - start) * i / segments);
    return parameters;
}

template<typename At>
void DxfPainter::drawCurve(At at, const std::vector<double> &parameters, const Affine &toWorld, bool whole,
                           const Style &style)
{
    m_points.clear();
    for (const double t : parameters)
        m_points.push_back(at(t));
    // A whole curve is closed: its last point, at one turn, is its first.
    if (whole && m_pass.tally && m_points.size() > 1)
        m_points.pop_back();
    stroke(m_points, toWorld, whole && m_pass.tally, style);
}

void DxfPainter::drawQuad(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    const DxfQuad &quad = m_drawing.quads[entity.data];
    const DxfPoint *c = quad.corner;
    if (entity.kind != DxfKind::Face) {
        // SOLID and TRACE give their corners in the order 1, 2, then 4, 3
        // around the shape.
        fill({c[0], c[1], c[3], c[2]}, toWorld, style);
        return;
    }
    if ((quad.invisibleEdges & 15) == 0) {
        stroke({c[0], c[1], c[2], c[3]}, toWorld, true, style);
        return;
    }
    for (int edge = 0; edge < 4; ++edge)
        if (!(quad.invisibleEdges & (1 << edge)))
            stroke({c[edge], c[(edge + 1) % 4]}, toWorld, false, style);
}

void DxfPainter::drawPolyline(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    const DxfPolyline &polyline = m_drawing.polylines[entity.data];
    if (polyline.vertexCount == 0) {
        m_leftOut = true;
        return;
    }
    if (polyline.flags & (16 | 64)) {
        drawMesh(polyline, toWorld, style);
        return;
    }
    if (polyline.worldCoordinates) {
        std::vector<DxfPoint> points;
        for (quint32 i = 0; i < polyline.vertexCount; ++i) {
            const DxfVertex &v = m_drawing.vertices[polyline.firstVertex + i];
            points.push_back({v.x, v.y, v.z});
        }
        stroke(points, toWorld, polyline.flags & 1, style);
        return;
    }
    drawPlanarPolyline(polyline, toWorld * objectSystem(entity), style);
}

void DxfPainter::drawPlanarPolyline(const DxfPolyline &polyline, const Affine &toWorld, const Style &style)
{
    const DxfVertex *vertices = &m_drawing.vertices[polyline.firstVertex];
    const quint32 count = polyline.vertexCount;
    const bool closed = polyline.flags & 1;
    const quint32 segments = closed ? count : count - 1;
    const double tolerance = localTolerance(toWorld);
    // Widths narrower than a dot draw as the line itself.
    const double thinnest = m_pass.tally ? 2 * tolerance : 0;
    // Each segment as points along it, each with the unit normal the
    // segment's width is measured along there.
    struct Along {
        DxfPoint at, normal;
        double t;
    };
    const auto segmentPoints = [&](quint32 i) {
        const DxfVertex &a = vertices[i];
        const DxfVertex &b = vertices[(i + 1) % count];
        const DxfPoint from{a.x, a.y, polyline.elevation}, to{b.x, b.y, polyline.elevation};
        const DxfPoint chord = to - from;
        const double d = length(chord);
        std::vector<Along> points;
        if (a.bulge == 0 || d == 0 || !std::isfinite(a.bulge)) {
            const DxfPoint normal = d > 0 ? DxfPoint{-chord.y / d, chord.x / d, 0} : DxfPoint{0, 1, 0};
            points.push_back({from, normal, 0});
            points.push_back({to, normal, 1});
            return points;
        }
        // The bulge is the tangent of a quarter of the arc's angle, positive
        // counterclockwise; the centre lies off the chord's middle.
        const double sweep = 4 * std::atan(a.bulge);
        const double radius = d / (2 * std::abs(std::sin(sweep / 2)));
        const double off = (d / 2) * (1 - a.bulge * a.bulge) / (2 * a.bulge);
        const DxfPoint centre = (from + to) * 0.5 + DxfPoint{-chord.y / d, chord.x / d, 0} * off;
        const double start = std::atan2(from.y - centre.y, from.x - centre.x);
        const int n = arcSegments(radius, sweep, tolerance);
        for (int k = 0; k <= n; ++k) {
            const double angle = start + sweep * k / n;
            const DxfPoint radial{std::cos(angle), std::sin(angle), 0};
            points.push_back({k == n ? to : centre + radial * radius, radial, double(k) / n});
        }
        return points;
    };
    const auto widthsOf = [&](quint32 i) {
        const DxfVertex &v = vertices[i];
        return std::make_pair(v.startWidth >= 0 ? double(v.startWidth) : polyline.startWidth,
                              v.endWidth >= 0 ? double(v.endWidth) : polyline.endWidth);
    };

    bool wide = false;
    for (quint32 i = 0; i < segments && !wide; ++i) {
        const auto [startWidth, endWidth] = widthsOf(i);
        wide = std::max(startWidth, endWidth) > thinnest;
    }
    // A linetype starts afresh at each vertex unless the polyline asks for
    // one pattern along its whole length (128).
    const bool perSegment = style.dashes && !style.dashes->lengths.empty() && !(polyline.flags & 128);
    if (!wide && !perSegment) {
        std::vector<DxfPoint> path;
        for (quint32 i = 0; i < segments; ++i)
            for (const Along &p : segmentPoints(i))
                if (path.empty() || p.t > 0)
                    path.push_back(p.at);
        if (segments == 0)
            path.push_back({vertices[0].x, vertices[0].y, polyline.elevation});
        stroke(path, toWorld, closed && segments > 1, style);
        return;
    }
    for (quint32 i = 0; i < segments; ++i) {
        const std::vector<Along> points = segmentPoints(i);
        const auto [startWidth, endWidth] = widthsOf(i);
        if (std::max(startWidth, endWidth) <= thinnest) {
            std::vector<DxfPoint> line;
            for (const Along &p : points)
                line.push_back(p.at);
            stroke(line, toWorld, false, style);
            continue;
        }
        // A wide segment is the band between its two sides, its width
        // changing evenly from start to end.
        std::vector<DxfPoint> ring;
        for (const Along &p : points)
            ring.push_back(p.at + p.normal * ((startWidth + (endWidth - startWidth) * p.t) / 2));
        for (auto p = points.rbegin(); p != points.rend(); ++p)
            ring.push_back(p->at - p->normal * ((startWidth + (endWidth - startWidth) * p->t) / 2));
        fill(ring, toWorld, style);
    }
}

void DxfPainter::drawMesh(const DxfPolyline &polyline, const Affine &toWorld, const Style &style)
{
    const DxfVertex *vertices = &m_drawing.vertices[polyline.firstVertex];
    const qint64 count = polyline.vertexCount;
    const auto at = [&](qint64 i) { return DxfPoint{vertices[i].x, vertices[i].y, vertices[i].z}; };
    if (polyline.flags & 64) {
        // A polyface mesh: each face's edges, less those marked invisible by
        // a negative index at their start.
        for (quint32 f = 0; f < polyline.faceCount; ++f) {
            const DxfFace &face = m_drawing.faces[polyline.firstFace + f];
            int corners = 0;
            while (corners < 4 && face.vertex[corners] != 0)
                ++corners;
            for (int k = 0; k < corners; ++k) {
                const qint64 from = std::abs(qint64(face.vertex[k])) - 1;
                const qint64 to = std::abs(qint64(face.vertex[(k + 1) % corners])) - 1;
                if (face.vertex[k] > 0 && from < count && to < count && corners > 1)
                    stroke({at(from), at(to)}, toWorld, false, style);
            }
        }
        return;
    }
    // A polygon mesh of M rows of N vertices, closed in M (1) or in N (32).
    const qint64 m = polyline.meshM, n = polyline.meshN;
    if (m * n > count || m < 1 || n < 1) {
        m_leftOut = true;
        return;
    }
    for (qint64 row = 0; row < m; ++row) {
        std::vector<DxfPoint> line;
        for (qint64 column = 0; column < n; ++column)
            line.push_back(at(row * n + column));
        stroke(line, toWorld, polyline.flags & 32, style);
    }
    for (qint64 column = 0; column < n; ++column) {
        std::vector<DxfPoint> line;
        for (qint64 row = 0; row < m; ++row)
            line.push_back(at(row * n + column));
        stroke(line, toWorld, polyline.flags & 1, style);
    }
}

// A curve as points along it within tolerance, from its parameter at the
// first of breaks to the last.
std::vector<DxfPoint> curvePoints(const std::function<DxfPoint(double)> &curve, const std::vector<double> &breaks,
                                  double tolerance)
{
    // Each piece between breaks is halved until its middle lies within
    // tolerance of the chord (and at least twice, so that an S within one
    // piece is not taken for a line), within the bound on segments.
    std::vector<DxfPoint> points{curve(breaks.front())};
    int budget = kMaxCurveSegments;
    constexpr int kMaxHalvings = 24;
    constexpr int kMinHalvings = 2;
    const std::function<void(double, DxfPoint, double, DxfPoint, int)> cut =
        [&](double t0, DxfPoint p0, double t1, DxfPoint p1, int depth) {
            const double tm = (t0 + t1) / 2;
            const DxfPoint pm = curve(tm);
            const DxfPoint chord = p1 - p0;
            const double chordLength = length(chord);
            const double away = chordLength > 0 ? length(cross(pm - p0, chord)) / chordLength : length(pm - p0);
            if (budget > 1 && depth < kMaxHalvings && (depth < kMinHalvings || away > tolerance)) {
                cut(t0, p0, tm, pm, depth + 1);
                cut(tm, pm, t1, p1, depth + 1);
                return;
            }
            --budget;
            points.push_back(p1);
        };
    for (size_t i = 1; i < breaks.size(); ++i)
        if (breaks[i] > breaks[i - 1])
            cut(breaks[i - 1], curve(breaks[i - 1]), breaks[i], curve(breaks[i]), 0);
    return points;
}

void DxfPainter::drawSpline(const DxfEntity &entity, const Affine &toWorld, const Style &style)
{
    const DxfSpline &spline = m_drawing.splines[entity.data];
    const std::vector<DxfPoint> points = splinePoints(spline, localTolerance(toWorld));
    if (points.size() < 2) {
        m_leftOut = true;
        return;
    }
    // Only a curve through fit points alone closes on its first point; one
    // of control points closes by its knots.
    stroke(points, toWorld, spline.controls.empty() && (spline.flags & 1), style);
}

} // namespace

namespace {

// The B-spline basis functions of degree p not zero at u, in the span
// knots[span] <= u < knots[span + 1]: N[span - p] .. N[span] (The NURBS
// Book, A2.2).
std::vector<double> basisAt(const std::vector<double> &knots, int span, int p, double u)
{
    std::vector<double> n(size_t(p + 1), 0.0), left(size_t(p + 1)), right(size_t(p + 1));
    n[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[size_t(j)] = u - knots[size_t(span + 1 - j)];
        right[size_t(j)] = knots[size_t(span + j)] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[size_t(r + 1)] + left[size_t(j - r)];
            const double share = denominator != 0 ? n[size_t(r)] / denominator : 0;
            n[size_t(r)] = saved + right[size_t(r + 1)] * share;
            saved = left[size_t(j - r)] * share;
        }
        n[size_t(j)] = saved;
    }
    return n;
}

// The direction of the curve at the first or the last of points, as the
// five points around it give it (Akima): the differences before and after
// the point weighed by how much the curve turns on the other side.
DxfPoint estimatedTangent(const std::vector<DxfPoint> &points, bool atStart)
{
    const size_t n = points.size();
    if (n < 3)
        return points[n - 1] - points[0];
    // q[1 .. n-1] are the differences between neighbours; two more are made
    // up past each end by carrying them on straight.
    std::vector<DxfPoint> q(n + 3);
    for (size_t k = 1; k < n; ++k)
        q[k + 1] = points[k] - points[k - 1];
    q[1] = q[2] * 2 - q[3];
    q[0] = q[1] * 2 - q[2];
    q[n + 1] = q[n] * 2 - q[n - 1];
    q[n + 2] = q[n + 1] * 2 - q[n];
    // Shifted by one: the tangent at point k weighs q[k + 1] and q[k + 2].
    const size_t k = atStart ? 0 : n - 1;
    const double before = length(cross(q[k], q[k + 1])), after = length(cross(q[k + 2], q[k + 3]));
    const double alpha = before + after > 0 ? before / (before + after) : 0.5;
    return q[k + 1] * (1 - alpha) + q[k + 2] * alpha;
}

// The cubic through a spline's fit points as CAD programs make it: global
// interpolation with its end directions as derivatives, parameters by chord
// length, and the knots those parameters give (The NURBS Book, 9.2.2). None
// when the points do not make one (fewer than two apart, or an equation
// that cannot be solved).
std::optional<DxfSpline> interpolated(const DxfSpline &spline)
{
    std::vector<DxfPoint> points;
    for (const DxfPoint &p : spline.fits)
        if (points.empty() || length(p - points.back()) > 0)
            points.push_back(p);
    if (points.size() < 2)
        return std::nullopt;
    const int n = int(points.size()) - 1;
    std::vector<double> t(size_t(n + 1), 0.0);
    double total = 0;
    for (int k = 1; k <= n; ++k)
        t[size_t(k)] = total += length(points[size_t(k)] - points[size_t(k - 1)]);
    if (!(total > 0) || !std::isfinite(total))
        return std::nullopt;
    for (double &value : t)
        value /= total;
    t[size_t(n)] = 1;

    // The directions given, or estimated, as derivatives as long as the
    // curve's chords together.
    const auto derivative = [&](const std::optional<DxfPoint> &given, bool atStart) {
        DxfPoint direction = given && length(*given) > 0 ? *given : estimatedTangent(points, atStart);
        return length(direction) > 0 ? unit(direction) * total : points[size_t(n)] - points[0];
    };
    const DxfPoint start = derivative(spline.startTangent, true), end = derivative(spline.endTangent, false);

    constexpr int p = 3;
    const int m = n + 3; // control points
    DxfSpline fitted;
    fitted.degree = p;
    fitted.knots.assign(p + 1, 0.0);
    for (int k = 1; k < n; ++k)
        fitted.knots.push_back(t[size_t(k)]);
    fitted.knots.insert(fitted.knots.end(), p + 1, 1.0);
    const std::vector<double> &knots = fitted.knots;

    // Row r of the system holds columns r - kBelow .. r + kAbove: a fit
    // point's basis functions, or a derivative's two control points.
    constexpr int kBelow = 2, kAbove = 3, kWidth = kBelow + kAbove + 1;
    std::vector<std::array<double, kWidth>> a(size_t(m), std::array<double, kWidth>{});
    std::vector<DxfPoint> b(static_cast<size_t>(m));
    const auto at = [&](int row, int column) -> double & { return a[size_t(row)][size_t(column - row + kBelow)]; };
    std::vector<int> pointRows;
    for (int k = 0; k <= n; ++k)
        pointRows.push_back(k == 0 ? 0 : k == n ? m - 1 : k + 1);
    for (int k = 0; k <= n; ++k) {
        const int row = pointRows[size_t(k)];
        int span = std::min(k + p, m - 1);
        while (span > p && knots[size_t(span)] > t[size_t(k)])
            --span;
        const std::vector<double> basis = basisAt(knots, span, p, t[size_t(k)]);
        for (int j = 0; j <= p; ++j) {
            const int column = span - p + j;
            if (basis[size_t(j)] == 0)
                continue;
            if (column < row - kBelow || column > row + kAbove)
                return std::nullopt;
            at(row, column) = basis[size_t(j)];
        }
        b[size_t(row)] = points[size_t(k)];
    }
    at(1, 0) = -1, at(1, 1) = 1;
    b[1] = start * (knots[p + 1] / p);
    at(m - 2, m - 2) = -1, at(m - 2, m - 1) = 1;
    b[size_t(m - 2)] = end * ((1 - knots[knots.size() - p - 2]) / p);

    // Gaussian elimination within the band, then back substitution.
    for (int j = 0; j < m; ++j) {
        const double pivot = at(j, j);
        if (!(std::abs(pivot) > 1e-12))
            return std::nullopt;
        for (int i = j + 1; i <= std::min(m - 1, j + kBelow); ++i) {
            const double factor = at(i, j) / pivot;
            if (factor == 0)
                continue;
            for (int c = j; c <= std::min(m - 1, j + kAbove); ++c)
                at(i, c) -= factor * at(j, c);
            b[size_t(i)] = b[size_t(i)] - b[size_t(j)] * factor;
        }
    }
    fitted.controls.assign(size_t(m), DxfPoint{});
    for (int j = m - 1; j >= 0; --j) {
        DxfPoint sum = b[size_t(j)];
        for (int c = j + 1; c <= std::min(m - 1, j + kAbove); ++c)
            sum = sum - fitted.controls[size_t(c)] * at(j, c);
        fitted.controls[size_t(j)] = sum * (1 / at(j, j));
    }
    return fitted;
}

} // namespace

std::vector<DxfPoint> splinePoints(const DxfSpline &spline, double tolerance)
{
    if (spline.controls.empty()) {
        if (const std::optional<DxfSpline> fitted = interpolated(spline))
            return splinePoints(*fitted, tolerance);
        // Points no cubic can be made through are drawn as the lines
        // between them.
        return spline.fits.size() >= 2 ? spline.fits : std::vector<DxfPoint>();
    }
    const std::vector<DxfPoint> &given = spline.controls;
    if (given.size() < 2)
        return {};
    if (!(tolerance > 0)) {
        double size = 0;
        for (size_t i = 1; i < given.size(); ++i)
            size += length(given[i] - given[i - 1]);
        tolerance = std::max(size * kExtentsTolerance, 1e-12);
    }

    const std::vector<DxfPoint> &controls = spline.controls;
    const int n = int(controls.size());
    const int degree = std::clamp(spline.degree, 1, std::min(kMaxSplineDegree, n - 1));
    std::vector<double> knots = spline.knots;
    bool knotsUsable = int(knots.size()) == n + degree + 1 && knots[size_t(degree)] < knots[size_t(n)];
    for (size_t i = 1; knotsUsable && i < knots.size(); ++i)
        knotsUsable = knots[i] >= knots[i - 1];
    if (!knotsUsable) {
        // Knots missing or not fitting the control points: a clamped
        // uniform vector, the curve CAD programs make of such points.
        knots.assign(size_t(n + degree + 1), 0);
        for (int i = 0; i < n + degree + 1; ++i)
            knots[size_t(i)] = std::clamp(i - degree, 0, n - degree);
    }
    const bool weighted = int(spline.weights.size()) == n
                          && std::all_of(spline.weights.begin(), spline.weights.end(), [](double w) { return w > 0; });
    const double first = knots[size_t(degree)], last = knots[size_t(n)];
    std::vector<double> scratch(size_t(4 * (degree + 1)));
    // De Boor's algorithm in homogeneous coordinates.
    const auto curve = [&](double t) {
        int span = degree;
        while (span < n - 1 && t >= knots[size_t(span + 1)])
            ++span;
        double *x = scratch.data(), *y = x + degree + 1, *z = y + degree + 1, *w = z + degree + 1;
        for (int j = 0; j <= degree; ++j) {
            const DxfPoint &c = controls[size_t(span - degree + j)];
            const double weight = weighted ? spline.weights[size_t(span - degree + j)] : 1;
            x[j] = c.x * weight, y[j] = c.y * weight, z[j] = c.z * weight, w[j] = weight;
        }
        for (int r = 1; r <= degree; ++r)
            for (int j = degree; j >= r; --j) {
                const int i = span - degree + j;
                const double denominator = knots[size_t(i + degree - r + 1)] - knots[size_t(i)];
                const double a = denominator > 0 ? (t - knots[size_t(i)]) / denominator : 0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                z[j] = (1 - a) * z[j - 1] + a * z[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        const double weight = w[degree] != 0 ? w[degree] : 1;
        return DxfPoint{x[degree] / weight, y[degree] / weight, z[degree] / weight};
    };
    std::vector<double> breaks;
    for (int i = degree; i <= n; ++i)
        if (breaks.empty() || knots[size_t(i)] > breaks.back())
            breaks.push_back(knots[size_t(i)]);
    if (breaks.size() < 2)
        breaks = {first, last};
    return curvePoints(curve, breaks, tolerance);
}

void drawDxfEntities(const DxfDrawing &drawing, const std::vector<const DxfEntityList *> &lists,
                     const DxfDrawSettings &settings, const DrawPass &pass)
{
    DxfPainter painter(drawing, settings, pass);
    for (const DxfEntityList *list : lists)
        painter.drawList(*list, Context());
    painter.tallyCounts();
}

} // namespace v2
} // namespace lv
