// What the PDF writers share: a slide painted in vectors into a rectangle of
// any painter, at a given line width, and a page set up for a picture.
#ifndef LV_EXPORTS_P_H
#define LV_EXPORTS_P_H

#include "LvImagesCore.h"
#include "lvcore/exports.h"

#include <QPageLayout>
#include <QRectF>

class QPagedPaintDevice;

class QPainter;

namespace lv {
inline namespace v2 {

// The slide's shapes painted onto painter in vectors, fitted into target with
// its proportions and centred: lines lineWidth wide (in the painter's device
// units) with square ends, fills odd-even with their outlines, colours as
// renderSlideImage draws them on background. The slide must be one
// drawableSlide takes. Answers how much of the slide was drawn.
SlideDrawing paintSlideVectors(QPainter &painter, const SlideStruct &slide, const QRectF &target, QRgb background,
                               double lineWidth);

// The largest rectangle of picture's proportions within area, centred.
QRectF fittedRect(const QRectF &area, QSize picture);

// The page layout for a picture of the given proportions: the size asked
// for, turned as asked or from the picture's shape, with no margins of its
// own (pageArea keeps them).
QPageLayout pictureLayout(const QPageSize &size, PageOrientation orientation, double width, double height);

// Where a page's drawing goes on device, in its units from the corner of
// what it prints on: the page within margins of 10 mm, or within the
// device's own where those are wider (a printer's).
QRectF pageArea(const QPagedPaintDevice &device);

} // namespace v2
} // namespace lv

#endif
