// Fetching one named entry of an image library for the host's metafile and
// bitmap holders, which hold nothing on this platform: the entry is found,
// and the holder answers as it answers everywhere.
#include "LvImagesCore.h"
#include "imagelibdirectory_p.h"
#include "base/entryname_p.h"

#include <QFile>

int LVLB_GetWMF(C_WMF &wmf, wchar_t const *libraryName, wchar_t const *entryName)
{
    if (!libraryName || !entryName)
        return 0;
    QFile file(static_cast<const QString &>(CLvString(libraryName)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The library type and the entry's type code are not asked for. The
    // lookup's comparison folds the case of each character, as the host's
    // wide comparison does, so both find the same entry.
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(file, lv::EntryNameMatcher(CLvString(entryName)));
    if (!lookup.found() || !file.seek(file.pos() + static_cast<qint64>(lookup.skip)))
        return 0;
    return wmf.OpenAldusWMF(&file) ? 1 : 0;
}

int LVLB_GetDIB(C_DIB &, wchar_t const *libraryName, wchar_t const *entryName)
{
    if (!libraryName || !entryName)
        return 0;
    QFile file(static_cast<const QString &>(CLvString(libraryName)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The host's reader reads as far as the first directory entry, looks at
    // nothing of it and fails: bitmaps reach the host through
    // LVLB_DrawBMPFromILB.
    lv::ImageLibHeader header;
    if (lv::readImageLibHeader(file, &header) == lv::ImageLibHeaderCheck::Read)
        file.read(lv::kImageLibEntrySize);
    return 0;
}
