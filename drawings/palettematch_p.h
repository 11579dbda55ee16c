// The slide palette's colour nearest to a colour of a drawing (a DXF true
// colour, an SVG paint).
#ifndef LV_PALETTEMATCH_P_H
#define LV_PALETTEMATCH_P_H

#include <QRgb>

namespace lv {
inline namespace v2 {

// The palette number whose colour lies nearest rgb (alpha ignored), the
// lowest number of those as near.
int nearestPaletteColour(QRgb rgb);

} // namespace v2
} // namespace lv

#endif
