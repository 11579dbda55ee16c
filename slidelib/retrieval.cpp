// Fetching one named slide from a slide library: the host's retrieval entry
// points that take a slide library alone, and the core's one-pass location of
// a slide library entry.
#include "LvImagesCore.h"
#include "slidelibdirectory_p.h"
#include "base/entryname_p.h"
#include "base/hostpath_p.h"

#include <QFile>

#include <cstring>

namespace lv {
inline namespace v1 {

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
    const EntryNameMatcher::Glance glance = wanted.glance(kSlideLibNameSize);
    walkSlideLibDirectory(device, [&](const SlideLibEntry &stored) {
        if (match.matched) {
            match.followed = true;
            match.nextPosition = entryPosition(stored);
            return false;
        }
        if (!glance.differs(stored.name) && wanted.matches(stored.name, kSlideLibNameSize)) {
            match.matched = true;
            match.name = QByteArray(stored.name, storedNameLength(stored.name, kSlideLibNameSize));
            match.position = entryPosition(stored);
        }
        return true;
    });
    return match;
}

} // namespace

bool locateSlideLibraryEntry(QIODevice &device, const EntryNameMatcher &wanted, LibraryEntry *entry,
                             bool *found, QString *error)
{
    if (!readSlideLibHeader(device, error))
        return false;
    const SlideLibMatch match = matchSlideLibEntry(device, wanted);
    *found = match.matched;
    if (!match.matched)
        return true;
    entry->name = match.name;
    entry->type = ImageType::Slide;
    entry->position = match.position;
    // The last slide runs to the end of the file.
    entry->size = (match.followed ? qint64(match.nextPosition) : device.size()) - entry->position;
    return true;
}

} // namespace v1
} // namespace lv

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
    // A holder is expected empty; one that still holds a slide gives its block
    // back before it takes the next, so that no block is lost.
    CLvImages::DestroySlideData(&sld.slide);
    sld.slide.dataLength = static_cast<int32_t>(end - match.position);
    return OpenSlideFileHandle(file, &sld.slide);
}

int CLvImages::LVLB_GetSLDFromSLB(C_SLD &sld, QString libraryName, QString slideName)
{
    if (libraryName.isEmpty() || slideName.isEmpty())
        return 0;
    QFile file(lv::hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return LVLB_GetSLDFromSLBwithHandle(sld, &file, slideName);
}
