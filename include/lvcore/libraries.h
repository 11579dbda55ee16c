// Reading libraries of either kind: their kind, directory, entries and what
// an entry holds.
#ifndef LVCORE_LIBRARIES_H
#define LVCORE_LIBRARIES_H

#include "lvcore/names.h"
#include "lvcore/slides.h"

#include "lvimages_export.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

// The kinds of image library entries, by the codes the format stores. An
// entry read from a file may carry a code no reader knows (see
// imageTypeName).
enum class ImageType : quint16 {
    Bitmap = 0,
    Metafile = 1,
    Slide = 2, // also the type of every slide library entry
};
// "bitmap", "metafile" or "slide"; null for a code no reader knows.
LVIMAGES_EXPORT const char *imageTypeName(ImageType type);
LVIMAGES_EXPORT std::optional<ImageType> imageTypeFromName(const QString &name);

// The image type a data file's content suggests: a slide, a placeable
// metafile, a bitmap for anything the picture decoder reads; none otherwise.
LVIMAGES_EXPORT std::optional<ImageType> guessImageType(const QString &dataFile);
// Whether the data file's content is of the given type: a slide the slide
// reader accepts, a picture Qt's image reader recognises, or a metafile with
// a placeable or a standard Windows metafile header. If not, *error says
// why in one sentence ("it is not a bitmap: ...").
LVIMAGES_EXPORT bool checkImageContent(const QString &dataFile, ImageType type, QString *error);


// ---------------------------------------------------------------------------
// Libraries

enum class LibraryKind {
    Neither,
    SlideLibrary,
    ImageLibrary,
};

// The kind of the file open in device, told from its first bytes as the
// host's type query tells it (an image library's version field first, then
// the slide library signature). Nothing is consumed: the position is kept.
LVIMAGES_EXPORT LibraryKind libraryKind(QIODevice &device);

// One entry of a library's directory.
struct LibraryEntry {
    QByteArray name;     // as stored: 8-bit text in the library's encoding
    // The encoding chosen for the library's names when it was read (see
    // NameCodec); null for the locale's.
    QTextCodec *nameCodec = nullptr;
    ImageType type = ImageType::Slide;
    qint64 position = 0; // absolute offset of the entry's bytes
    // Bytes of the entry. In a slide library: up to the next entry's position
    // or, for the last entry, the end of the file; zero or less when the
    // directory's positions go backwards.
    qint64 size = 0;
    // The file ends before the entry's data does (a library cut short): size
    // then counts only the bytes present, 0 when the data would begin past
    // the end, and claimedSize the bytes the directory gives the entry (0
    // when the data would begin past the end, where the claim is unknown for
    // a slide library's last entry). Set by readLibraryListing and
    // locateLibraryEntry.
    bool cut = false;
    qint64 claimedSize = 0;
};

struct LibraryListing {
    LibraryKind kind = LibraryKind::Neither;
    qint64 fileSize = 0;
    std::vector<LibraryEntry> entries; // in directory order
    // The encoding of the names, as chosen when the listing was read.
    QTextCodec *nameCodec = nullptr;
    NameCodec names() const { return NameCodec(nameCodec); }
};

// The directory of the library open in device, of either kind, its names'
// encoding chosen as asked (see chooseNameCodec).
LVIMAGES_EXPORT bool readLibraryListing(QIODevice &device, LibraryListing *listing, QString *error,
                                        const NameEncoding &encoding = NameEncoding::automatic());
LVIMAGES_EXPORT bool readLibraryListingFile(const QString &path, LibraryListing *listing,
                                            QString *error,
                                            const NameEncoding &encoding = NameEncoding::automatic());
// The stored name as a person reads it (NameCodec::display), in the
// encoding chosen for its library.
LVIMAGES_EXPORT QString libraryEntryName(const LibraryEntry &entry);
// Indexes of every entry the selector picks, in directory order: by name,
// compared as bytes (NameCodec::sameName, or exactly for =NAME), or the one
// entry at a position.
LVIMAGES_EXPORT std::vector<int> selectLibraryEntries(const LibraryListing &listing,
                                                      const EntrySelector &selector);
// Index of the first entry a typed selector (NAME, =NAME or #N) picks; -1
// when it picks none or is malformed.
LVIMAGES_EXPORT int findLibraryEntry(const LibraryListing &listing, const QString &typed);
// The first entry a typed selector picks, of the library open in device,
// either kind; the names read in the encoding asked for.
LVIMAGES_EXPORT bool locateLibraryEntry(QIODevice &device, const QString &typed, LibraryEntry *entry,
                                        QString *error,
                                        const NameEncoding &encoding = NameEncoding::automatic());
// Why no entry of listing answers to selector, as one sentence.
LVIMAGES_EXPORT QString noSuchEntry(const LibraryListing &listing, const EntrySelector &selector);
// Whether the entry's bytes lie whole inside a file of fileSize bytes; when
// not, *error says why in one sentence (an entry cut short names the byte
// where the file ends).
LVIMAGES_EXPORT bool checkLibraryEntry(const LibraryEntry &entry, qint64 fileSize, QString *error);
// The entry's bytes exactly as stored, checked against the file first.
LVIMAGES_EXPORT bool readLibraryEntryBytes(QIODevice &device, const LibraryEntry &entry,
                                           QByteArray *bytes, QString *error);
// The entry read as a slide. A failed read leaves slide empty.
LVIMAGES_EXPORT bool readLibrarySlide(QIODevice &device, const LibraryEntry &entry,
                                      SlideStruct &slide, QString *error);
// The entry's bytes decoded as a picture, in any format the decoder knows by
// its content. A picture of more than 2^26 pixels is refused before it is
// decoded: a small block can claim a huge picture.
LVIMAGES_EXPORT bool readLibraryBitmap(QIODevice &device, const LibraryEntry &entry, QImage *bitmap,
                                       QString *error);
// The slide a typed selector picks (the first such entry) of the library at
// path, either kind.
LVIMAGES_EXPORT bool fetchLibrarySlide(const QString &path, const QString &typed,
                                       SlideStruct &slide, QString *error,
                                       const NameEncoding &encoding = NameEncoding::automatic());

// The file an entry is written to outside its library, as lvimages extract
// and render name them. A name comes from outside, so nothing in it may lead
// out of the chosen directory: the stem is the name decoded for a label in
// the locale's encoding, with "/", "\\" and control characters as "_" ("_"
// for an empty name).
LVIMAGES_EXPORT QString libraryEntryFileStem(const LibraryListing &listing, const LibraryEntry &entry);
// The stem with an extension for the entry's kind: "sld", "wmf", a bitmap's
// format as its bytes show it ("png", "jpg", ...), else "bin". Only a
// bitmap's bytes are looked at; others may be given empty.
LVIMAGES_EXPORT QString libraryEntryFileName(const LibraryListing &listing, const LibraryEntry &entry,
                                             const QByteArray &bytes);
// name, or, when an earlier file of the same run took it (case ignored, for
// file systems that ignore it), name with "~" and index + 1 before its
// extension (DOOR~7.sld), more tildes should even that be taken; taken then
// holds it.
LVIMAGES_EXPORT QString distinctFileName(const QString &name, int index, QSet<QString> &taken);

// One file an extraction writes.
struct ExtractedFile {
    int index = 0;   // the entry's position in the listing
    QString path;    // in the directory
    QString ownName; // the entry's own file name, which path's differs from
                     // when an earlier entry of the extraction took it
};
// The files extracting entries writes, named and checked before anything is
// written, so that a refusal can change nothing.
struct ExtractionPlan {
    std::vector<ExtractedFile> files; // in the order the entries were given
    int failed = 0;                   // entries left out: they cannot be read
    QString firstFailure;             // why the first of them was left out
};
// Plans extracting the entries at indexes (positions in listing, each once)
// of the library open in library into directory: each named as
// libraryEntryFileName names it, made distinct by distinctFileName, so that
// no entry is dropped for a name another took. A bitmap's bytes are read to
// name it, every other entry checked against the file's size; an entry that
// fails is left out and counted. Nothing is written or made.
LVIMAGES_EXPORT ExtractionPlan planExtraction(QIODevice &library, const LibraryListing &listing,
                                              const std::vector<int> &indexes, const QString &directory);

} // namespace v2
} // namespace lv

#endif
