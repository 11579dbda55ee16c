// The host's image library entry points: adding and deleting an entry, and
// fetching one for the metafile and bitmap holders, which hold nothing on
// this platform: the entry is found, and the holder answers as it answers
// everywhere. Changes are the core's.
#include "LvImagesCore.h"
// The holders read from where the image library's lookup leaves the file,
// which the core API does not show.
#include "imagelib/imagelibdirectory_p.h"
#include "imagelib/imagelibeditor_p.h"
// The host's names are matched as every lookup matches them.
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

int CLvImages::LVLB_AddImageLib(QString const &libraryName, QString const &entryName,
                                QString const &dataFileName, unsigned short type)
{
    return lv::hostAddImageEntry(libraryName, entryName, dataFileName, lv::ImageType(type)) ? 1 : 0;
}

int CLvImages::LVLB_DelImageLib(QString const &libraryName, QString const &entryName)
{
    return lv::hostDeleteImageEntry(libraryName, entryName) ? 1 : 0;
}
