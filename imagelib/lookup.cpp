// Finding entries of an image library: the lookup shared by every reader, and
// the listing and location of entries for the core.
#include "LvImagesCore.h"
#include "imagelibdirectory_p.h"
#include "fileio/failure_p.h"
#include "base/entryname_p.h"

namespace lv {
inline namespace v2 {

namespace {

// Offset of the data area: the header and count entries of 272 bytes.
qint64 dataAreaStart(int32_t count)
{
    return kImageLibHeaderSize + qint64(kImageLibEntrySize) * count;
}

bool explainHeader(ImageLibHeaderCheck check, const ImageLibHeader &header, QString *error)
{
    switch (check) {
    case ImageLibHeaderCheck::Read:
        return true;
    case ImageLibHeaderCheck::Short:
        return failBecause(error, QStringLiteral("it is too short for an image library header (16 bytes)"));
    case ImageLibHeaderCheck::WrongVersion:
        return failBecause(error, QStringLiteral("it is not an image library: its version is %1, not 1")
                                      .arg(headerVersion(header)));
    case ImageLibHeaderCheck::NoEntries:
        return failBecause(error, QStringLiteral("its header counts %1 entries").arg(headerCount(header)));
    }
    return false;
}

QString shortDirectory(int read, int32_t count)
{
    return QStringLiteral("its directory ends after %1 of the %2 entries its header counts")
        .arg(read)
        .arg(count);
}

} // namespace

ImageLibHeaderCheck readImageLibHeader(QIODevice &device, ImageLibHeader *header)
{
    if (device.read(reinterpret_cast<char *>(header), kImageLibHeaderSize) != kImageLibHeaderSize)
        return ImageLibHeaderCheck::Short;
    if (headerVersion(*header) != kImageLibVersion)
        return ImageLibHeaderCheck::WrongVersion;
    if (headerCount(*header) <= 0)
        return ImageLibHeaderCheck::NoEntries;
    return ImageLibHeaderCheck::Read;
}

ImageEntryLookup lookUpImageEntry(QIODevice &device, const EntryNameMatcher &wanted)
{
    ImageEntryLookup lookup;
    ImageLibHeader header;
    if (readImageLibHeader(device, &header) != ImageLibHeaderCheck::Read)
        return lookup;
    lookup.headerRead = true;
    // The whole directory is read even after a match: a directory shorter
    // than its count fails every lookup, near its beginning too.
    lookup.complete = walkImageLibDirectory(device, headerCount(header), [&](const ImageLibEntry &entry) {
        if (lookup.matched)
            return;
        if (wanted.matches(entry.name, kImageLibNameSize)) {
            lookup.matched = true;
            lookup.name = QByteArray(entry.name, storedNameLength(entry.name, kImageLibNameSize));
            lookup.size = entrySize(entry);
            lookup.type = entryType(entry);
        } else {
            lookup.skip += entrySize(entry);
        }
    });
    return lookup;
}

bool readImageLibraryListing(QIODevice &device, LibraryListing *listing, QString *error)
{
    ImageLibHeader header;
    const ImageLibHeaderCheck check = readImageLibHeader(device, &header);
    listing->kind = LibraryKind::ImageLibrary;
    listing->fileSize = device.size();
    listing->entries.clear();
    // A library without entries lists as empty; every other header fault fails.
    if (check == ImageLibHeaderCheck::NoEntries && headerCount(header) == 0)
        return true;
    if (!explainHeader(check, header, error))
        return false;
    const int32_t count = headerCount(header);
    // The count never sizes the listing by itself: at most as many entries as
    // the file has room for.
    listing->entries.reserve(static_cast<size_t>(
        qBound<qint64>(0, (listing->fileSize - kImageLibHeaderSize) / kImageLibEntrySize, count)));
    qint64 position = dataAreaStart(count);
    const bool complete = walkImageLibDirectory(device, count, [&](const ImageLibEntry &stored) {
        LibraryEntry entry;
        entry.name = QByteArray(stored.name, storedNameLength(stored.name, kImageLibNameSize));
        entry.type = ImageType(entryType(stored));
        entry.position = position;
        entry.size = entrySize(stored);
        position += entry.size;
        listing->entries.push_back(std::move(entry));
    });
    if (!complete)
        return failBecause(error, shortDirectory(int(listing->entries.size()), count));
    return true;
}

bool locateImageLibraryEntry(QIODevice &device, const EntryNameMatcher &wanted, LibraryEntry *entry,
                             bool *found, QString *error)
{
    ImageLibHeader header;
    const ImageLibHeaderCheck check = readImageLibHeader(device, &header);
    *found = false;
    // A library without entries has none to find; every other header fault fails.
    if (check == ImageLibHeaderCheck::NoEntries && headerCount(header) == 0)
        return true;
    if (!explainHeader(check, header, error))
        return false;
    device.seek(0);
    const ImageEntryLookup lookup = lookUpImageEntry(device, wanted);
    if (!lookup.complete)
        return failBecause(error, shortDirectory(int((device.pos() - kImageLibHeaderSize) / kImageLibEntrySize),
                                                 headerCount(header)));
    *found = lookup.matched;
    if (!lookup.matched)
        return true;
    entry->name = lookup.name;
    entry->type = ImageType(lookup.type);
    entry->position = dataAreaStart(headerCount(header)) + qint64(lookup.skip);
    entry->size = lookup.size;
    return true;
}

} // namespace v2
} // namespace lv
