// Reading an SVG document for a slide. QtSvg draws the document onto a paint
// device whose engine records every path, polygon, text and picture painted,
// each with the pen and brush it was painted with, in the document's user
// units; the recording is then drawn as the slide's lines and fills, Y turned
// upward. What QtSvg leaves undrawn (clip paths, masks, markers, patterns,
// filters, symbols, pictures) is found in the document itself and named in
// the report. Its style sheets it does apply.
// A compressed document is inflated here, within a bound, not by QtSvg.
#include "drawings/drawingreader_p.h"
#include "drawings/dashes_p.h"
#include "drawings/palettematch_p.h"
#include "fileio/failure_p.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <QTextItem>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace lv {
inline namespace v2 {

namespace {

// The most a compressed document may inflate to: far beyond any drawing, and
// small enough to hold.
constexpr qint64 kMaxInflatedBytes = qint64(256) << 20;

std::optional<QByteArray> inflateGzip(const QByteArray &compressed, QString *error)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return nothingBecause(error, QStringLiteral("it cannot be inflated"));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray inflated;
    char piece[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(piece);
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        inflated.append(piece, int(sizeof piece - stream.avail_out));
        if (inflated.size() > kMaxInflatedBytes) {
            inflateEnd(&stream);
            return nothingBecause(error, QStringLiteral("it inflates to more than %1 bytes").arg(kMaxInflatedBytes));
        }
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return nothingBecause(error, QStringLiteral("its compressed data is damaged or cut short"));
    return inflated;
}

// One thing painted: a path in user units (Y down, as the document has it),
// and whether it is stroked or filled, with what.
struct Painted {
    QPainterPath path;
    bool filled;      // else stroked
    QPen pen;         // for strokes: width, dashes, joins
    int colour;
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
    }

    void drawPath(const QPainterPath &path) override
    {
        const QPainterPath mapped = m_transform.map(path);
        if (m_brush.style() != Qt::NoBrush)
            if (const std::optional<int> colour = brushColour())
                m_painted.push_back({mapped, true, QPen(), *colour});
        if (m_pen.style() != Qt::NoPen)
            if (const std::optional<int> colour = paintColour(m_pen.brush()))
                m_painted.push_back({mapped, false, mappedPen(), *colour});
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        if (mode == PolylineMode) {
            const QBrush brush = m_brush;
            m_brush = Qt::NoBrush;
            drawPath(path);
            m_brush = brush;
        } else {
            drawPath(path);
        }
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        // Text as the outlines of its glyphs, filled in the pen's colour, as
        // a painter draws text.
        QPainterPath path;
        path.addText(p, textItem.font(), textItem.text());
        if (const std::optional<int> colour = paintColour(m_pen.brush()))
            m_painted.push_back({m_transform.map(path), true, QPen(), *colour});
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++m_pictures; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++m_pictures; }

    std::vector<Painted> takePainted() { return std::move(m_painted); }
    int pictures() const { return m_pictures; }

private:
    std::optional<int> brushColour() const { return paintColour(m_brush); }

    // The paint's colour in the slide palette; none for paint that cannot be
    // seen. A gradient is taken as the colour halfway along it.
    std::optional<int> paintColour(const QBrush &brush) const
    {
        QColor colour = brush.color();
        if (const QGradient *gradient = brush.gradient()) {
            const QGradientStops stops = gradient->stops();
            if (stops.isEmpty())
                return std::nullopt;
            colour = stops.at(stops.size() / 2).second;
        }
        if (colour.alpha() == 0 || m_opacity <= 0)
            return std::nullopt;
        return nearestPaletteColour(colour.rgb());
    }

    // The pen with its width in user units, as the transform scales it.
    QPen mappedPen() const
    {
        QPen pen = m_pen;
        if (!pen.isCosmetic()) {
            const double scale = std::sqrt(std::abs(m_transform.determinant()));
            pen.setWidthF(pen.widthF() * scale);
        }
        return pen;
    }

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    double m_opacity = 1;
    std::vector<Painted> m_painted;
    int m_pictures = 0;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    RecordingEngine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return int(m_size.width() * 25.4 / 96);
        case PdmHeightMM: return int(m_size.height() * 25.4 / 96);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable RecordingEngine m_engine;
};

// What the document holds that QtSvg does not draw, and its graphic
// elements, by name, as a reader of the XML sees them.
struct DocumentScan {
    std::map<QString, qint64> elements;
    std::map<QString, qint64> undrawn;
};

DocumentScan scanDocument(const QByteArray &bytes)
{
    static const std::set<QString> kGraphics = {
        QStringLiteral("path"), QStringLiteral("rect"),     QStringLiteral("circle"),  QStringLiteral("ellipse"),
        QStringLiteral("line"), QStringLiteral("polyline"), QStringLiteral("polygon"), QStringLiteral("text"),
        QStringLiteral("use"),
    };
    static const std::set<QString> kUndrawnElements = {
        QStringLiteral("clipPath"), QStringLiteral("mask"),          QStringLiteral("marker"),
        QStringLiteral("pattern"),  QStringLiteral("filter"),        QStringLiteral("foreignObject"),
        QStringLiteral("image"),    QStringLiteral("symbol"),
    };
    DocumentScan scan;
    QXmlStreamReader xml(bytes);
    int definitions = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("defs"))
            --definitions;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("defs"))
            ++definitions;
        if (kUndrawnElements.count(name))
            ++scan.undrawn[name];
        else if (kGraphics.count(name) && definitions == 0)
            ++scan.elements[name];
    }
    return scan;
}

class SvgDrawing : public ParsedDrawing
{
public:
    SvgDrawing(std::vector<Painted> painted, QRectF viewBox, DocumentScan scan, int pictures)
        : m_painted(std::move(painted)), m_viewBox(viewBox), m_scan(std::move(scan)), m_pictures(pictures),
          m_upward(QTransform(1, 0, 0, -1, 0, viewBox.top() + viewBox.bottom()))
    {
    }

    void draw(const DrawPass &pass) const override
    {
        for (const Painted &painted : m_painted)
            drawOne(pass, painted);
        if (!pass.tally)
            return;
        for (const auto &[name, count] : m_scan.elements)
            pass.tally->drawn(name, count);
        for (const auto &[name, count] : m_scan.undrawn)
            pass.tally->notDrawn(name, count);
        if (m_pictures > 0 && !m_scan.undrawn.count(QStringLiteral("image")))
            pass.tally->notDrawn(QStringLiteral("image"), m_pictures);
    }

    std::optional<QRectF> ownView() const override
    {
        if (m_viewBox.isEmpty())
            return std::nullopt;
        return m_viewBox;
    }

private:
    // The path cut into lines finely enough for the pass, in drawing units
    // (Y upward).
    std::vector<QPolygonF> flattened(const QPainterPath &path, double tolerance) const
    {
        // Qt cuts curves to within half a unit of the space it maps them
        // into: a space of 0.5 / tolerance units to the drawing unit cuts
        // them to within tolerance.
        double perUnit = 0.5 / tolerance;
        if (tolerance <= 0) {
            const QRectF bounds = path.controlPointRect();
            perUnit = 500 / std::max({bounds.width(), bounds.height(), 1e-9});
        }
        const QTransform into = QTransform::fromScale(perUnit, perUnit);
        const QTransform back = QTransform::fromScale(1 / perUnit, 1 / perUnit) * m_upward;
        std::vector<QPolygonF> rings;
        for (const QPolygonF &polygon : path.toSubpathPolygons(into))
            rings.push_back(back.map(polygon));
        return rings;
    }

    void drawOne(const DrawPass &pass, const Painted &painted) const
    {
        if (painted.filled) {
            pass.sink.fill(flattened(painted.path, pass.tolerance),
                           painted.path.fillRule() == Qt::OddEvenFill ? FillRule::OddEven : FillRule::NonZero,
                           painted.colour);
            return;
        }
        // A stroke two dots wide or more is its outline filled; a thinner one
        // is the line along its middle.
        const double width = painted.pen.widthF();
        if (pass.tolerance > 0 && width >= 4 * pass.tolerance) {
            QPainterPathStroker stroker(painted.pen);
            QPainterPath outline = stroker.createStroke(painted.path);
            outline.setFillRule(Qt::WindingFill);
            pass.sink.fill(flattened(outline, pass.tolerance), FillRule::NonZero, painted.colour);
            return;
        }
        std::vector<double> pattern;
        if (painted.pen.style() != Qt::SolidLine) {
            const double unit = std::max(width, 1e-9);
            for (const double length : painted.pen.dashPattern())
                pattern.push_back(length * unit);
        }
        for (const QPolygonF &line : flattened(painted.path, pass.tolerance)) {
            if (pattern.empty()) {
                pass.sink.stroke(line, false, painted.colour);
                continue;
            }
            for (const QPolygonF &dash : dashed(line, pattern, painted.pen.dashOffset() * std::max(width, 1e-9),
                                                pass.tolerance))
                pass.sink.stroke(dash, false, painted.colour);
        }
    }

    std::vector<Painted> m_painted;
    QRectF m_viewBox;
    DocumentScan m_scan;
    int m_pictures;
    // The document's Y runs down; a drawing's runs up. Turned over within the
    // view box, the view box keeps its place: a window over it is given in
    // the document's own numbers, counted up from its bottom.
    QTransform m_upward;
};

} // namespace

std::unique_ptr<ParsedDrawing> readSvg(const QByteArray &bytes, DrawingKind kind, const ImportOptions &,
                                       QString *error)
{
    QByteArray document = bytes;
    if (kind == DrawingKind::CompressedSvg) {
        const std::optional<QByteArray> inflated = inflateGzip(bytes, error);
        if (!inflated)
            return nullptr;
        document = *inflated;
    }
    QSvgRenderer renderer;
    if (!renderer.load(document) || !renderer.isValid()) {
        failBecause(error, QStringLiteral("it is not an SVG document QtSvg can read"));
        return nullptr;
    }
    QRectF viewBox = renderer.viewBoxF();
    if (viewBox.isEmpty())
        viewBox = QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize()));
    RecordingDevice device(renderer.defaultSize().expandedTo(QSize(1, 1)));
    {
        QPainter painter(&device);
        renderer.render(&painter, viewBox);
    }
    return std::make_unique<SvgDrawing>(device.engine().takePainted(), viewBox, scanDocument(document),
                                        device.engine().pictures());
}

} // namespace v2
} // namespace lv
