// Fetching one named entry from a library of either kind in the form the host
// wants it: a slide into a C_SLD or a caller's SlideStruct, a bitmap decoded
// into a QPixmap, and the image type of an entry. The kind is told from the
// content; each kind's own lookup then finds the entry.
#include "LvImagesCore.h"
#include "librarytype_p.h"
// The host's path spelling, as every host entry point takes it.
#include "base/hostpath_p.h"
// The host's names are matched as every lookup matches them.
#include "base/entryname_p.h"
// An image library's entry is found by that format's own lookup, which reports
// where the entry's block lies without reading it; the core API reads a whole
// listing first.
#include "imagelib/imagelibdirectory_p.h"

#include <QFile>
#include <QPixmap>

#include <cstring>
#include <utility>

namespace {

// Callers keep library and image type codes in 16 bits, -1 arriving as 0xFFFF.
bool isImageLibrary(const QString &libraryName)
{
    return uint16_t(LVLB_GetLibraryType(CLvString(libraryName))) == lv::kImageLibraryCode;
}

// Hands a slide read into a temporary holder over to the caller's record, so
// that exactly one record owns the block; the holder is left empty.
void handOver(C_SLD &from, SlideStruct *to)
{
    std::memcpy(to, &from.slide, sizeof *to);
    std::memset(&from.slide, 0, sizeof from.slide);
}

} // namespace

int CLvImages::LVLB_GetSLDwithHandle(C_SLD &sld, QFile *file, QString slideName)
{
    if (!file)
        return 0;
    file->seek(0);
    // The kind is told as LVLB_GetLibraryTypeHandle tells it, from bytes that
    // stay buffered for the header read that follows: seeking back to them
    // would throw the buffer away and read them twice more.
    if (lv::libraryKind(*file) == lv::LibraryKind::SlideLibrary)
        return LVLB_GetSLDFromSLBwithHandle(sld, file, slideName);
    // Any other file is read as an image library; one of neither kind fails
    // at the header. The entry's type is not consulted: the slide reader
    // refuses a block that does not begin with a slide header.
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(*file, lv::EntryNameMatcher(slideName));
    if (lookup.headerRead && lookup.matched) {
        // A holder is expected empty; one that still holds a slide gives its
        // block back before it takes the next, so that no block is lost.
        CLvImages::DestroySlideData(&sld.slide);
        // Set at the match, and kept even when the directory then proves short.
        sld.slide.dataLength = static_cast<int32_t>(lookup.size);
    }
    if (!lookup.found())
        return 0;
    file->seek(file->pos() + static_cast<qint64>(lookup.skip));
    return sld.OpenSLD(file) ? 1 : 0;
}

int CLvImages::LVLB_GetSLD(C_SLD &sld, QString libraryName, QString slideName)
{
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly)) {
        // The default extension is appended always, also to a name that has
        // one, and the host decides where that name lies.
        CLvString candidate(libraryName);
        candidate += CLvString(L".slb");
        file.setFileName(GetLvSystemServices()->findFile(candidate, 0, nullptr, 0));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
    }
    return LVLB_GetSLDwithHandle(sld, &file, slideName);
}

int CLvImages::LVLB_GetSLDandStruct(SlideStruct *target, QString libraryName, QString slideName)
{
    if (!target)
        return 0;
    C_SLD temporary;
    std::memset(target, 0, sizeof *target);
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    if (!LVLB_GetSLD(temporary, libraryName, slideName) || !temporary.IsValid())
        return 0;
    handOver(temporary, target);
    return 1;
}

int CLvImages::LVLB_GetSlideStructFromILB(SlideStruct *target, QString libraryName, QString entryName)
{
    if (!target || libraryName.isEmpty() || entryName.isEmpty())
        return 0;
    // Slides of slide libraries come through LVLB_GetSLDandStruct.
    if (!isImageLibrary(libraryName))
        return 0;
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    C_SLD local;
    std::memset(target, 0, sizeof *target);
    // The entry's type is not consulted: the slide reader refuses a block
    // that does not begin with a slide header.
    if (!LVLB_GetSLDwithHandle(local, &file, entryName) || !local.IsValid())
        return 0;
    handOver(local, target);
    return 1;
}

int CLvImages::LVLB_DrawBMPFromILB(QPixmap &pixmap, QString libraryName, QString entryName)
{
    if (libraryName.isEmpty() || entryName.isEmpty())
        return 0;
    // Slides, metafiles, missing names and unreadable libraries stop here,
    // before any entry's data is read.
    if (!isImageLibrary(libraryName)
        || LVLB_GetImageType(libraryName, entryName) != int(lv::ImageType::Bitmap))
        return 0;
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(file, lv::EntryNameMatcher(entryName));
    if (!lookup.found())
        return 0;
    lv::LibraryEntry entry;
    entry.name = lookup.name;
    entry.type = lv::ImageType(lookup.type);
    entry.position = file.pos() + static_cast<qint64>(lookup.skip);
    entry.size = lookup.size;
    // Bytes the decoder cannot read, or a picture past the core's bound, leave
    // the pixmap as it was and answer 0, so that a caller learns of the
    // failure from the result.
    std::optional<QImage> bitmap = lv::readLibraryBitmap(file, entry, nullptr);
    if (!bitmap)
        return 0;
    QPixmap decoded = QPixmap::fromImage(std::move(*bitmap));
    if (decoded.isNull())
        return 0;
    pixmap = decoded;
    return 1;
}

int CLvImages::LVLB_GetImageType(QString libraryName, QString entryName)
{
    constexpr int kNotFound = -1;
    if (libraryName.isEmpty() || entryName.isEmpty())
        return kNotFound;
    // Every name of a slide library denotes a slide; it is not looked up.
    if (uint16_t(LVLB_GetLibraryType(CLvString(libraryName))) == lv::kSlideLibraryCode)
        return int(lv::ImageType::Slide);
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return kNotFound;
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(file, lv::EntryNameMatcher(entryName));
    if (lookup.matched && lookup.type > lv::kLastImageType)
        return kNotFound;
    return lookup.found() ? lookup.type : kNotFound;
}
