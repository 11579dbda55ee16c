// Reading a slide library's header and walking its directory, shared by the
// host's directory chain, slide retrieval and the library listing, so that
// every reader agrees on where a directory ends. The listing and the location
// of an entry are what the kind-neutral readers of libraries/ call for this
// kind.
#ifndef LV_SLIDELIBDIRECTORY_P_H
#define LV_SLIDELIBDIRECTORY_P_H

#include "LvImagesCore.h"
#include "base/directoryrecords_p.h"
#include "slidelibformat_p.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace lv {
inline namespace v2 {

class EntryNameMatcher;

// The first 25 bytes of header are the signature, letters in any case.
bool hasSlideLibSignature(const char *header);

enum class SlideLibHeader {
    Read,
    Short,        // fewer than 32 bytes
    NotSignature, // the first 25 bytes are not the signature
};

// Reads the 32-byte header at the device's position.
SlideLibHeader readSlideLibHeader(QIODevice &device);
// The same, failing with the reason.
bool readSlideLibHeader(QIODevice &device, QString *error);

// The library that starts at the device's position 0, where the device
// stands: its listing, and the first entry whose name wanted matches with
// where its bytes lie, found in one pass without a listing (*found false
// when none does).
bool readSlideLibraryListing(QIODevice &device, LibraryListing *listing, QString *error);
bool locateSlideLibraryEntry(QIODevice &device, const EntryNameMatcher &wanted, LibraryEntry *entry,
                             bool *found, QString *error);

// GetSlideLibListHandle: the directory read into a chain of nodes.
int readSlideLibChain(QFile *file, ImageList *head);
// Frees every node after head, which stays, and ends the chain at head.
void releaseSlideLibChain(ImageList &head);

// Hands the directory entries that follow the header to visit, in file order,
// until the directory ends: at an entry whose name begins with a 0 byte, at
// the end of the file, or where the data of an entry already read begins.
// That last end is for libraries written without a terminating entry: their
// first slide follows the last entry directly, and a slide header read as an
// entry would make a bogus entry and cut the real last slide short. In
// libraries with a terminating entry it never comes into play, as no slide
// lies inside the directory. visit answers false to stop early. The device
// is left just after the last entry read (after the terminating one).
static_assert(alignof(SlideLibEntry) == 1, "an entry is read where it lies in the buffer");

template<typename Visit>
void walkSlideLibDirectory(QIODevice &device, Visit &&visit)
{
    DirectoryRecordReader records(device, kSlideLibEntrySize);
    qint64 firstData = -1;
    for (;;) {
        int count = 0;
        const char *run = records.run(&count);
        if (!run)
            return;
        qint64 position = records.position();
        for (int i = 0; i < count; ++i, position += kSlideLibEntrySize) {
            if (position == firstData) {
                records.take(i);
                return;
            }
            // Entries are byte arrays throughout, so one is read where it lies.
            const SlideLibEntry &entry = *reinterpret_cast<const SlideLibEntry *>(run + i * kSlideLibEntrySize);
            if (entry.name[0] == 0) {
                records.take(i + 1);
                return;
            }
            const qint64 data = entryPosition(entry);
            firstData = firstData < 0 ? data : std::min(firstData, data);
            if (!visit(entry)) {
                records.take(i + 1);
                return;
            }
        }
        records.take(count);
    }
}

} // namespace v2
} // namespace lv

#endif
