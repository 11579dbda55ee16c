/// \file
/// Drawing slides and bitmaps into pictures and SVG, picture sizes, contact
/// sheets and thumbnails.
#ifndef LVCORE_DRAWING_H
#define LVCORE_DRAWING_H

#include "lvcore/libraries.h"

#include "lvimages_export.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <optional>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

// Drawing slides

/// How much of a slide a drawing shows.
/// \since 2.0
enum class SlideDrawing {
    Whole,    ///< Every record was interpreted.
    CutShort, ///< A record ran past the end of the data: only the records before it were drawn.
};

/// Interprets the slide's records onto painter, fitted into the rectangle
/// (x1, y1)-(x2, y2) of the painter's device, and answers how much of the
/// slide was drawn. A colour equal to background draws in its complement. The
/// painter's window, viewport, pen and brush are left as the slide set them.
/// A painter that is not active, or a rectangle too small to draw in, draws
/// nothing while the records are still interpreted. Fails, drawing nothing,
/// for a record without data ("it holds no slide") or with an unknown test
/// number (the reader's "it is not a slide: its test number is ..." sentence).
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlideDrawing> paintSlide(QPainter &painter, const SlideStruct &slide,
                                                                     int x1, int y1, int x2, int y2,
                                                                     QRgb background, QString *error);

/// The largest picture renderSlideImage and renderSlideSvg make: 2^26 pixels
/// (8192 x 8192, 256 MiB of 32-bit pixels).
/// \since 1.0
constexpr qint64 kMaxPicturePixels = qint64(1) << 26;
/// The longest side of a picture renderSlideImage and renderSlideSvg make.
/// \since 1.0
constexpr int kMaxPictureSide = 32768;

/// Whether a picture of size may be made: each side 1 to kMaxPictureSide and
/// at most kMaxPicturePixels pixels; when not, the sentence saying so in
/// *error.
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool pictureSizeAllowed(QSize size, QString *error);

/// A picture size as a person types it: WIDTHxHEIGHT, WIDTH or xHEIGHT, in
/// pixels, each side given at least 1 (spaces around the sides are taken); a
/// side left out is 0, for slideImageSize or bitmapImageSize to give from the
/// other. Fails for any other text, with
/// `the size is WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not "TEXT"` in
/// *error. Whether the size may be drawn is pictureSizeAllowed's to say.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QSize> parsePictureSize(const QString &text, QString *error);

/// A picture of a slide and how much of the slide it shows.
/// \since 2.0
struct SlidePicture {
    QImage image;         ///< The picture.
    SlideDrawing drawing; ///< Whole, or cut short: the records before the cut alone.
};

/// The slide drawn over a picture of the given size filled with background
/// (with an alpha channel when background is not opaque). The picture is
/// drawn with QImage and QPainter alone, so that several threads may draw at
/// once. A slide cut short still gives the picture of the records before the
/// cut (SlideDrawing::CutShort), for a caller that shows what it can. Fails,
/// with the sentence in *error, for a slide paintSlide refuses, a size
/// pictureSizeAllowed refuses, or a picture there is no memory for.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlidePicture> renderSlideImage(const SlideStruct &slide, QSize size,
                                                                           QColor background, QString *error);

/// The largest whole picture renderSlideImagePart draws a part of: each side
/// at most 2^20, so that a viewer may zoom far into a slide while it draws
/// only what it shows.
/// \since 1.0
constexpr int kMaxPartedPictureSide = 1 << 20;

/// The pixels of part (a rectangle of the picture, clipped to it) as
/// renderSlideImage draws them in a picture of the given size, drawn alone in
/// a picture of part's size: the same pixels, except that a pixel of a
/// slanting line may land on its neighbour (the painter's transform rounds in
/// floating point, from another origin); the whole picture asked for as a
/// part is exactly renderSlideImage's. Fails, with the sentence in *error, for
/// a slide paintSlide refuses, a whole size with a side under 1 or past
/// kMaxPartedPictureSide, a part outside the picture, a part
/// pictureSizeAllowed refuses, or a picture there is no memory for.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlidePicture> renderSlideImagePart(const SlideStruct &slide, QSize size,
                                                                               QRect part, QColor background,
                                                                               QString *error);

/// An SVG document of a slide and how much of the slide it shows.
/// \since 2.0
struct SlideSvg {
    QByteArray svg;       ///< The SVG document, in UTF-8.
    SlideDrawing drawing; ///< Whole, or cut short: the records before the cut alone.
};

/// The slide as an SVG document of the given size on a background; a slide
/// cut short gives the records before the cut, as renderSlideImage. Fails as
/// renderSlideImage does, for a slide paintSlide refuses or a size
/// pictureSizeAllowed refuses.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<SlideSvg> renderSlideSvg(const SlideStruct &slide, QSize size,
                                                                     QColor background, QString *error);

/// The picture size the core proposes for the slide at width pixels wide
/// (held to 1 to kMaxPictureSide): that width and the height the slide's
/// proportions give it, as the renderer fits the slide (its corner points on
/// the picture's first and last pixels), or, where that picture would pass
/// pictureSizeAllowed, a smaller one in those proportions within the limit
/// (slideImageSizeWithin a box of width by kMaxPictureSide). Always a size
/// renderSlideImage takes. A side is never under 1 pixel: a slide whose
/// proportions give a side less than that gets 1, where it draws as the host
/// draws it into so thin a rectangle.
/// \since 1.0
LVIMAGES_EXPORT QSize slideImageSize(const SlideStruct &slide, int width);

/// A picture size for the slide from a wanted one: a side given as 0 is the
/// one the slide's proportions give for the other side (both 0: as 0 x 0).
/// The size is the caller's: it may pass the limit, which pictureSizeAllowed
/// tells before drawing.
/// \since 1.0
LVIMAGES_EXPORT QSize slideImageSize(const SlideStruct &slide, QSize wanted);

/// The largest picture size in the slide's proportions (as slideImageSize
/// gives them) that fits within box: box's width, unless the height that width
/// gives passes box's height, then box's height. Held within the limit
/// pictureSizeAllowed sets: box is taken as at most kMaxPictureSide a side,
/// and a picture of too many pixels is shrunk, both sides by the square root
/// of the excess, in the same proportions.
/// \since 1.0
LVIMAGES_EXPORT QSize slideImageSizeWithin(const SlideStruct &slide, QSize box);

/// A picture of the given size filled with background and the bitmap drawn in
/// its middle, scaled to fit while keeping its proportions: a bitmap takes the
/// place a slide would, as render and the sheet draw them. The picture has an
/// alpha channel when background is not opaque. Fails when no picture of that
/// size can be made, with `a picture of W x H pixels cannot be made` in
/// *error.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QImage> fitBitmapImage(const QImage &bitmap, QSize size,
                                                                   QColor background, QString *error);

/// A picture size for a bitmap from a wanted one: a side given as 0 is the one
/// the bitmap's proportions give for the other; both 0, the bitmap's own size,
/// or where a side of it is longer than kMaxPictureSide, the size in its
/// proportions whose longer side is that: for a bitmap readLibraryBitmap
/// decoded, always a size pictureSizeAllowed takes.
/// \since 1.0
LVIMAGES_EXPORT QSize bitmapImageSize(const QImage &bitmap, QSize wanted);

/// The layout of a contact sheet: every slide (and bitmap) of a library drawn
/// into a cell of a grid, in directory order, with its name centred under it.
/// \since 1.0
struct SheetLayout {
    QSize picture = QSize(160, 120); ///< The drawing area of one cell.
    int columns = 0;                 ///< Columns of the grid; 0: about as many columns as rows.
    QColor background = Qt::black;   ///< Behind each drawing, as render uses it.
};

/// The contact sheet of the library at path. Labels are the names decoded in
/// the encoding asked for, drawn in a font that has Chinese, Japanese and
/// Korean characters when one is installed; an entry that cannot be drawn
/// gets a note in its cell instead. Fails, with the sentence in *error, for a
/// cell with a side under 1 or past 32767 pixels, a file that cannot be
/// opened or listed as a library, a library without entries, or a sheet too
/// large for one picture.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QImage> renderLibrarySheet(const QString &path,
                                                                       const SheetLayout &layout,
                                                                       const NameEncoding &encoding,
                                                                       QString *error);

// ---------------------------------------------------------------------------
// Thumbnails

/// The longest side a thumbnail may have: four times the largest size of the
/// freedesktop thumbnail cache (1024), enough for a preview on a dense screen.
/// \since 1.0
constexpr int kMaxThumbnailSide = 4096;

/// A small picture of the file at path, whose kind is told from its content:
/// a slide file's slide; a slide library's first slide; an image library's
/// first slide entry or, when it holds none, its first bitmap entry. A slide
/// is drawn on black at the size whose longer side is maxSide, in the
/// proportions slideImageSize gives it (a slide cut short is drawn up to the
/// cut). A bitmap is never enlarged: within maxSide it keeps its own size, a
/// larger one is scaled down to a longer side of maxSide, its proportions
/// kept and its transparent pixels transparent. Fails, with one sentence in
/// *error, for a maxSide outside 1 to kMaxThumbnailSide, a file that cannot
/// be opened or is of none of the three kinds, a library without entries or
/// with neither slide nor bitmap, and a first slide or bitmap that cannot be
/// read or drawn (no later entry is tried in its place).
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QImage> renderThumbnail(const QString &path, int maxSide,
                                                                    QString *error);

} // namespace v2
} // namespace lv

#endif
