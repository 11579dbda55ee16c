/// \file lvcore/libraries.h
/// Reading libraries of either kind: their kind, directory, entries and what
/// an entry holds.
#ifndef LVCORE_LIBRARIES_H
#define LVCORE_LIBRARIES_H

#include "lvcore/names.h"
#include "lvcore/slides.h"

#include "lvimages_export.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

/// The kinds of image library entries, by the codes the format stores. An
/// entry read from a file may carry a code no reader knows (see
/// imageTypeName()).
/// \since 1.0
enum class ImageType : quint16 {
    Bitmap = 0,   ///< A picture in a format the picture decoder reads.
    Metafile = 1, ///< A Windows metafile, placeable or standard.
    Slide = 2,    ///< A slide; also the type of every slide library entry.
};

/// The name of an image type: "bitmap", "metafile" or "slide"; none for a
/// code no reader knows.
/// \since 2.0 (a QString, none instead of a null pointer)
LVIMAGES_EXPORT std::optional<QString> imageTypeName(ImageType type);

/// The image type named "bitmap", "metafile" or "slide" (exactly, in lower
/// case); none for any other name, with why in *error.
/// \since 2.0 (takes \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<ImageType> imageTypeFromName(const QString &name, QString *error);

/// The image type a data file's content suggests: a placeable metafile by
/// its key, a bitmap for anything the picture decoder recognises, a slide by
/// its header; nothing is consumed or decoded. None when the file cannot be
/// opened ("it cannot be opened: WHY" in *error) or its content suggests no
/// type ("its kind of image cannot be told from its content").
/// \since 2.0 (takes \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<ImageType> guessImageType(const QString &dataFile, QString *error);

/// Whether the data file's content is of the given type: a slide the slide
/// reader accepts, a picture Qt's image reader recognises, or a metafile with
/// a placeable or a standard Windows metafile header. If not, *error says
/// why in one sentence ("it is not a bitmap: ...", or "it cannot be opened:
/// WHY").
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool checkImageContent(const QString &dataFile, ImageType type, QString *error);


// ---------------------------------------------------------------------------
// Libraries

/// The kind of a library file, told from its content.
/// \since 1.0
enum class LibraryKind {
    Neither,      ///< Neither kind: not a library this system reads.
    SlideLibrary, ///< A slide library.
    ImageLibrary, ///< An image library.
};

/// The kind of the file open in device, told from its first bytes as the
/// host's type query tells it (an image library's version field first, then
/// the slide library signature). Nothing is consumed: the position is kept.
/// A file of neither kind is LibraryKind::Neither, an answer rather than a
/// failure.
/// \since 1.0
LVIMAGES_EXPORT LibraryKind libraryKind(QIODevice &device);

/// One entry of a library's directory.
/// \since 1.0
struct LibraryEntry {
    /// The name as stored: 8-bit text in the library's encoding.
    QByteArray name;
    /// The encoding chosen for the library's names when it was read (see
    /// NameCodec; the locale's until one is chosen).
    /// \since 2.0 (in place of a codec that was null for the locale's)
    NameCodec names = NameCodec(localeEncoding());
    /// The entry's image type (ImageType::Slide in a slide library).
    ImageType type = ImageType::Slide;
    /// Absolute offset of the entry's bytes.
    qint64 position = 0;
    /// Bytes of the entry. In a slide library: up to the next entry's position
    /// or, for the last entry, the end of the file; zero or less when the
    /// directory's positions go backwards.
    qint64 size = 0;
    /// The file ends before the entry's data does (a library cut short): size
    /// then counts only the bytes present, 0 when the data would begin past
    /// the end. Set by readLibraryListing() and locateLibraryEntry().
    bool cut = false;
    /// For an entry cut short, the bytes the directory gives the entry (0
    /// when the data would begin past the end, where the claim is unknown for
    /// a slide library's last entry).
    qint64 claimedSize = 0;
};

/// The directory of a library, as readLibraryListing() reads it.
/// \since 1.0
struct LibraryListing {
    /// The library's kind (never LibraryKind::Neither once read).
    LibraryKind kind = LibraryKind::Neither;
    /// The size of the file the listing was read from, in bytes.
    qint64 fileSize = 0;
    /// The entries, in directory order.
    std::vector<LibraryEntry> entries;
    /// The encoding of the names, as chosen when the listing was read.
    /// \since 2.0 (in place of a codec that was null for the locale's)
    NameCodec names = NameCodec(localeEncoding());
};

/// The directory of the library open in device, of either kind, its names'
/// encoding chosen as asked (see chooseNameCodec()). Entries whose data the
/// file cuts short are marked (LibraryEntry::cut). None when the file is
/// neither kind of library ("it is neither a slide library nor an image
/// library") or its directory cannot be read, with why in *error.
/// \since 2.0 (the listing returned; the encoding before \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<LibraryListing>
readLibraryListing(QIODevice &device, const NameEncoding &encoding, QString *error);
/// The same for the library at path; none also when it cannot be opened
/// ("it cannot be opened: WHY").
/// \since 2.0 (the listing returned; the encoding before \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<LibraryListing>
readLibraryListingFile(const QString &path, const NameEncoding &encoding, QString *error);
/// The stored name as a person reads it (NameCodec::display()), in the
/// encoding chosen for its library.
/// \since 1.0
LVIMAGES_EXPORT QString libraryEntryName(const LibraryEntry &entry);
/// Indexes of every entry the selector picks, in directory order: by name,
/// compared as bytes (NameCodec::sameName(), or exactly for =NAME), by
/// pattern, or the one entry at a position. Empty when it picks none
/// (noSuchEntry() says why).
/// \since 1.0
LVIMAGES_EXPORT std::vector<int> selectLibraryEntries(const LibraryListing &listing,
                                                      const EntrySelector &selector);
/// Index of the first entry a typed selector (NAME, =NAME or \#N) picks. None
/// when it is malformed (the sentence parseEntrySelector() gives) or picks
/// none (the sentence noSuchEntry() gives), in *error.
/// \since 2.0 (none instead of -1; takes \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<int> findLibraryEntry(const LibraryListing &listing,
                                                                  const QString &typed, QString *error);
/// The first entry a typed selector (NAME, =NAME or \#N) picks, of the
/// library open in device, either kind; the names read in the encoding asked
/// for. A name typed in ASCII alone is found in one pass over the directory,
/// without reading a listing. None when the file is no library, its
/// directory cannot be read, the selector is malformed or picks nothing,
/// with why in *error.
/// \since 2.0 (the entry returned; the encoding before \a error)
[[nodiscard]] LVIMAGES_EXPORT std::optional<LibraryEntry>
locateLibraryEntry(QIODevice &device, const QString &typed, const NameEncoding &encoding, QString *error);
/// Why no entry of listing answers to selector, as one sentence ("it holds
/// no entry named ...", "no entry's name matches ...", "it has no entry #N:
/// it holds M"), naming the encoding when the name cannot be written in it.
/// \since 1.0
LVIMAGES_EXPORT QString noSuchEntry(const LibraryListing &listing, const EntrySelector &selector);
/// Whether the entry's bytes lie whole inside a file of fileSize bytes; when
/// not, *error says why in one sentence (an entry cut short names the byte
/// where the file ends; an entry whose next entry comes before it has no
/// length).
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool checkLibraryEntry(const LibraryEntry &entry, qint64 fileSize, QString *error);
/// The entry's bytes exactly as stored, checked against the file first
/// (checkLibraryEntry()). None when they do not lie whole in the file, are
/// too many to hold in memory (2 GiB or more) or cannot be read, with why in
/// *error.
/// \since 2.0 (the bytes returned)
[[nodiscard]] LVIMAGES_EXPORT std::optional<QByteArray>
readLibraryEntryBytes(QIODevice &device, const LibraryEntry &entry, QString *error);
/// Reads the entry as a slide into *slide, whose data block it then holds.
/// Refuses an entry that does not lie whole in the file, one too short for a
/// slide header or too long for a slide, and one the slide reader does not
/// accept ("its entry "NAME" is not a readable slide: WHY"). A failed read
/// leaves *slide empty.
/// \since 2.0 (\a slide by pointer)
[[nodiscard]] LVIMAGES_EXPORT bool readLibrarySlide(QIODevice &device, const LibraryEntry &entry,
                                                    SlideStruct *slide, QString *error);
/// The entry's bytes decoded as a picture, in any format the decoder knows by
/// its content. A picture of more than 2^26 pixels is refused before it is
/// decoded: a small block can claim a huge picture. None, with why in
/// *error, when the bytes cannot be read, are no picture, claim too large a
/// one or cannot be decoded.
/// \since 2.0 (the picture returned)
[[nodiscard]] LVIMAGES_EXPORT std::optional<QImage> readLibraryBitmap(QIODevice &device, const LibraryEntry &entry,
                                                                      QString *error);
/// Reads into *slide the slide a typed selector picks (the first such
/// entry) of the library at path, either kind: locateLibraryEntry() then
/// readLibrarySlide(), failing as they do or when the file cannot be opened.
/// \since 2.0 (the encoding before \a slide, \a slide by pointer)
[[nodiscard]] LVIMAGES_EXPORT bool fetchLibrarySlide(const QString &path, const QString &typed,
                                                     const NameEncoding &encoding, SlideStruct *slide,
                                                     QString *error);

/// The file an entry is written to outside its library, as lvimages extract
/// and render name them. A name comes from outside, so nothing in it may lead
/// out of the chosen directory: the stem is the name decoded for a label in
/// the locale's encoding, with "/", "\\" and control characters as "_" ("_"
/// for an empty name).
/// \since 1.0
LVIMAGES_EXPORT QString libraryEntryFileStem(const LibraryListing &listing, const LibraryEntry &entry);
/// The stem with an extension for the entry's kind: "sld", "wmf", a bitmap's
/// format as its bytes show it ("png", "jpg", ...), else "bin". Only a
/// bitmap's bytes are looked at; others may be given empty.
/// \since 1.0
LVIMAGES_EXPORT QString libraryEntryFileName(const LibraryListing &listing, const LibraryEntry &entry,
                                             const QByteArray &bytes);

/// One file an extraction writes.
/// \since 1.0
struct ExtractedFile {
    /// The entry's position in the listing.
    int index = 0;
    /// The file's path, in the directory.
    QString path;
    /// The entry's own file name (libraryEntryFileName()), which path's
    /// differs from when an earlier entry of the extraction took it.
    QString ownName;
};
/// The files extracting entries writes, named and checked before anything is
/// written, so that a refusal can change nothing.
/// \since 1.0
struct ExtractionPlan {
    /// The files, in the order the entries were given.
    std::vector<ExtractedFile> files;
    /// Why each entry left out (it cannot be read) was left out, in the
    /// order the entries were given.
    /// \since 2.0 (in place of a count and the first reason)
    QStringList failures;
};
/// Plans extracting the entries at indexes (positions in listing, each once)
/// of the library open in library into directory: each named as
/// libraryEntryFileName() names it and made distinct from the names earlier
/// entries took (case ignored, with "~" and the index + 1 before the
/// extension: DOOR~7.sld), so that no entry is dropped for a name another
/// took. A bitmap's bytes are read to name it, every other entry checked
/// against the file's size; an entry that fails is left out and counted.
/// Nothing is written or made.
/// \since 1.0
LVIMAGES_EXPORT ExtractionPlan planExtraction(QIODevice &library, const LibraryListing &listing,
                                              const std::vector<int> &indexes, const QString &directory);

} // namespace v2
} // namespace lv

#endif
