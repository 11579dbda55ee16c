// What the contact sheet and the catalogue draw for an entry: its slide, its
// bitmap, or a note saying why there is no picture; and the font names are
// shown in. Both pictures of a library say the same of the same entry.
#ifndef LV_ENTRYDRAWING_P_H
#define LV_ENTRYDRAWING_P_H

#include "LvImagesCore.h"
#include "slides/heldslide_p.h"

#include <QFont>
#include <QImage>
#include <QString>

class QIODevice;

namespace lv {
inline namespace v2 {

// An entry read to be drawn: a slide that draws whole, a bitmap, or neither
// and the note its cell shows instead.
struct EntryToDraw {
    HeldSlide slide;   // its data is set for a slide entry that draws whole
    QImage bitmap;     // not null for a bitmap entry that decodes
    QString note;      // for every other entry: why it is not drawn
    bool isSlide() const { return slide.slide.data != nullptr; }
};

// Reads entry from the library open in device into *into (an empty one).
void readEntryToDraw(QIODevice &device, const LibraryEntry &entry, EntryToDraw *into);

// Names come in every script: Latin letters from DejaVu, and Chinese,
// Japanese and Korean characters from WenQuanYi Micro Hei (or Noto Sans CJK),
// whichever is installed. The caller sets the size.
QFont nameFont();

} // namespace v2
} // namespace lv

#endif
