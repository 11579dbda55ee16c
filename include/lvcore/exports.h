/// \file lvcore/exports.h
/// Slides out to other programs: a slide as a DXF drawing a CAD program
/// edits, a slide or a bitmap as a page of vector PDF, and a whole library as
/// a printable PDF catalogue.
#ifndef LVCORE_EXPORTS_H
#define LVCORE_EXPORTS_H

#include "lvcore/drawing.h"
#include "lvimages_export.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPageSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QPagedPaintDevice;

namespace lv {
inline namespace v2 {

// ---------------------------------------------------------------------------
// DXF

/// A DXF drawing of a slide and how much of the slide it holds.
/// \since 2.2
struct SlideDxf {
    QByteArray dxf;       ///< The drawing, ASCII DXF of AutoCAD 2004 (AC1018).
    SlideDrawing drawing; ///< Whole, or cut short: the records before the cut alone.
};

/// The slide as a DXF drawing: every line, point and fill it draws, in model
/// space on layer 0, one slide dot to scale drawing units, the slide's lower
/// left corner at the origin. Lines that join end to end in one colour make
/// one polyline (a single line a LINE); a line of no length is a POINT; a
/// fill of three or four corners is a SOLID, of more a solid HATCH, its
/// vertices as the slide gives them. Colours are the slide's numbers (the
/// slide palette is DXF's); colour 0, and the black of what is drawn before
/// the first colour record, are true-colour black, since DXF's colour 0 means
/// BYBLOCK. Fails, with the sentence in *error, for a slide paintSlide
/// refuses, a scale that is not a number above 0, or a drawing past 2 GB.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlideDxf> renderSlideDxf(const SlideStruct &slide, double scale,
                                                                     QString *error);

// ---------------------------------------------------------------------------
// PDF

/// Which way up a page is printed.
/// \since 2.2
enum class PageOrientation {
    FromShape, ///< Landscape for a picture wider than it is tall, else portrait.
    Portrait,  ///< Taller than wide.
    Landscape, ///< Wider than tall.
};

/// A page as a person names it: "A4", "A3", "letter" (case ignored), or
/// "WxHmm" in millimetres (such as "210x297mm", fractions allowed, each side
/// 10 to 5000), a sheet of paper either way up (an orientation turns it).
/// Fails for anything else, with the sentence in *error.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<QPageSize> parsePageSize(const QString &text, QString *error);

/// How a picture is put on a page of PDF.
/// \since 2.2
struct PdfPage {
    QPageSize size = QPageSize(QPageSize::A4);               ///< The paper.
    PageOrientation orientation = PageOrientation::FromShape; ///< Which way up.
    /// Behind the picture, over the whole page. A slide colour equal to it is
    /// drawn in its complement, as in every picture of a slide: on white,
    /// colour 7 is black.
    QColor background = Qt::white;
    QString title; ///< The document's title, as a PDF reader shows it.
};

/// The width of a slide's lines in a PDF, in points: a quarter point, one
/// pixel of a page seen at 288 dots per inch, where a page draws what a
/// picture of a slide at that size draws.
/// \since 2.2
constexpr double kPdfLineWidth = 0.25;

/// A one-page PDF of a slide and how much of the slide it shows.
/// \since 2.2
struct SlidePdf {
    QByteArray pdf;       ///< The document.
    SlideDrawing drawing; ///< Whole, or cut short: the records before the cut alone.
};

/// The slide on one page of PDF, in vectors: fitted within margins of 10 mm
/// with its proportions, centred, on the background, lines
/// kPdfLineWidth wide with square ends. Fails, with the sentence in *error,
/// for a slide paintSlide refuses.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlidePdf> renderSlidePdf(const SlideStruct &slide, const PdfPage &page,
                                                                     QString *error);

/// The bitmap on one page of PDF, every pixel of it, fitted within the page's
/// margins (10 mm) with its proportions and centred, over the background.
/// Fails for a null bitmap, with the sentence in *error.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<QByteArray> renderBitmapPdf(const QImage &bitmap, const PdfPage &page,
                                                                        QString *error);

// ---------------------------------------------------------------------------
// Catalogues

/// How a catalogue lays out a library on its pages.
/// \since 2.2
struct CatalogueLayout {
    int columns = 4; ///< Cells across a page, 1 to 50.
    int rows = 6;    ///< Cells down a page, 1 to 50.
    /// Behind every drawing (as PdfPage::background); the page itself is white.
    QColor background = Qt::white;
    /// The header of every page, beside "page N of M"; empty: the library's
    /// file name.
    QString title;
};

/// Where a catalogue has got to: pages done of all, for a progress bar.
/// \since 2.2
using CatalogueProgress = std::function<void(int done, int pages)>;

/// The catalogue of the library at path drawn onto device, a page for every
/// columns x rows entries: each cell the entry's picture (a slide in vectors,
/// a bitmap as an image) with its name under it, decoded in the encoding
/// asked for as lvimages list shows it, in a font with Chinese, Japanese and
/// Korean characters when one is installed; and on every page a header with
/// the title and "page N of M". The device's own page size and orientation
/// are used, as a printer's dialog set them, within margins of 10 mm (or the
/// device's own, where wider). The page's header is 10 mm tall, then the
/// cells share the rest evenly; a cell's drawing is inset 1.5 mm, above a
/// band of 4.5 mm for the name. An entry that cannot be drawn
/// gets a note in its cell. Only one page's drawing is held at a time.
/// Answers the number of pages. Fails, with the sentence in *error, for a
/// grid outside 1 to 50 either way, a file that cannot be opened or listed as
/// a library, a library without entries, or a device that cannot be drawn on.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<int> paintLibraryCatalogue(QPagedPaintDevice &device,
                                                                      const QString &path,
                                                                      const CatalogueLayout &layout,
                                                                      const NameEncoding &encoding,
                                                                      const CatalogueProgress &progress,
                                                                      QString *error);

/// The catalogue of the library at path as a PDF written into out, on pages
/// of the given size (PageOrientation::FromShape is portrait). Fails as
/// paintLibraryCatalogue does, or when out cannot be written.
/// \since 2.2
[[nodiscard]] LVIMAGES_EXPORT std::optional<int> writeLibraryCatalogue(QIODevice &out, const QString &path,
                                                                      const QPageSize &size,
                                                                      PageOrientation orientation,
                                                                      const CatalogueLayout &layout,
                                                                      const NameEncoding &encoding,
                                                                      const CatalogueProgress &progress,
                                                                      QString *error);

} // namespace v2
} // namespace lv

#endif
