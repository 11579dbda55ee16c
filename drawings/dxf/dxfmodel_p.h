// A DXF drawing as the slide needs it, held compactly: the tables (layers,
// linetypes, text styles), the blocks, the entities of model space and of
// paper space, and the layouts. An entity is a small record of what it shares
// with every other (layer, colour, linetype, extrusion) and the index of its
// geometry in a pool of its kind, so that a drawing of a million lines takes
// a few tens of bytes a line, less than its file.
#ifndef LV_DXFMODEL_P_H
#define LV_DXFMODEL_P_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QtNumeric>

#include <memory>
#include <optional>
#include <vector>

class QTextCodec;

namespace lv {
inline namespace v2 {

struct DxfPoint {
    double x = 0, y = 0, z = 0;
};

// A list that grows without moving what it holds: in chunks, the first
// growing as a vector does and each later one set aside whole. A vector of a
// million lines copies itself a dozen times on the way, and holds the old
// copy beside the new while it does; this copies nothing and has at most one
// chunk to spare.
template<typename T>
class DxfPool
{
public:
    static constexpr size_t kChunk = 4096;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T &operator[](size_t i) { return m_chunks[i / kChunk][i % kChunk]; }
    const T &operator[](size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }
    T &back() { return (*this)[m_size - 1]; }
    void push_back(const T &value)
    {
        if (m_chunks.empty() || m_chunks.back().size() == kChunk) {
            m_chunks.emplace_back();
            if (m_chunks.size() > 1)
                m_chunks.back().reserve(kChunk);
        }
        m_chunks.back().push_back(value);
        ++m_size;
    }
    void pop_back()
    {
        m_chunks.back().pop_back();
        if (m_chunks.back().empty())
            m_chunks.pop_back();
        --m_size;
    }

    class const_iterator
    {
    public:
        const_iterator(const DxfPool *pool, size_t at) : m_pool(pool), m_at(at) {}
        const T &operator*() const { return (*m_pool)[m_at]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        const DxfPool *m_pool;
        size_t m_at;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    std::vector<std::vector<T>> m_chunks;
    size_t m_size = 0;
};

// The colour numbers that defer to something else.
constexpr int kDxfByBlock = 0;
constexpr int kDxfByLayer = 256;
// The linetype indexes that defer to something else.
constexpr qint32 kDxfLinetypeByLayer = -1;
constexpr qint32 kDxfLinetypeByBlock = -2;
constexpr qint32 kDxfContinuous = -3;

enum class DxfKind : quint8 {
    Line, Ray, Xline, Point, Circle, Arc, Ellipse, Polyline, Solid, Trace, Face, Insert, Dimension, Spline,
    Leader, Text, MText, Attrib, Attdef, Image, Wipeout, Ole2Frame, Hatch, Proxy, Other
};

// What every entity has; data indexes the pool of its kind.
struct DxfEntity {
    DxfKind kind = DxfKind::Other;
    bool paperSpace = false;
    bool invisible = false;
    qint16 colour = kDxfByLayer;
    qint32 trueColour = -1; // 0xRRGGBB, or none
    quint32 layer = 0;
    qint32 linetype = kDxfLinetypeByLayer;
    float linetypeScale = 1;
    quint32 data = 0;
    qint32 extrusion = -1; // into DxfDrawing::extrusions; none for +Z
};

struct DxfLine {
    DxfPoint a, b; // XLINE and RAY: a point and a direction
};

struct DxfArc {
    DxfPoint centre; // in the entity's own coordinate system
    double radius = 0;
    double start = 0, end = 360; // degrees
};

struct DxfEllipse {
    DxfPoint centre, major;
    double ratio = 1;
    double start = 0, end = 0; // parameters, radians
};

struct DxfVertex {
    double x = 0, y = 0, z = 0;
    double bulge = 0;
    float startWidth = -1, endWidth = -1; // none: the polyline's own
};

struct DxfPolyline {
    quint32 firstVertex = 0, vertexCount = 0;
    quint32 firstFace = 0, faceCount = 0; // polyface meshes
    quint16 flags = 0;                    // as group 70
    quint16 meshM = 0, meshN = 0;
    bool worldCoordinates = false;        // 3D polylines and meshes
    bool lightweight = false;             // LWPOLYLINE, else POLYLINE
    double elevation = 0;
    double startWidth = 0, endWidth = 0;  // for vertices that give none
};

struct DxfFace {
    qint32 vertex[4] = {0, 0, 0, 0}; // from 1; negative: the edge from it is invisible
};

// SOLID, TRACE (in the entity's own coordinates) and 3DFACE (in the world's).
struct DxfQuad {
    DxfPoint corner[4];
    int invisibleEdges = 0;
};

struct DxfInsert {
    quint32 block = 0;
    DxfPoint at;
    DxfPoint scale{1, 1, 1};
    double rotation = 0; // degrees
    qint16 columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
};

struct DxfSpline {
    int degree = 3;
    int flags = 0;
    std::vector<double> knots, weights;
    std::vector<DxfPoint> controls, fits;
    // Of a curve through fit points: its directions at its ends, where given.
    std::optional<DxfPoint> startTangent, endTangent;
};

// TEXT, MTEXT, ATTRIB, ATTDEF as their groups give them (dxftext.cpp lays
// them out). Values a group does not give are NaN where the text style's
// stand in for them.
struct DxfText {
    DxfPoint at;                // 10
    DxfPoint second;            // 11: TEXT's alignment point, MTEXT's direction
    bool hasSecond = false;
    double height = 0;          // 40
    double width = qQNaN();     // 41: TEXT's width factor, MTEXT's column width
    double oblique = qQNaN();   // 51
    double rotation = 0;        // 50, degrees
    double lineSpacing = 1;     // 44, MTEXT
    qint16 flags = 0;           // 71: TEXT's mirroring, MTEXT's attachment point
    qint16 horizontal = 0;      // 72
    qint16 vertical = 0;        // 73 (74 for attributes)
    qint32 style = -1;          // into DxfDrawing::textStyles
    QByteArray content;         // 1 (3 before it in MTEXT; ATTDEF's tag, 2), as stored
};

// The outline of what is drawn only as its frame (IMAGE, WIPEOUT, OLE2FRAME)
// or of a leader's lines, in the world's coordinates.
struct DxfOutline {
    std::vector<DxfPoint> points;
    bool closed = false;
};

// A HATCH: its boundary paths and how the area they close is filled, all in
// its own coordinate system at its elevation. Kept as the entity gives it;
// dxfhatch.cpp makes rings and pattern lines of it when it is drawn.
struct DxfHatchEdge {
    enum class Type : quint8 { Line = 1, Arc = 2, Ellipse = 3, Spline = 4 };
    Type type = Type::Line;
    bool counterclockwise = true;
    DxfPoint a, b;        // a line from a to b; an arc's or ellipse's centre a and the ellipse's major axis b
    double radius = 0;    // the arc's radius, the ellipse's ratio of minor to major axis
    double start = 0, end = 360; // degrees
    quint32 spline = 0;   // into DxfHatch::splines
};

struct DxfHatchPath {
    quint16 flags = 0; // as group 92: 1 external, 2 polyline, 16 outermost
    bool closed = true;
    std::vector<DxfVertex> vertices; // of a polyline path
    std::vector<DxfHatchEdge> edges; // of any other
};

// One family of parallel pattern lines, as groups 53 to 49 give it: already
// turned by the hatch's angle and scaled by its scale.
struct DxfHatchLine {
    double angle = 0; // degrees
    DxfPoint base, offset;
    std::vector<double> dashes; // as a linetype's elements
};

struct DxfHatch {
    double elevation = 0;
    bool solid = false;
    bool gradient = false;
    int style = 0; // group 75: 0 normal, 1 outer, 2 ignore
    qint32 gradientTrueColour = -1;
    int gradientColour = -1;
    std::vector<DxfHatchPath> paths;
    std::vector<DxfHatchLine> lines;
    std::vector<DxfSpline> splines;
};

struct DxfLayer {
    QByteArray name;
    int colour = 7;         // negative: off
    qint32 trueColour = -1;
    bool frozen = false;
    qint32 linetype = kDxfContinuous;
};

struct DxfLinetype {
    QByteArray name;
    // Lengths as group 49 gives them: a dash when positive, a gap when
    // negative, a dot when 0.
    std::vector<double> elements;
};

// Kept for the text that is drawn later.
struct DxfTextStyle {
    QByteArray name;
    double height = 0, widthFactor = 1, oblique = 0;
    QByteArray font, bigFont;
};

using DxfEntityList = DxfPool<DxfEntity>;

struct DxfBlock {
    QByteArray name;
    DxfPoint base;
    DxfEntityList entities;
    bool defined = false;
};

struct DxfLayout {
    QByteArray name;
    QByteArray blockName; // of its block record
};

// A whole drawing.
struct DxfDrawing {
    QByteArray version = "AC1009";
    QTextCodec *codec = nullptr;
    DxfPoint insertionBase;
    double linetypeScale = 1;

    std::vector<DxfLayer> layers;
    std::vector<DxfLinetype> linetypes;
    std::vector<DxfTextStyle> textStyles;
    std::vector<DxfBlock> blocks;
    std::vector<DxfLayout> layouts;
    DxfEntityList modelEntities, paperEntities;

    DxfPool<DxfLine> lines;
    DxfPool<DxfPoint> points;
    std::vector<DxfPoint> extrusions;
    DxfPool<DxfArc> arcs;
    std::vector<DxfEllipse> ellipses;
    std::vector<DxfPolyline> polylines;
    std::vector<DxfVertex> vertices;
    std::vector<DxfFace> faces;
    std::vector<DxfQuad> quads;
    std::vector<DxfInsert> inserts;
    std::vector<DxfSpline> splines;
    std::vector<DxfText> texts;
    std::vector<DxfOutline> outlines;
    std::vector<DxfHatch> hatches;
    std::vector<QByteArray> otherNames; // entity names of kinds not drawn

    // By name with ASCII letters folded to upper case.
    QHash<QByteArray, quint32> layerIndex, linetypeIndex, blockIndex, textStyleIndex;
};

// The drawing device holds from where it stands, at most limit bytes of it,
// read a piece at a time; none, with the sentence that says where and why in
// *error, when it is malformed.
std::optional<DxfDrawing> parseDxf(QIODevice &device, DrawingKind kind, qint64 limit, QString *error);

// The codec of a $DWGCODEPAGE value (ANSI_1252, ANSI_936, ...); Windows-1252
// for one that is unknown.
QTextCodec *dxfCodePageCodec(const QByteArray &codePage);
// The code page \M+nXXXX names by n; none for an n of no code page.
QTextCodec *dxfMultiByteCodec(char n);

} // namespace v2
} // namespace lv

#endif
