/// \file lvcore/drawings.h
/// Slides made from the drawings of other programs: DXF, ASCII and binary, as
/// CAD programs write it, and SVG, plain or gzip-compressed.
#ifndef LVCORE_DRAWINGS_H
#define LVCORE_DRAWINGS_H

#include "lvcore/changes.h"
#include "lvimages_export.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QIODevice;

namespace lv {
inline namespace v2 {

/// The kinds of drawing a slide is made from, told from the content.
/// \since 2.1
enum class DrawingKind {
    AsciiDxf,      ///< DXF as text.
    BinaryDxf,     ///< DXF in its binary form (its 22-byte sentinel first).
    Svg,           ///< SVG.
    CompressedSvg, ///< SVG compressed with gzip (.svgz).
};

/// The kind's name as messages and reports give it: "ASCII DXF", "binary
/// DXF", "SVG", "compressed SVG".
/// \since 2.1
LVIMAGES_EXPORT QString drawingKindName(DrawingKind kind);

/// The kind of drawing open in device, told from its first bytes without
/// consuming them; none, with why in *error, when it is no drawing of a kind
/// above.
/// \since 2.1
[[nodiscard]] LVIMAGES_EXPORT std::optional<DrawingKind> drawingKind(QIODevice &device, QString *error);

/// How a drawing becomes a slide. Every field has the default a person
/// turning drawings into menu slides wants; the tool's options carry the
/// same names.
/// \since 2.1
struct ImportOptions {
    /// The slide's screen, highX by highY dots (--size); the stored aspect
    /// is the screen's, with square dots. At most 32767 either way.
    QSize size = QSize(1200, 800);
    /// The part of the drawing shown, in drawing units (--window X0,Y0,X1,Y1);
    /// by default the extents of what is drawn (never the extents a file
    /// stores, which are often stale). Fitted to the screen with one scale
    /// for both axes and centred.
    std::optional<QRectF> window;
    /// Room left around the view, in percent of the screen's larger side
    /// (--margin); by default 2, or 0 with a window.
    std::optional<double> margin;
    /// DXF: the layout drawn (--layout): empty or "model" for model space,
    /// else a paper-space layout by name.
    QString layout;
    /// DXF: only the layers whose names match this pattern are drawn
    /// (--layers; "*" and "?", ASCII letters in either case); empty for all.
    QString layers;
    /// One colour for everything drawn (--colour), a number of the slide
    /// palette, 0 to 255.
    std::optional<int> colour;
    /// DXF: a small cross at the drawing's base point (--base-marker), as
    /// symbol managers draw one.
    bool baseMarker = false;
};

/// What a drawing held, and what of it the slide draws.
/// \since 2.1
struct ImportReport {
    /// The kind of drawing read.
    DrawingKind kind = DrawingKind::AsciiDxf;
    /// How many of each kind of entity (DXF: "LINE", "INSERT", ...) or
    /// element (SVG: "path", "text", ...) were drawn.
    std::map<QString, qint64> drawn;
    /// How many of each kind were not drawn, or drawn only in part (an IMAGE
    /// as its frame), and so are named here rather than dropped in silence.
    std::map<QString, qint64> notDrawn;
    /// The part of the drawing the slide shows, in drawing units.
    QRectF view;
    /// The slide's size in bytes.
    qint64 slideBytes = 0;
    /// What the same picture takes written simply, a full vector record for
    /// every line: the measure of how small the slide was written.
    qint64 simpleBytes = 0;
};

/// A slide made from a drawing, and what went into it.
/// \since 2.1
struct ImportedSlide {
    /// The slide file's bytes (readSlide() reads them into a SlideStruct).
    QByteArray slide;
    /// What was drawn and what was not.
    ImportReport report;
};

/// Makes a slide of the drawing open in device, of a kind drawingKind()
/// tells. Refused, with why in *error: a device that holds no drawing of
/// those kinds, a drawing that cannot be read, options out of range, and a
/// drawing that draws nothing ("it draws nothing"). Everything a drawing can
/// ask for (nesting, repetition, curve segments, memory) is bounded. A DXF
/// drawing is read from where the device stands a piece at a time, never
/// held whole (an SVG document is: QtSvg reads it so); at most 1 GiB of
/// either is read.
/// \since 2.1
[[nodiscard]] LVIMAGES_EXPORT std::optional<ImportedSlide> importDrawing(QIODevice &device,
                                                                        const ImportOptions &options, QString *error);
/// The same for the drawing in the file at path.
/// \since 2.1
[[nodiscard]] LVIMAGES_EXPORT std::optional<ImportedSlide> importDrawingFile(const QString &path,
                                                                            const ImportOptions &options,
                                                                            QString *error);

/// One line on what the slide does not draw, by kind, largest count first
/// ("3 IMAGE entities and 1 proxy entity not drawn"); empty when it draws
/// everything.
/// \since 2.1
LVIMAGES_EXPORT QString notDrawnNotice(const ImportReport &report);

/// The report as a JSON object: the kind, what was drawn and not drawn by
/// kind, the view, the sizes and the options used.
/// \since 2.1
LVIMAGES_EXPORT QByteArray importReportJson(const ImportReport &report, const ImportOptions &options);

/// What became of one drawing of many.
/// \since 2.1
struct DrawingImport {
    /// The drawing's path, as given.
    QString path;
    /// Its slide, or none when it could not be made.
    std::optional<ImportedSlide> imported;
    /// Why not, when there is no slide.
    QString error;
};

/// Told of each drawing as it is done: the drawing, how many are done and
/// how many there are. Called on the thread that asked for the work, one
/// call at a time.
/// \since 2.1
using ImportProgress = std::function<void(const DrawingImport &done, int finished, int total)>;

/// Makes a slide of every drawing, as importDrawingFile() does, on up to
/// jobs threads at once (0 or less: one for each core), telling progress
/// (which may be empty) of each as it is done. The outcomes, in the order of
/// paths: one drawing that cannot be made stops none of the others.
/// \since 2.1
LVIMAGES_EXPORT std::vector<DrawingImport> importDrawings(const QStringList &paths, const ImportOptions &options,
                                                          int jobs, const ImportProgress &progress);

/// Makes slides of the drawings and puts those that could be made into the
/// slide library at library, each under its drawing's file name without the
/// last suffix, by the build's rules (ASCII letters upper case, cut to fit).
/// A library that does not exist is built (buildSlideLibrary()); one that
/// does takes them as one change (addLibraryEntries(), last, with existing
/// saying what a name already there does). Either way the library takes all
/// of them or none. The outcomes, in the order of paths, drawings that could
/// not be made among them (left out, their outcomes saying why); none, with
/// why in *error, when the library was not changed, and when no drawing
/// could be made ("none of the drawings could be made"). progress hears of
/// every drawing as it is done, before the library is changed.
/// \since 2.1
[[nodiscard]] LVIMAGES_EXPORT std::optional<std::vector<DrawingImport>>
importDrawingsIntoLibrary(const QString &library, const QStringList &paths, const ImportOptions &options,
                          const ChangeOptions &change, ExistingName existing, int jobs,
                          const ImportProgress &progress, QString *error);

} // namespace v2
} // namespace lv

#endif
