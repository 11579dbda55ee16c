// HATCH: reading its groups into the model (a DxfHatch), and drawing it: its
// boundary paths cut into rings, and the area they close filled, or crossed
// by the lines of its pattern.
#ifndef LV_DXFHATCH_P_H
#define LV_DXFHATCH_P_H

#include "dxfgroups_p.h"
#include "dxfmodel_p.h"

#include "drawings/drawingreader_p.h"

#include <QTransform>

namespace lv {
inline namespace v2 {

// Takes a HATCH's groups, past those every entity has, in the order the
// entity writes them: what a code means depends on where in the entity it
// stands (10 is the elevation point, a vertex, an edge's start or centre, a
// control point or a seed point).
class DxfHatchReader
{
public:
    void take(const DxfGroup &group);
    DxfHatch hatch() const { return m_hatch; }

private:
    enum class Part { Head, Paths, Pattern, Seeds };
    DxfHatchPath *path() { return m_hatch.paths.empty() ? nullptr : &m_hatch.paths.back(); }
    DxfHatchEdge *edge();
    void takeEdgeGroup(DxfHatchEdge &edge, const DxfGroup &group);
    void takePatternGroup(const DxfGroup &group);

    DxfHatch m_hatch;
    Part m_part = Part::Head;
    bool m_bulges = false; // whether the polyline path being read gives bulges
};

// Where a hatch lands: from its own coordinates at its elevation onto the
// world's XY plane, how finely its curves are cut there, and its colour.
struct DxfHatchPlacement {
    QTransform toXY;
    double tolerance = 0; // in its own units; 0 while the extents are learned
    int colour = 7;
};

// Draws hatch into pass.sink. False when it leaves out what it asks for: no
// boundary that closes an area, or points beyond any drawing's reach.
bool drawDxfHatch(const DxfHatch &hatch, const DxfHatchPlacement &placement, const DrawPass &pass);

} // namespace v2
} // namespace lv

#endif
