// What a library holds, whatever its kind: its listing, an entry's bytes and
// a slide by name. The kind is told from the content, never from the name.
#include "LvImagesCore.h"
#include "fileio/failure_p.h"
#include "base/entryname_p.h"
// Each kind's listing and location of an entry are its own format's readers.
#include "imagelib/imagelibdirectory_p.h"
#include "slidelib/slidelibdirectory_p.h"
// A slide entry shorter than the slide header is refused before it is read.
#include "slides/slideformat_p.h"

#include <QFile>

#include <cstring>

namespace lv {
inline namespace v2 {

namespace {

// The one sentence both readLibraryListing and locateLibraryEntry give when libraryKind answers
// Neither.
QString notALibrary()
{
    return QStringLiteral("it is neither a slide library nor an image library");
}

// A directory read from a library cut short places entries, or their ends,
// past the end of the file: such an entry is marked, and its size counts the
// bytes present, so that a listing never shows a size the file cannot hold.
void markCutShort(LibraryEntry &entry, qint64 fileSize)
{
    // A negative position is left untouched here; checkBlock refuses it later.
    if (entry.position < 0)
        return;
    if (entry.position >= fileSize) {
        // An entry starting past the end, or at the very end with a nonzero size, is cut. With
        // fileSize 100: position 100 and size 0 is an empty entry and not cut; position 100 and
        // size 20 gives claimedSize 20 and size 0. A negative size here becomes claimedSize 0.
        entry.cut = entry.position > fileSize || entry.size != 0;
        if (entry.cut) {
            entry.claimedSize = qMax<qint64>(0, entry.size);
            entry.size = 0;
        }
    } else if (entry.size > fileSize - entry.position) {
        // This branch trims an entry that starts inside the file but runs past its end. Example:
        // fileSize 100, position 90, size 30 gives claimedSize 30 and size 10. A negative size
        // never takes this branch and is left for checkBlock.
        entry.cut = true;
        entry.claimedSize = entry.size;
        entry.size = fileSize - entry.position;
    }
}

// The entry's block must lie inside the file before anything is sized by it.
bool checkBlock(const LibraryEntry &entry, qint64 fileSize, QString *error)
{
    // The cut cases come first because markCutShort has already replaced their size with the bytes
    // present; their messages use claimedSize instead.
    if (entry.cut && entry.position >= fileSize)
        return failBecause(error, QStringLiteral("its entry \"%1\" is cut off: the file ends at byte %2, before the "
                                                 "entry's data at byte %3")
                                      .arg(libraryEntryName(entry))
                                      .arg(fileSize)
                                      .arg(entry.position));
    if (entry.cut)
        return failBecause(error, QStringLiteral("its entry \"%1\" is cut short: it claims %2 bytes at position %3, "
                                                 "but the file ends at byte %4, %5 bytes into them")
                                      .arg(libraryEntryName(entry))
                                      .arg(entry.claimedSize)
                                      .arg(entry.position)
                                      .arg(fileSize)
                                      .arg(fileSize - entry.position));
    // A negative size gets here only when it was not marked cut.
    if (entry.size < 0)
        return failBecause(error, QStringLiteral("its entry \"%1\" has no length: the next entry's "
                                                 "position comes before its own")
                                      .arg(libraryEntryName(entry)));
    // The test is written as size > fileSize - position, not position + size > fileSize, so a huge
    // size cannot overflow qint64. It also catches a negative position, and an entry whose bounds
    // exceed a fileSize other than the one it was marked against.
    if (entry.position < 0 || entry.position > fileSize || entry.size > fileSize - entry.position)
        return failBecause(error, QStringLiteral("its entry \"%1\" claims %2 bytes at position %3, "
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
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return true;
}

} // namespace

std::optional<LibraryListing> readLibraryListing(QIODevice &device, const NameEncoding &encoding, QString *error)
{
    const LibraryKind kind = libraryKind(device);
    if (kind == LibraryKind::Neither)
        return nothingBecause(error, notALibrary());
    // The directory readers are handed the device from its start, whatever position the kind test
    // left.
    device.seek(0);
    LibraryListing listing;
    const bool read = kind == LibraryKind::SlideLibrary ? readSlideLibraryListing(device, &listing, error)
                                                        : readImageLibraryListing(device, &listing, error);
    if (!read)
        return std::nullopt;
    // The marks use the file size the listing reader recorded, so every listed size fits the file.
    for (LibraryEntry &entry : listing.entries)
        markCutShort(entry, listing.fileSize);
    // All raw names go to chooseNameCodec together so one codec is chosen for the whole library.
    // Each entry then keeps a copy, so libraryEntryName can display a lone entry.
    std::vector<QByteArray> names;
    names.reserve(listing.entries.size());
    for (const LibraryEntry &entry : listing.entries)
        names.push_back(entry.name);
    listing.names = chooseNameCodec(encoding, names);
    for (LibraryEntry &entry : listing.entries)
        entry.names = listing.names;
    return listing;
}

std::optional<LibraryListing> readLibraryListingFile(const QString &path, const NameEncoding &encoding,
                                                     QString *error)
{
    QFile file(path);
    if (!openForReading(file, error))
        return std::nullopt;
    return readLibraryListing(file, encoding, error);
}

QString libraryEntryName(const LibraryEntry &entry)
{
    return entry.names.display(entry.name);
}

std::optional<QString> imageTypeName(ImageType type)
{
    switch (type) {
    case ImageType::Bitmap:
        return QStringLiteral("bitmap");
    case ImageType::Metafile:
        return QStringLiteral("metafile");
    case ImageType::Slide:
        return QStringLiteral("slide");
    }
    // Reached for a type number outside the three kinds, such as one read from a damaged
    // directory; readEntryToDraw then shows "image type N".
    return std::nullopt;
}

std::optional<ImageType> imageTypeFromName(const QString &name, QString *error)
{
    // The comparison is exact and case-sensitive: "Bitmap" is refused.
    for (const ImageType type : {ImageType::Bitmap, ImageType::Metafile, ImageType::Slide})
        if (name == imageTypeName(type))
            return type;
    return nothingBecause(error,
                          QStringLiteral("\"%1\" is no kind of image: the kinds are bitmap, metafile and slide").arg(name));
}

std::vector<int> selectLibraryEntries(const LibraryListing &listing, const EntrySelector &selector)
{
    std::vector<int> chosen;
    const int count = int(listing.entries.size());
    if (selector.kind == EntrySelector::Kind::Position) {
        // Positions are 1-based. With 3 entries, #3 gives index 2; #0 and #4 give nothing.
        if (selector.position >= 1 && selector.position <= count)
            chosen.push_back(selector.position - 1);
        return chosen;
    }
    // No name bytes means the typed name cannot be written in the library's encoding, so no entry
    // can match. noSuchEntry then gives unwritableWhy.
    if (!selector.name)
        return chosen;
    const NameCodec names = listing.names;
    for (int i = 0; i < count; ++i) {
        const QByteArray &stored = listing.entries[size_t(i)].name;
        // ExactName compares stored bytes. Pattern matches the typed text through the codec. A
        // plain name uses the codec's own sameness rule.
        const bool matches = selector.kind == EntrySelector::Kind::ExactName ? stored == *selector.name
                             : selector.kind == EntrySelector::Kind::Pattern ? names.matchesPattern(stored, selector.typed)
                                                                             : names.sameName(stored, *selector.name);
        if (matches)
            chosen.push_back(i);
    }
    return chosen;
}

std::optional<int> findLibraryEntry(const LibraryListing &listing, const QString &typed, QString *error)
{
    const std::optional<EntrySelector> selector = parseEntrySelector(typed, listing.names, error);
    if (!selector)
        return std::nullopt;
    const std::vector<int> chosen = selectLibraryEntries(listing, *selector);
    if (chosen.empty())
        return nothingBecause(error, noSuchEntry(listing, *selector));
    // When several entries match, the first in directory order is taken.
    return chosen.front();
}

QString noSuchEntry(const LibraryListing &listing, const EntrySelector &selector)
{
    if (selector.kind == EntrySelector::Kind::Position)
        return QStringLiteral("it has no entry #%1: it holds %2").arg(selector.position).arg(listing.entries.size());
    QString sentence = selector.kind == EntrySelector::Kind::Pattern
                           ? QStringLiteral("no entry's name matches \"%1\"").arg(selector.typed)
                           : QStringLiteral("it holds no entry named \"%1\"").arg(selector.typed);
    if (!selector.name)
        sentence += QStringLiteral(" (its names are in %1: %2)").arg(listing.names.name(), selector.unwritableWhy);
    return sentence;
}

bool checkLibraryEntry(const LibraryEntry &entry, qint64 fileSize, QString *error)
{
    // Lets a caller, such as planExtraction, check an entry's bounds without reading it.
    return checkBlock(entry, fileSize, error);
}

std::optional<QByteArray> readLibraryEntryBytes(QIODevice &device, const LibraryEntry &entry, QString *error)
{
    if (!checkBlock(entry, device.size(), error))
        return std::nullopt;
    // QByteArray sizes are int, so an entry of INT_MAX bytes or more cannot be held.
    if (entry.size >= INT_MAX)
        return nothingBecause(error, QStringLiteral("its entry \"%1\" of %2 bytes is too large to hold in memory")
                                         .arg(libraryEntryName(entry))
                                         .arg(entry.size));
    if (!device.seek(entry.position))
        return nothingBecause(error,
                              QStringLiteral("its entry \"%1\" cannot be reached").arg(libraryEntryName(entry)));
    // Leaving the array uninitialised is harmless, because anything short of a full read is
    // refused just below.
    QByteArray bytes(int(entry.size), Qt::Uninitialized);
    if (device.read(bytes.data(), entry.size) != entry.size)
        return nothingBecause(error,
                              QStringLiteral("its entry \"%1\" cannot be read whole").arg(libraryEntryName(entry)));
    return bytes;
}

bool readLibrarySlide(QIODevice &device, const LibraryEntry &entry, SlideStruct *slide, QString *error)
{
    if (!checkBlock(entry, device.size(), error))
        return false;
    QString why;
    // The header check is 31 bytes. readSlide is then given entry.size as the slide's total
    // length, read from the entry's position. A slide longer than INT32_MAX bytes is refused
    // before reading.
    if (entry.size < kSlideHeaderSize)
        why = QStringLiteral("its %1 bytes are too few for a slide header (31 bytes)").arg(entry.size);
    else if (entry.size > INT32_MAX)
        why = QStringLiteral("its %1 bytes are more than a slide can hold").arg(entry.size);
    else if (!device.seek(entry.position))
        why = QStringLiteral("it cannot be reached");
    else if (readSlide(device, entry.size, slide, &why))
        return true;
    // This runs on every failure, including those before readSlide was reached, so a failed call
    // always leaves *slide zeroed.
    std::memset(slide, 0, sizeof *slide);
    return failBecause(error, QStringLiteral("its entry \"%1\" is not a readable slide: %2")
                                  .arg(libraryEntryName(entry), why));
}

namespace {

// A name typed in ASCII alone is the same bytes in every encoding names are
// taken in, and matches only names of ASCII bytes, which read alike in all of
// them: such a name needs no encoding, and is found in one pass over the
// directory, without a listing. Anything else needs the listing first.
std::optional<QByteArray> asciiName(const QString &typed, const NameEncoding &encoding)
{
    // Without a chosen encoding the locale's stands in, since only the selector's kind and bytes
    // matter here.
    const NameCodec names(encoding.textCodec().value_or(localeEncoding()));
    const std::optional<EntrySelector> selector = parseEntrySelector(typed, names, nullptr);
    // Only a plain name qualifies: not a position, pattern or exact-bytes selector, nor an empty
    // name or one holding a NUL byte.
    if (!selector || selector->kind != EntrySelector::Kind::Name || !selector->name || selector->name->isEmpty()
        || selector->name->contains('\0'))
        return std::nullopt;
    // A single byte of 0x80 or above sends the lookup through the full listing.
    for (const char c : *selector->name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    return selector->name;
}

} // namespace

std::optional<LibraryEntry> locateLibraryEntry(QIODevice &device, const QString &typed, const NameEncoding &encoding,
                                               QString *error)
{
    const LibraryKind kind = libraryKind(device);
    if (kind == LibraryKind::Neither)
        return nothingBecause(error, notALibrary());
    // The directory must be read from its start after the kind test.
    device.seek(0);
    if (const std::optional<QByteArray> ascii = asciiName(typed, encoding)) {
        const EntryNameMatcher wanted = EntryNameMatcher::asciiBytes(*ascii);
        LibraryEntry entry;
        bool found = false;
        // read reports whether the directory could be walked at all; found reports whether the
        // name was in it.
        const bool read = kind == LibraryKind::SlideLibrary
                              ? locateSlideLibraryEntry(device, wanted, &entry, &found, error)
                              : locateImageLibraryEntry(device, wanted, &entry, &found, error);
        if (!read)
            return std::nullopt;
        if (!found)
            return nothingBecause(error, QStringLiteral("it holds no entry named \"%1\"").arg(typed));
        // An entry found without a listing was never marked, so it is marked here against the
        // device's size.
        markCutShort(entry, device.size());
        return entry;
    }
    // For anything else the listing is read first, so the typed text is parsed with the codec
    // chosen for this library.
    const std::optional<LibraryListing> listing = readLibraryListing(device, encoding, error);
    if (!listing)
        return std::nullopt;
    const std::optional<int> index = findLibraryEntry(*listing, typed, error);
    if (!index)
        return std::nullopt;
    return listing->entries[size_t(*index)];
}

bool fetchLibrarySlide(const QString &path, const QString &typed, const NameEncoding &encoding, SlideStruct *slide,
                       QString *error)
{
    QFile file(path);
    if (!openForReading(file, error))
        return false;
    const std::optional<LibraryEntry> entry = locateLibraryEntry(file, typed, encoding, error);
    // readLibrarySlide runs only after the entry is located, and *error holds the reason from
    // whichever step failed.
    return entry && readLibrarySlide(file, *entry, slide, error);
}

} // namespace v2
} // namespace lv
