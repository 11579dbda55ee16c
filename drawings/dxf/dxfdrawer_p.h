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

#include <vector>

namespace lv {
inline namespace v2 {

// What a walk needs besides the drawing.
struct DxfDrawSettings {
    // By layer: whether the layers asked for include it.
    std::vector<bool> layerWanted;
    // The part of the drawing the slide will show, when known (the window
    // asked for, or the extents the first walk found), and the slide's
    // screen: XLINEs and RAYs are drawn long enough to cross them.
    std::optional<QRectF> view;
    QSize screen;
};

// Draws the entities of lists, in order, into pass.sink.
void drawDxfEntities(const DxfDrawing &drawing, const std::vector<const std::vector<DxfEntity> *> &lists,
                     const DxfDrawSettings &settings, const DrawPass &pass);

// Whether the entity places a block (INSERT, DIMENSION).
inline bool placesBlock(const DxfEntity &entity)
{
    return entity.kind == DxfKind::Insert || entity.kind == DxfKind::Dimension;
}

} // namespace v2
} // namespace lv

#endif
