// A drawing read into memory (DXF, SVG), and what the import learns from
// drawing it: the kinds of entity or element drawn and not drawn.
#ifndef LV_DRAWINGREADER_P_H
#define LV_DRAWINGREADER_P_H

#include "LvImagesCore.h"
#include "drawingsink_p.h"

#include <QIODevice>
#include <QPointF>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace lv {
inline namespace v2 {

// Counts, by kind, what a drawing draws and what it leaves out.
class ImportTally
{
public:
    void drawn(const QString &kind, qint64 count = 1) { m_drawn[kind] += count; }
    void notDrawn(const QString &kind, qint64 count = 1) { m_notDrawn[kind] += count; }
    const std::map<QString, qint64> &drawnKinds() const { return m_drawn; }
    const std::map<QString, qint64> &notDrawnKinds() const { return m_notDrawn; }

private:
    std::map<QString, qint64> m_drawn;
    std::map<QString, qint64> m_notDrawn;
};

// One walk over a drawing: where it goes, whether it counts, how finely
// curves are cut into lines, and what the slide shows.
struct DrawPass {
    DrawingSink &sink;
    // Null while the extents are learned: each kind is counted once, on the
    // walk that makes the slide.
    ImportTally *tally;
    // How far a curve's lines may stray from the curve, in drawing units;
    // 0 while the extents are learned, when each curve is cut finely for its
    // own size (a thousandth of it).
    double tolerance;
    // On the walk that makes the slide, the part of the drawing its screen
    // shows, in drawing units: lines without end (DXF's XLINE and RAY) are
    // drawn across it.
    QRectF view = QRectF();
};

class ParsedDrawing
{
public:
    virtual ~ParsedDrawing() = default;
    virtual void draw(const DrawPass &pass) const = 0;
    // The point a symbol is inserted by (DXF's base point), where the base
    // marker goes.
    virtual std::optional<QPointF> basePoint() const { return std::nullopt; }
    // The view the drawing sets itself, which stands for the extents of
    // what it draws (SVG's view box).
    virtual std::optional<QRectF> ownView() const { return std::nullopt; }
};

// The readers: of DXF, given the device (read a piece at a time, at most
// limit bytes of it); of SVG, given the whole document. None, with why in
// *error, when the drawing cannot be read.
std::unique_ptr<ParsedDrawing> readDxf(QIODevice &device, DrawingKind kind, qint64 limit,
                                       const ImportOptions &options, QString *error);
std::unique_ptr<ParsedDrawing> readSvg(const QByteArray &bytes, DrawingKind kind, const ImportOptions &options,
                                       QString *error);

} // namespace v2
} // namespace lv

#endif
