// Drawing a DXF drawing's entities into a sink: each in the colour, linetype
// and layer state it resolves to through the inserts that place it, its
// curves cut into lines within the walk's tolerance, and each kind counted as
// drawn or not drawn.
#ifndef LV_DXFDRAWER_P_H
#define LV_DXFDRAWER_P_H

#include "dxfmodel_p.h"

#include "drawings/drawingreader_p.h"

#include <QRectF>
#include <QSize>

#include <cmath>
#include <vector>

namespace lv {
inline namespace v2 {

// What a walk needs besides the drawing.
struct DxfDrawSettings {
    // By layer: whether the layers asked for include it.
    std::vector<bool> layerWanted;
};

// Draws the entities of lists, in order, into pass.sink.
void drawDxfEntities(const DxfDrawing &drawing, const std::vector<const DxfEntityList *> &lists,
                     const DxfDrawSettings &settings, const DrawPass &pass);

// Points further out than this are left out with whatever they belong to:
// no drawing reaches them, and an insert scaled past them would only make
// the view of everything else a point.
constexpr double kDxfMaxCoordinate = 1e18;

// Cutting curves and dashes, shared with the drawing of hatches
// (dxfhatch.cpp).

// How many lines an arc of radius through sweep radians is cut into so that
// none strays more than tolerance from it; with no tolerance, a share of the
// radius.
int arcSegments(double radius, double sweep, double tolerance);

// Where a curve from start to end (radians, any finite size) starts, in
// [0, 2 pi), and how far it turns counterclockwise, in (0, 2 pi]: one that
// ends where it starts goes all the way round.
struct Sweep {
    double start = 0, sweep = 2 * M_PI;
};
Sweep sweepBetween(double start, double end);
// Degrees (any finite size, up to DXF's largest) as radians in (-2 pi, 2 pi).
double radiansOf(double degrees);

// The points of spline within tolerance (with none, a share of its size);
// none when it has fewer than two points to go by.
std::vector<DxfPoint> splinePoints(const DxfSpline &spline, double tolerance);

// A DXF linetype as dashed() takes it: drawn and left-out lengths in turn,
// starting with a drawn one, and how far into that the line starts.
struct DashPattern {
    std::vector<double> lengths;
    double offset = 0;
};

// The pattern of a linetype's elements (group 49: dashes positive, gaps
// negative, dots 0); no lengths for a continuous line.
DashPattern dashPatternOf(const std::vector<double> &elements);

// Whether the entity places a block (INSERT, DIMENSION).
inline bool placesBlock(const DxfEntity &entity)
{
    return entity.kind == DxfKind::Insert || entity.kind == DxfKind::Dimension;
}

} // namespace v2
} // namespace lv

#endif
