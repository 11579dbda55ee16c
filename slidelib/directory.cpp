// Reading a slide library's directory: into the host's chain of ImageList
// nodes, and into the library listing of the core.
#include "LvImagesCore.h"
#include "slidelibdirectory_p.h"
#include "fileio/failure_p.h"
#include "base/entryname_p.h"

#include <QFile>

#include <cstring>

namespace lv {
inline namespace v2 {

namespace {

void copyEntryName(const SlideLibEntry &entry, char *name)
{
    const int length = storedNameLength(entry.name, kSlideLibNameSize);
    std::memcpy(name, entry.name, static_cast<size_t>(length));
    name[length] = 0;
}

} // namespace

bool hasSlideLibSignature(const char *header)
{
    return CWin32_StdLib::_strnicmp(header, kSlideLibHeader, kSlideLibSignatureSize) == 0;
}

SlideLibHeader readSlideLibHeader(QIODevice &device)
{
    char header[kSlideLibHeaderSize] = {};
    if (device.read(header, kSlideLibHeaderSize) != kSlideLibHeaderSize)
        return SlideLibHeader::Short;
    return hasSlideLibSignature(header) ? SlideLibHeader::Read : SlideLibHeader::NotSignature;
}

bool readSlideLibHeader(QIODevice &device, QString *error)
{
    switch (readSlideLibHeader(device)) {
    case SlideLibHeader::Short:
        return failBecause(error, QStringLiteral("it is too short for a slide library header (32 bytes)"));
    case SlideLibHeader::NotSignature:
        return failBecause(error, QStringLiteral("it does not begin with the slide library signature"));
    case SlideLibHeader::Read:
        break;
    }
    return true;
}

bool readSlideLibraryListing(QIODevice &device, LibraryListing *listing, QString *error)
{
    if (!readSlideLibHeader(device, error))
        return false;
    listing->kind = LibraryKind::SlideLibrary;
    listing->fileSize = device.size();
    listing->entries.clear();
    walkSlideLibDirectory(device, [&](const SlideLibEntry &stored) {
        LibraryEntry entry;
        entry.name = QByteArray(stored.name, storedNameLength(stored.name, kSlideLibNameSize));
        entry.type = ImageType::Slide;
        entry.position = entryPosition(stored);
        listing->entries.push_back(std::move(entry));
        return true;
    });
    // Each slide runs to the next entry's data, the last to the end of the file.
    for (size_t i = 0; i < listing->entries.size(); ++i) {
        LibraryEntry &entry = listing->entries[i];
        const qint64 end = i + 1 < listing->entries.size() ? listing->entries[i + 1].position
                                                           : listing->fileSize;
        entry.size = end - entry.position;
    }
    return true;
}

int readSlideLibChain(QFile *file, ImageList *head)
{
    if (!file || !head || readSlideLibHeader(*file) != SlideLibHeader::Read)
        return 0;
    ImageList *last = nullptr;
    bool outOfMemory = false;
    walkSlideLibDirectory(*file, [&](const SlideLibEntry &entry) {
        ImageList *node = last ? static_cast<ImageList *>(odrxAlloc(sizeof(ImageList))) : head;
        if (!node) {
            outOfMemory = true;
            return false;
        }
        std::memset(node, 0, sizeof *node);
        if (last)
            last->next = node;
        node->type = quint16(ImageType::Slide);
        node->offset = entryPosition(entry);
        copyEntryName(entry, node->name);
        last = node;
        return true;
    });
    if (outOfMemory) {
        // A half-read chain is no use to any caller, and callers do not
        // release a chain whose reading failed: release it here.
        releaseSlideLibChain(*head);
        return 0;
    }
    return last ? 1 : 0;
}

void releaseSlideLibChain(ImageList &head)
{
    ImageList *node = head.next;
    while (node) {
        ImageList *following = node->next;
        odrxFree(node);
        node = following;
    }
    // The nodes are gone; a chain walked again from the head ends at once.
    head.next = nullptr;
}

} // namespace v2
} // namespace lv
