// Reading an image library's header and directory, and the lookup that every
// reader of the format performs: walk the whole directory, take the first
// entry whose name matches ignoring case, and find its block by adding up the
// sizes of the entries before it. The listing and the location of an entry
// are what the kind-neutral readers of libraries/ call for this kind.
#ifndef LV_IMAGELIBDIRECTORY_P_H
#define LV_IMAGELIBDIRECTORY_P_H

#include "imagelibformat_p.h"
#include "base/directoryrecords_p.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstring>

namespace lv {
inline namespace v2 {

class EntryNameMatcher;

// Readers recognise an image library by its version field alone.
inline bool hasImageLibVersion(const char *header)
{
    ImageLibHeader h;
    std::memcpy(&h, header, sizeof h);
    return headerVersion(h) == kImageLibVersion;
}

enum class ImageLibHeaderCheck {
    Read,
    Short,        // fewer than 16 bytes
    WrongVersion, // version is not 1
    NoEntries,    // count is 0 or negative
};

// Reads the 16-byte header at the device's position.
ImageLibHeaderCheck readImageLibHeader(QIODevice &device, ImageLibHeader *header);

// Hands each of the count directory entries that follow the header to
// visit(entry), in order. Answers false when the file ends before all of them
// are read. The device is left just after the last entry read.
template<typename Visit>
bool walkImageLibDirectory(QIODevice &device, int32_t count, Visit &&visit)
{
    DirectoryRecordReader records(device, kImageLibEntrySize);
    for (int32_t i = 0; i < count; ++i) {
        const char *bytes = records.next();
        if (!bytes)
            return false;
        ImageLibEntry entry;
        std::memcpy(&entry, bytes, sizeof entry);
        visit(entry);
    }
    return true;
}

struct ImageEntryLookup {
    bool headerRead = false; // version 1 and at least one entry
    bool matched = false;    // an entry of that name was seen
    bool complete = false;   // every entry the header counts was read
    QByteArray name;         // of the first matching entry, as stored
    uint32_t size = 0;
    uint16_t type = 0;
    // Bytes of the data area before the entry's block. Summed in 64 bits, so
    // that a library past 4 GiB still finds its later blocks; a 32-bit sum
    // would wrap and point into an earlier block.
    quint64 skip = 0;

    bool found() const { return headerRead && matched && complete; }
};

// The lookup on the library whose header is at the device's position. When
// found() the device stands at the start of the data area, skip bytes before
// the entry's block.
ImageEntryLookup lookUpImageEntry(QIODevice &device, const EntryNameMatcher &wanted);

// The library that starts at the device's position 0, where the device
// stands: its listing, and the first entry whose name wanted matches with
// where its bytes lie (*found false when none does), failing with the reason.
bool readImageLibraryListing(QIODevice &device, LibraryListing *listing, QString *error);
bool locateImageLibraryEntry(QIODevice &device, const EntryNameMatcher &wanted, LibraryEntry *entry,
                             bool *found, QString *error);

} // namespace v2
} // namespace lv

#endif
