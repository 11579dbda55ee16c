// Fetching one named slide from a slide library or an image library into a
// C_SLD or a caller's SlideStruct: the host's five retrieval entry points and
// the core's location of a slide library entry.
#include "LvImagesCore.h"
#include "entryname_p.h"
#include "libraries_p.h"
#include "slidelibdirectory_p.h"
// Slides are also kept in image libraries, found by that format's lookup.
#include "imagelib/imagelibdirectory_p.h"

#include <QFile>

#include <cstring>

namespace lv {

namespace {

// The first directory entry whose name matches, and the position of the entry
// that follows it in the directory, which is where the matched slide ends.
struct SlideLibMatch {
    bool matched = false;
    bool followed = false;
    QByteArray name; // as stored
    uint32_t position = 0;
    uint32_t nextPosition = 0;
};

// Walks the directory after the header, stopping at the entry after the
// first match: a fetch reads no node-per-entry chain and nothing past what it
// needs, yet sees the same entries, and so the same ends, as the chain does.
SlideLibMatch matchSlideLibEntry(QIODevice &device, const EntryNameMatcher &wanted)
{
    SlideLibMatch match;
    walkSlideLibDirectory(device, [&](const SlideLibEntry &stored) {
        if (match.matched) {
            match.followed = true;
            match.nextPosition = entryPosition(stored);
            return false;
        }
        if (wanted.matches(stored.name, kSlideLibNameSize)) {
            match.matched = true;
            match.name = QByteArray(stored.name, storedNameLength(stored.name, kSlideLibNameSize));
            match.position = entryPosition(stored);
        }
        return true;
    });
    return match;
}

} // namespace

bool locateSlideLibraryEntry(QIODevice &device, const QString &name, LibraryEntry *entry,
                             QString *error)
{
    if (!readSlideLibHeader(device, error))
        return false;
    const SlideLibMatch match = matchSlideLibEntry(device, EntryNameMatcher(name));
    if (!match.matched)
        return failWith(error, QStringLiteral("it holds no entry named \"%1\"").arg(name));
    entry->name = match.name;
    entry->type = kSlideEntry;
    entry->position = match.position;
    // The last slide runs to the end of the file.
    entry->size = (match.followed ? qint64(match.nextPosition) : device.size()) - entry->position;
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
    if (lv::readSlideLibHeader(*file) != lv::SlideLibHeader::Read)
        return 0;
    const lv::SlideLibMatch match = lv::matchSlideLibEntry(*file, lv::EntryNameMatcher(slideName));
    if (!match.matched)
        return 0;
    // An offset past the end shows up as a failed read.
    file->seek(match.position);
    // Taken in 32 bits and stored as it comes: a length of zero or less makes
    // the reader take the file's size, and its check against the bytes left
    // then fails the read.
    const uint32_t end = match.followed ? match.nextPosition : static_cast<uint32_t>(file->size());
    releaseHeldSlide(sld);
    sld.slide.dataLength = static_cast<int32_t>(end - match.position);
    return OpenSlideFileHandle(file, &sld.slide);
}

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
