// What the readers of both library kinds share inside the core: the failure
// sentence they hand up, and the listing and fetching of each kind, which the
// kind-neutral functions of LvImagesCore.h dispatch to.
#ifndef LV_LIBRARIES_P_H
#define LV_LIBRARIES_P_H

#include "LvImagesCore.h"

namespace lv {

inline bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Each reads the library that starts at the device's position 0, which is
// where the device stands.
bool readSlideLibraryListing(QIODevice &device, LibraryListing *listing, QString *error);
bool readImageLibraryListing(QIODevice &device, LibraryListing *listing, QString *error);

// Finds the first entry named name and reports where its bytes lie, without
// building a listing: a fetch from a large directory stays one pass over it.
bool locateSlideLibraryEntry(QIODevice &device, const QString &name, LibraryEntry *entry,
                             QString *error);
bool locateImageLibraryEntry(QIODevice &device, const QString &name, LibraryEntry *entry,
                             QString *error);

} // namespace lv

#endif
