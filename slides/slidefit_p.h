// Where a slide lands in a picture and the colours it is drawn in: shared by
// the raster renderer and the SVG writer, so that both draw the same picture.
// The renderer's polygon fill is also the one the host's PolygonFill makes.
#ifndef LV_SLIDEFIT_P_H
#define LV_SLIDEFIT_P_H

#include "LvImages.h"

#include <QColor>
#include <QImage>
#include <QPolygon>

#include <cstdint>
#include <optional>

class QPainter;

namespace lv {
inline namespace v2 {

// Where the slide lands in the target rectangle. Degenerate geometry (an empty
// rectangle, a slide of zero dots, sizes past the int range) is not drawable:
// its records are still interpreted, but nothing is painted.
struct SlideFit {
    bool drawable = false;
    int width = 0;  // w'
    int height = 0; // h'
    int viewportX = 0;
    int viewportY = 0;
    double scale = 0;
};

// The slide of highX by highY dots fitted into (x1, y1)-(x2, y2): scaled
// uniformly, centred along the other axis, its Y axis up from viewportY.
SlideFit fitSlide(int x1, int y1, int x2, int y2, uint16_t highX, uint16_t highY);

// Whether the renderers take slide: it holds records and a test number the
// reader knows; if not, why in *error.
bool drawableSlide(const SlideStruct &slide, QString *error);

// A picture of size filled with background, in the format a raster pixmap
// takes when filled so (with an alpha channel when background is not opaque),
// so that a picture and a pixmap draw the same pixels; none, with why in
// *error, when there is no memory for it.
std::optional<QImage> filledPicture(QSize size, const QColor &background, QString *error);

// The colour of a palette number; one equal to the background is drawn in its
// complement.
QColor paletteColour(int number, QRgb background);

// A solid odd-even fill of polygon in colour, its outline in a cosmetic pen
// of the same colour.
void fillPolygon(QPainter &painter, const QColor &colour, const QPolygon &polygon);

} // namespace v2
} // namespace lv

#endif
