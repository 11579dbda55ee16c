// The picture of a loaded entry as lvview exports it and copies it: drawn by
// the core at a size asked for, or at the size proposed from the entry's own
// with its longer side held to kMaxProposedSide; written in any picture
// format Qt writes, or, for a slide, as SVG.
#ifndef LVVIEW_PICTUREEXPORT_H
#define LVVIEW_PICTUREEXPORT_H

#include "openedfile.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace lvview {

// The longest side proposed for export and copied to the clipboard, when the
// entry's own size is larger: a picture a clipboard or a dialog takes whole.
constexpr int kMaxProposedSide = 4096;

// The size of the entry at one to one: a slide's highX wide, a bitmap's own
// size; empty when there is nothing to draw.
QSize naturalPictureSize(const EntryContent &content);
// The size export and copy propose: the natural size, its longer side held
// to maxSide; a slide's in the core's proportions and within the limit of a
// picture drawn at once.
QSize proposedPictureSize(const EntryContent &content, int maxSide = kMaxProposedSide);
// The slide or bitmap drawn by the core at size on background; a null image
// for any other entry, or a size the core does not draw.
QImage drawnPicture(const EntryContent &content, QSize size, QColor background);
// What Copy Picture puts on the clipboard: the picture at the proposed size.
QImage copiedPicture(const EntryContent &content, QColor background);
// Writes the entry at size (a side of 0 follows its proportions, as the
// tool's --size) into path: SVG for a path ending in .svg, which only a
// slide is written as, else the picture format the ending names, PNG for an
// ending Qt does not write. False with the reason in *error, and nothing
// written, for a size past the core's limit or an entry that is not drawn.
bool exportPicture(const EntryContent &content, QColor background, const QString &path, QSize size,
                   QString *error);

} // namespace lvview

#endif
