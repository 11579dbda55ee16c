// What a library holds, whatever its kind: its listing, an entry's bytes and
// a slide by name. The kind is told from the content, never from the name.
#include "LvImagesCore.h"
#include "base/plumbing_p.h"
#include "base/entryname_p.h"
// Each kind's listing and location of an entry are its own format's readers.
#include "imagelib/imagelibdirectory_p.h"
#include "slidelib/slidelibdirectory_p.h"
// A slide entry shorter than the slide header is refused before it is read.
#include "slides/slideformat_p.h"

#include <QFile>
#include <QTextCodec>

#include <cstring>

namespace lv {
inline namespace v1 {

namespace {

QString notALibrary()
{
    return QStringLiteral("it is neither a slide library nor an image library");
}

// The entry's block must lie inside the file before anything is sized by it.
bool checkBlock(const LibraryEntry &entry, qint64 fileSize, QString *error)
{
    if (entry.size < 0)
        return failWith(error, QStringLiteral("its entry \"%1\" has no length: the next entry's "
                                              "position comes before its own")
                                   .arg(libraryEntryName(entry)));
    if (entry.position < 0 || entry.position > fileSize || entry.size > fileSize - entry.position)
        return failWith(error, QStringLiteral("its entry \"%1\" claims %2 bytes at position %3, "
                                              "but the file has %4 bytes")
                                   .arg(libraryEntryName(entry))
                                   .arg(entry.size)
                                   .arg(entry.position)
                                   .arg(fileSize));
    return true;
}

bool openForReading(QFile &file, QString *error)
{
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return true;
}

} // namespace

bool readLibraryListing(QIODevice &device, LibraryListing *listing, QString *error)
{
    const LibraryKind kind = libraryKind(device);
    if (kind == LibraryKind::Neither)
        return failWith(error, notALibrary());
    device.seek(0);
    return kind == LibraryKind::SlideLibrary ? readSlideLibraryListing(device, listing, error)
                                             : readImageLibraryListing(device, listing, error);
}

bool readLibraryListingFile(const QString &path, LibraryListing *listing, QString *error)
{
    QFile file(path);
    return openForReading(file, error) && readLibraryListing(file, listing, error);
}

QString libraryEntryName(const LibraryEntry &entry)
{
    return QTextCodec::codecForLocale()->toUnicode(entry.name);
}

const char *imageTypeName(ImageType type)
{
    switch (type) {
    case ImageType::Bitmap:
        return "bitmap";
    case ImageType::Metafile:
        return "metafile";
    case ImageType::Slide:
        return "slide";
    }
    return nullptr;
}

std::optional<ImageType> imageTypeFromName(const QString &name)
{
    for (const ImageType type : {ImageType::Bitmap, ImageType::Metafile, ImageType::Slide})
        if (name == QLatin1String(imageTypeName(type)))
            return type;
    return std::nullopt;
}

int findLibraryEntry(const LibraryListing &listing, const QString &name)
{
    const EntryNameMatcher wanted(name);
    for (size_t i = 0; i < listing.entries.size(); ++i) {
        const QByteArray &stored = listing.entries[i].name;
        if (wanted.matches(stored.constData(), stored.size()))
            return int(i);
    }
    return -1;
}

bool readLibraryEntryBytes(QIODevice &device, const LibraryEntry &entry, QByteArray *bytes,
                           QString *error)
{
    if (!checkBlock(entry, device.size(), error))
        return false;
    if (entry.size >= INT_MAX)
        return failWith(error, QStringLiteral("its entry \"%1\" of %2 bytes is too large to hold in memory")
                                   .arg(libraryEntryName(entry))
                                   .arg(entry.size));
    if (!device.seek(entry.position))
        return failWith(error, QStringLiteral("its entry \"%1\" cannot be reached").arg(libraryEntryName(entry)));
    bytes->resize(int(entry.size));
    if (device.read(bytes->data(), entry.size) != entry.size) {
        bytes->clear();
        return failWith(error, QStringLiteral("its entry \"%1\" cannot be read whole").arg(libraryEntryName(entry)));
    }
    return true;
}

bool readLibrarySlide(QIODevice &device, const LibraryEntry &entry, SlideStruct &slide, QString *error)
{
    if (!checkBlock(entry, device.size(), error))
        return false;
    QString why;
    if (entry.size < kSlideHeaderSize)
        why = QStringLiteral("its %1 bytes are too few for a slide header (31 bytes)").arg(entry.size);
    else if (entry.size > INT32_MAX)
        why = QStringLiteral("its %1 bytes are more than a slide can hold").arg(entry.size);
    else if (!device.seek(entry.position))
        why = QStringLiteral("it cannot be reached");
    else if (readSlide(device, entry.size, slide, &why))
        return true;
    std::memset(&slide, 0, sizeof slide);
    return failWith(error, QStringLiteral("its entry \"%1\" is not a readable slide: %2")
                               .arg(libraryEntryName(entry), why));
}

bool locateLibraryEntry(QIODevice &device, const QString &name, LibraryEntry *entry, QString *error)
{
    const LibraryKind kind = libraryKind(device);
    if (kind == LibraryKind::Neither)
        return failWith(error, notALibrary());
    device.seek(0);
    return kind == LibraryKind::SlideLibrary ? locateSlideLibraryEntry(device, name, entry, error)
                                             : locateImageLibraryEntry(device, name, entry, error);
}

bool fetchLibrarySlide(const QString &path, const QString &name, SlideStruct &slide, QString *error)
{
    QFile file(path);
    LibraryEntry entry;
    return openForReading(file, error) && locateLibraryEntry(file, name, &entry, error)
           && readLibrarySlide(file, entry, slide, error);
}

} // namespace v1
} // namespace lv
