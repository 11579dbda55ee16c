// Finding one named slide in a slide library in one pass over its directory,
// without a listing: where its bytes lie and how many there are.
#include "LvImagesCore.h"
#include "slidelibdirectory_p.h"
#include "base/entryname_p.h"

namespace lv {
inline namespace v2 {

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

} // namespace v2
} // namespace lv
