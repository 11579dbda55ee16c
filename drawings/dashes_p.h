// Cutting a line into the dashes of a pattern, as linetypes (DXF) and dash
// arrays (SVG) ask.
#ifndef LV_DASHES_P_H
#define LV_DASHES_P_H

#include <QPolygonF>

#include <vector>

namespace lv {
inline namespace v2 {

// The dashes of line: pattern holds lengths along the line, alternately
// drawn and left out, starting with a drawn one, repeated to the end; a
// length of 0 is a dot. The pattern starts offset into itself. A pattern
// whose repeat is no longer than minimumRepeat (or that has no gaps) draws
// the whole line: dashes shorter than a dot would only make it fainter. A
// line of more repeats than a bound draws whole, too.
std::vector<QPolygonF> dashed(const QPolygonF &line, const std::vector<double> &pattern, double offset,
                              double minimumRepeat);

} // namespace v2
} // namespace lv

#endif
