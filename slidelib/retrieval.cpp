// Fetching one named slide from a slide library or an image library into a
// C_SLD or a caller's SlideStruct: the host's five retrieval entry points and
// the core's location of a slide library entry.
#include "LvImagesCore.h"
#include "entryname_p.h"
#include "libraries_p.h"
#include "slidelibdirectory_p.h"
// Slides are also kept in image libraries, found by that format's lookup.
#include "../imagelib/imagelibdirectory_p.h"

#include <QFile>

#include <cstring>

namespace lv {

bool locateSlideLibraryEntry(QIODevice &device, const QString &name, LibraryEntry *entry,
                             QString *error)
{
    if (!readSlideLibHeader(device, error))
        return false;
    const EntryNameMatcher wanted(name);
    bool matched = false;
    qint64 end = -1;
    walkSlideLibDirectory(device, [&](const SlideLibEntry &stored) {
        if (matched) {
            end = entryPosition(stored);
            return false;
        }
        if (wanted.matches(stored.name, kSlideLibNameSize)) {
            matched = true;
            entry->name = QByteArray(stored.name, storedNameLength(stored.name, kSlideLibNameSize));
            entry->type = kSlideEntryType;
            entry->position = entryPosition(stored);
        }
        return true;
    });
    if (!matched)
        return failWith(error, QStringLiteral("it holds no entry named \"%1\"").arg(name));
    // The last slide runs to the end of the file.
    entry->size = (end < 0 ? device.size() : end) - entry->position;
    return true;
}

} // namespace lv

namespace {

// Paths pass through the host's string class before they are opened.
QString hostPath(const QString &path)
{
    return static_cast<const QString &>(CLvString(path));
}

// A holder is expected empty; one that still holds a slide gives its block
// back before it takes the next, so that no block is lost.
void releaseHeldSlide(C_SLD &sld)
{
    CLvImages::DestroySlideData(&sld.slide);
}

// Hands a slide read into a temporary holder over to the caller's record, so
// that exactly one record owns the block.
void handOver(C_SLD &from, SlideStruct *to)
{
    std::memcpy(to, &from.slide, sizeof *to);
    std::memset(&from.slide, 0, sizeof from.slide);
}

} // namespace

int CLvImages::LVLB_GetSLDFromSLBwithHandle(C_SLD &sld, QFile *file, QString slideName)
{
    if (!file || slideName.isEmpty())
        return 0;
    ImageList head;
    const lv::EntryNameMatcher wanted(slideName);
    ImageList *node = nullptr;
    if (!lv::readSlideLibChain(file, &head, &wanted, &node))
        return 0;
    int result = 0;
    if (node) {
        // An offset past the end shows up as a failed read.
        file->seek(node->offset);
        // Taken in 32 bits and stored as it comes: a length of zero or less
        // makes the reader take the file's size, and its check against the
        // bytes left then fails the read.
        const uint32_t end = node->next ? node->next->offset : static_cast<uint32_t>(file->size());
        releaseHeldSlide(sld);
        sld.slide.dataLength = static_cast<int32_t>(end - node->offset);
        result = OpenSlideFileHandle(file, &sld.slide);
    }
    DelEntryLibList(&head);
    return result;
}

int CLvImages::LVLB_GetSLDwithHandle(C_SLD &sld, QFile *file, QString slideName)
{
    constexpr int kSlideLibraryCode = 4;
    if (!file)
        return 0;
    file->seek(0);
    const int type = LVLB_GetLibraryTypeHandle(file);
    file->seek(0);
    if (type == kSlideLibraryCode)
        return LVLB_GetSLDFromSLBwithHandle(sld, file, slideName);
    // Any other file is read as an image library; one of neither kind fails
    // at the header. The entry's type is not consulted: the slide reader
    // refuses a block that does not begin with a slide header.
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(*file, slideName);
    if (lookup.headerRead && lookup.matched) {
        releaseHeldSlide(sld);
        // Set at the match, and kept even when the directory then proves short.
        sld.slide.dataLength = static_cast<int32_t>(lookup.size);
    }
    if (!lookup.found())
        return 0;
    file->seek(file->pos() + static_cast<qint64>(lookup.skip));
    return sld.OpenSLD(file) ? 1 : 0;
}

int CLvImages::LVLB_GetSLDFromSLB(C_SLD &sld, QString libraryName, QString slideName)
{
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    QFile file(hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return LVLB_GetSLDFromSLBwithHandle(sld, &file, slideName);
}

int CLvImages::LVLB_GetSLD(C_SLD &sld, QString libraryName, QString slideName)
{
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    QFile file(hostPath(libraryName));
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
