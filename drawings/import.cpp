// Making a slide of a drawing: telling its kind from its first bytes, reading
// it, walking it once to learn what it draws where, fitting that (or the
// window asked for) to the slide's screen, and walking it again into the
// slide; and saying what it did not draw.
#include "drawingreader_p.h"
#include "fileio/failure_p.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lv {
inline namespace v2 {

namespace {

const QByteArray kBinaryDxfSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// Drawings larger than this are refused before they are read: the largest a
// CAD program writes for one sheet is far smaller, and the whole file is
// held in memory while it is read.
constexpr qint64 kMaxDrawingBytes = qint64(1) << 30;

// How much of a text file is looked at for its first group code or for the
// svg element; an XML prologue of comments and a document type fits in it.
constexpr qint64 kSniffBytes = 4096;

bool looksLikeAsciiDxf(const QByteArray &head)
{
    // The first group code (0, or 999 for a comment), on a line of its own,
    // then SECTION (or the comment and the next pair).
    const QList<QByteArray> lines = head.split('\n');
    int line = 0;
    while (line + 1 < lines.size()) {
        bool isNumber = false;
        const int code = lines[line].trimmed().toInt(&isNumber);
        if (!isNumber)
            return false;
        if (code == 999) {
            line += 2;
            continue;
        }
        return code == 0 && lines[line + 1].trimmed() == "SECTION";
    }
    return false;
}

bool looksLikeSvg(QByteArray head)
{
    if (head.startsWith("\xef\xbb\xbf"))
        head.remove(0, 3);
    head = head.trimmed();
    return head.startsWith('<') && head.contains("<svg");
}

// The device's bytes, at most limit of them: a file's read straight into
// place, and the rest (all of a stream's) in pieces, since
// QIODevice::read(n) sets aside n bytes before it reads one, however few the
// device holds.
QByteArray readUpTo(QIODevice &device, qint64 limit)
{
    QByteArray bytes;
    if (!device.isSequential()) {
        bytes.resize(int(std::min(std::max<qint64>(device.size() - device.pos(), 0), limit)));
        bytes.resize(int(std::max<qint64>(device.read(bytes.data(), bytes.size()), 0)));
    }
    char piece[65536];
    while (bytes.size() < limit) {
        const qint64 got = device.read(piece, std::min<qint64>(sizeof piece, limit - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(piece, int(got));
    }
    return bytes;
}

// An SVG document is read whole, as QtSvg reads it.
std::unique_ptr<ParsedDrawing> readSvgFrom(QIODevice &device, DrawingKind kind, const ImportOptions &options,
                                           QString *error)
{
    const QByteArray bytes = readUpTo(device, kMaxDrawingBytes + 1);
    if (bytes.size() > kMaxDrawingBytes) {
        failBecause(error, QStringLiteral("it holds more than %1 bytes, more than a drawing is read with")
                               .arg(kMaxDrawingBytes));
        return nullptr;
    }
    return readSvg(bytes, kind, options, error);
}

QString plural(qint64 count, const QString &one, const QString &many)
{
    return count == 1 ? one : many;
}

} // namespace

QString drawingKindName(DrawingKind kind)
{
    switch (kind) {
    case DrawingKind::AsciiDxf: return QStringLiteral("ASCII DXF");
    case DrawingKind::BinaryDxf: return QStringLiteral("binary DXF");
    case DrawingKind::Svg: return QStringLiteral("SVG");
    case DrawingKind::CompressedSvg: return QStringLiteral("compressed SVG");
    }
    return QString();
}

std::optional<DrawingKind> drawingKind(QIODevice &device, QString *error)
{
    const QByteArray head = device.peek(kSniffBytes);
    if (head.startsWith(kBinaryDxfSentinel))
        return DrawingKind::BinaryDxf;
    if (head.startsWith("\x1f\x8b"))
        return DrawingKind::CompressedSvg;
    if (looksLikeAsciiDxf(head))
        return DrawingKind::AsciiDxf;
    if (looksLikeSvg(head))
        return DrawingKind::Svg;
    return nothingBecause(error, QStringLiteral("it is neither a DXF drawing nor an SVG document"));
}

namespace {

[[nodiscard]] bool checkOptions(const ImportOptions &options, QString *error)
{
    const QSize size = options.size;
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSlideDot || size.height() > kMaxSlideDot)
        return failBecause(error, QStringLiteral("a slide's screen is 1 to %1 dots either way, not %2 x %3")
                                      .arg(kMaxSlideDot)
                                      .arg(size.width())
                                      .arg(size.height()));
    if (options.window) {
        const QRectF &w = *options.window;
        if (!std::isfinite(w.left()) || !std::isfinite(w.top()) || !std::isfinite(w.width())
            || !std::isfinite(w.height()) || w.width() <= 0 || w.height() <= 0)
            return failBecause(error, QStringLiteral("the window must have a width and a height"));
    }
    if (options.margin && !(*options.margin >= 0 && *options.margin < 50))
        return failBecause(error, QStringLiteral("the margin is a percentage from 0 to below 50"));
    if (options.colour && (*options.colour < 0 || *options.colour > 255))
        return failBecause(error, QStringLiteral("colour %1 is not in the slide palette, 0 to 255").arg(*options.colour));
    return true;
}

// Everything in one colour.
class OneColour : public DrawingSink
{
public:
    OneColour(DrawingSink &sink, int colour) : m_sink(sink), m_colour(colour) {}
    void stroke(const QPolygonF &points, bool closed, int) override { m_sink.stroke(points, closed, m_colour); }
    void dot(QPointF point, int) override { m_sink.dot(point, m_colour); }
    void fill(const std::vector<QPolygonF> &rings, FillRule rule, int) override { m_sink.fill(rings, rule, m_colour); }

private:
    DrawingSink &m_sink;
    int m_colour;
};

// The base marker: a cross of two lines, each 2 % of the screen's larger
// side, in colour 7 (white on black, black on white) unless one colour is
// asked for.
void drawBaseMarker(SlideEncoder &encoder, QPointF at, const ImportOptions &options)
{
    const double arm = 0.01 * std::max(options.size.width(), options.size.height());
    const int colour = options.colour.value_or(7);
    encoder.stroke(QPolygonF() << at - QPointF(arm, 0) << at + QPointF(arm, 0), false, colour);
    encoder.stroke(QPolygonF() << at - QPointF(0, arm) << at + QPointF(0, arm), false, colour);
}

} // namespace

std::optional<ImportedSlide> importDrawing(QIODevice &device, const ImportOptions &options, QString *error)
{
    if (!checkOptions(options, error))
        return std::nullopt;
    const std::optional<DrawingKind> kind = drawingKind(device, error);
    if (!kind)
        return std::nullopt;
    if (!device.isSequential() && device.size() - device.pos() > kMaxDrawingBytes)
        return nothingBecause(error, QStringLiteral("it holds more than %1 bytes, more than a drawing is read with")
                                         .arg(kMaxDrawingBytes));
    const std::unique_ptr<ParsedDrawing> drawing =
        *kind == DrawingKind::AsciiDxf || *kind == DrawingKind::BinaryDxf
            ? readDxf(device, *kind, kMaxDrawingBytes, options, error)
            : readSvgFrom(device, *kind, options, error);
    if (!drawing)
        return std::nullopt;

    ExtentsSink extents;
    drawing->draw({extents, nullptr, 0});
    std::optional<QRectF> view = options.window;
    if (!view)
        view = drawing->ownView();
    if (!view && !extents.isEmpty())
        view = extents.extents();
    if (!view)
        return nothingBecause(error, QStringLiteral("it draws nothing"));
    const double margin = options.margin.value_or(options.window ? 0.0 : 2.0) / 100;
    const SlideView fitted = fitView(*view, options.size.width(), options.size.height(), margin);

    SlideEncoder encoder(options.size.width(), options.size.height());
    SlideCanvas canvas(encoder, fitted.toDots);
    OneColour oneColour(canvas, options.colour.value_or(0));
    DrawingSink &sink = options.colour ? static_cast<DrawingSink &>(oneColour) : canvas;
    ImportTally tally;
    // Half a dot, in drawing units.
    const double tolerance = 0.5 / std::max(fitted.toDots.m11(), 1e-300);
    drawing->draw({sink, &tally, tolerance, fitted.view});
    if (options.baseMarker)
        if (const std::optional<QPointF> base = drawing->basePoint())
            drawBaseMarker(encoder, fitted.toDots.map(*base), options);
    if (encoder.isEmpty())
        return nothingBecause(error, options.window ? QStringLiteral("it draws nothing inside the window")
                                                    : QStringLiteral("it draws nothing"));

    ImportedSlide imported;
    imported.slide = encoder.slide();
    imported.report.kind = *kind;
    imported.report.drawn = tally.drawnKinds();
    imported.report.notDrawn = tally.notDrawnKinds();
    imported.report.view = fitted.view;
    imported.report.slideBytes = imported.slide.size();
    imported.report.simpleBytes = encoder.simpleSize();
    return imported;
}

std::optional<ImportedSlide> importDrawingFile(const QString &path, const ImportOptions &options, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nothingBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return importDrawing(file, options, error);
}

QString notDrawnNotice(const ImportReport &report)
{
    std::vector<std::pair<QString, qint64>> kinds(report.notDrawn.begin(), report.notDrawn.end());
    if (kinds.empty())
        return QString();
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    const bool isDxf = report.kind == DrawingKind::AsciiDxf || report.kind == DrawingKind::BinaryDxf;
    QStringList parts;
    for (const auto &[name, count] : kinds)
        parts << QStringLiteral("%1 %2 %3")
                     .arg(count)
                     .arg(name, isDxf ? plural(count, QStringLiteral("entity"), QStringLiteral("entities"))
                                      : plural(count, QStringLiteral("element"), QStringLiteral("elements")));
    QString joined = parts.takeLast();
    if (!parts.isEmpty())
        joined = parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + joined;
    return joined + QStringLiteral(" not drawn");
}

QByteArray importReportJson(const ImportReport &report, const ImportOptions &options)
{
    const auto counts = [](const std::map<QString, qint64> &kinds) {
        QJsonObject object;
        for (const auto &[name, count] : kinds)
            object.insert(name, double(count));
        return object;
    };
    const auto rect = [](const QRectF &r) {
        return QJsonArray{r.left(), r.top(), r.right(), r.bottom()};
    };
    QJsonObject used;
    used.insert(QStringLiteral("size"), QJsonArray{options.size.width(), options.size.height()});
    if (options.window)
        used.insert(QStringLiteral("window"), rect(*options.window));
    used.insert(QStringLiteral("margin"), options.margin.value_or(options.window ? 0.0 : 2.0));
    if (!options.layout.isEmpty())
        used.insert(QStringLiteral("layout"), options.layout);
    if (!options.layers.isEmpty())
        used.insert(QStringLiteral("layers"), options.layers);
    if (options.colour)
        used.insert(QStringLiteral("colour"), *options.colour);
    used.insert(QStringLiteral("baseMarker"), options.baseMarker);

    QJsonObject object;
    object.insert(QStringLiteral("kind"), drawingKindName(report.kind));
    object.insert(QStringLiteral("drawn"), counts(report.drawn));
    object.insert(QStringLiteral("notDrawn"), counts(report.notDrawn));
    object.insert(QStringLiteral("view"), rect(report.view));
    object.insert(QStringLiteral("slideBytes"), double(report.slideBytes));
    object.insert(QStringLiteral("simpleBytes"), double(report.simpleBytes));
    object.insert(QStringLiteral("options"), used);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace v2
} // namespace lv
