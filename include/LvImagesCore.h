// The library's C++ API: what the host interface is built on, and what the
// command-line tool, the viewer, the tests and any C++ program call
// (docs/api.md shows one example per task). Failures carry one sentence
// saying what is wrong, for a person to read. Everything lives in the inline
// namespace lv::v1, so that a later incompatible version can stand beside it.
#ifndef LVIMAGESCORE_H
#define LVIMAGESCORE_H

#include "LvImages.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;
class QTextCodec;

namespace lv {
inline namespace v1 {

// Every 16-bit value of a slide is stored in one byte order, told by its
// header's test number.
enum class ByteOrder {
    LittleEndian,
    BigEndian,
};
// "little" or "big", as the text form and the tool write it.
LVIMAGES_EXPORT QString byteOrderName(ByteOrder order);
LVIMAGES_EXPORT std::optional<ByteOrder> byteOrderFromName(const QString &name);

// ---------------------------------------------------------------------------
// Entry names
//
// A library's names are bytes in one 8-bit encoding, which nothing in the
// file records: libraries come from systems whose encoding was Big5, GBK,
// Shift_JIS, EUC-KR, Windows-1252 or UTF-8. Names are compared as bytes,
// never as decoded text: a name asked for is encoded in the library's
// encoding and compared with the stored bytes, ASCII letters without regard
// to case where they stand as characters of their own, every other byte
// exactly.

// The 8-bit encoding of the process's locale, as the C library reports it
// once the program has set its locale (Qt's own answer is UTF-8 in every
// locale where Qt is built on an ICU that assumes UTF-8).
LVIMAGES_EXPORT QTextCodec *localeEncoding();

// Which encoding to read a library's names in, as a caller asks for it.
class LVIMAGES_EXPORT NameEncoding
{
public:
    enum class Kind {
        Automatic, // told from the library's own names
        Locale,    // the locale's encoding
        Codec,     // a codec the caller names
    };
    static NameEncoding automatic();
    static NameEncoding locale();
    static NameEncoding codec(QTextCodec *codec);
    // "auto", "locale", or the name of a codec Qt knows that writes ASCII as
    // ASCII (big5, gbk, shift_jis, euc-kr, windows-1252, utf-8, ...); none
    // otherwise, with the reason in *error.
    static std::optional<NameEncoding> fromName(const QString &name, QString *error);

    Kind kind() const { return m_kind; }
    QTextCodec *textCodec() const { return m_codec; } // for Kind::Codec

private:
    NameEncoding(Kind kind, QTextCodec *codec) : m_kind(kind), m_codec(codec) {}
    Kind m_kind;
    QTextCodec *m_codec;
};

// The encoding chosen for one library's names: shows stored names, reads
// typed ones, and compares them.
//
// Typed names and shown names share one form, so that what list prints can
// be typed back: \xHH stands for the byte HH, a backslash before any other
// character stands for that character (\\ for a backslash), and all other
// text is written in the encoding.
class LVIMAGES_EXPORT NameCodec
{
public:
    explicit NameCodec(QTextCodec *codec);
    QTextCodec *codec() const { return m_codec; }
    // The codec's name, as --encoding takes it back.
    QString name() const;

    // The stored bytes as text: each character that decodes, and encodes
    // back to the same bytes, as itself; every byte of one that does not as
    // \xHH, never as U+FFFD; control characters as \xHH, a backslash as \\,
    // and "#" or "=" at the start (which would read as a position or an exact
    // name) after a backslash. Given a terminal encoding, characters it
    // cannot show are escaped too.
    QString display(const QByteArray &stored, QTextCodec *terminal = nullptr) const;
    // The stored bytes decoded for a label: as display, without the escapes
    // for backslashes and leading "#" or "=".
    QString label(const QByteArray &stored, QTextCodec *terminal = nullptr) const;
    // The bytes a typed name stands for (see above); none when a character
    // cannot be written in this encoding, with the reason in *error.
    std::optional<QByteArray> parse(const QString &typed, QString *error) const;
    // The form a new name is stored in: parsed as above, refused when empty
    // or not writable, and cut between characters to at most maxBytes bytes.
    std::optional<QByteArray> storedForm(const QString &typed, int maxBytes, QString *error) const;
    // Bytes in the typed form whatever the encoding: ASCII as itself, every
    // other byte as \xHH, a backslash as \\.
    static QString typedBytes(const QByteArray &bytes);
    // Plain text (no escapes) in this encoding; none when a character
    // cannot be written in it, with the reason in *error.
    std::optional<QByteArray> encoded(const QString &text, QString *error) const;
    // The longest leading part of stored, whole characters only, of at most
    // maxBytes bytes.
    QByteArray fitted(const QByteArray &stored, int maxBytes) const;
    // The name with its ASCII letters in upper case; every other character,
    // and every byte inside a multi-byte character, as it is.
    QByteArray asciiUpper(const QByteArray &stored) const;

    // Whether a stored name is the wanted one: the same bytes, except that an
    // ASCII letter that is a character of its own matches either case.
    bool sameName(const QByteArray &stored, const QByteArray &wanted) const;
    // Whether a stored name matches a typed pattern: the typed form above,
    // in which "*" stands for any run of characters and "?" for any one
    // character (\* and \? for the characters themselves). Characters are
    // those of the name as this encoding decodes it (a byte that begins no
    // character counts as one); ASCII letters match either case. A pattern
    // whose text cannot be written in this encoding matches nothing.
    bool matchesPattern(const QByteArray &stored, const QString &pattern) const;
    // Whether typed holds a "*" or "?" that no backslash escapes.
    static bool isPattern(const QString &typed);
    // Whether every character of bytes decodes and encodes back unchanged.
    bool decodesCleanly(const QByteArray &bytes) const;
    // The byte lengths of the characters of bytes, in order; a byte that
    // begins no clean character stands alone.
    std::vector<int> characterLengths(const QByteArray &bytes) const;

private:
    QString shown(const QByteArray &stored, QTextCodec *terminal, bool escapeSyntax) const;
    QTextCodec *m_codec;
};

// The codec for a library whose names are names: the codec asked for, the
// locale's, or, for automatic, UTF-8 when every name is valid UTF-8, the
// locale's when every name is ASCII (any encoding reads them alike), and
// otherwise the encoding a character-set detector finds every name reads
// cleanly in (the locale's when it finds none).
LVIMAGES_EXPORT NameCodec chooseNameCodec(const NameEncoding &encoding,
                                          const std::vector<QByteArray> &names);

// How a person asks for one entry of a library, in every command alike:
//   NAME   by name, ASCII letters in either case (the typed form above);
//   =NAME  by name exactly, case included;
//   #N     by position in directory order, from 1;
// and, where a command takes several entries (parseEntryPattern),
//   NAME with * or ?   every entry whose name matches (NameCodec::matchesPattern).
struct EntrySelector {
    enum class Kind {
        Name,
        ExactName,
        Position,
        Pattern, // typed is the pattern
    };
    Kind kind = Kind::Name;
    // The name's bytes in the library's encoding; none when it cannot be
    // written in it, so that it matches nothing.
    std::optional<QByteArray> name;
    int position = 0;
    QString typed;         // as given, for messages
    QString unwritableWhy; // why name is none
};
// The selector typed; none for a malformed position, with why in *error.
LVIMAGES_EXPORT std::optional<EntrySelector> parseEntrySelector(const QString &typed,
                                                                const NameCodec &codec,
                                                                QString *error);

// As parseEntrySelector, except that a NAME holding an unescaped "*" or "?"
// is a pattern, which may pick several entries. Where one entry is wanted
// (the host's lookups, a single slide) parseEntrySelector is used, which
// takes "*" and "?" as characters of a name.
LVIMAGES_EXPORT std::optional<EntrySelector> parseEntryPattern(const QString &typed,
                                                               const NameCodec &codec,
                                                               QString *error);

// ---------------------------------------------------------------------------
// Reading slides

// Reads one slide from device's current position into slide. totalLength is
// the slide's length, header included; 0 or less takes the rest of the device
// from position 0's point of view (the whole file's size). On failure answers
// false with the reason in *error; a block obtained before the failure is
// released and the record cleared, so a failed record never holds data.
LVIMAGES_EXPORT bool readSlide(QIODevice &device, qint64 totalLength, SlideStruct &slide,
                               QString *error);
// Reads a whole slide file.
LVIMAGES_EXPORT bool readSlideFile(const QString &path, SlideStruct &slide, QString *error);
// Whether the file at path is a slide the reader accepts whole; if not,
// *error is "it cannot be opened: WHY" or "it is not a slide: WHY".
LVIMAGES_EXPORT bool checkSlideFile(const QString &path, QString *error);
// The same for the rest of an open device, read from its current position.
LVIMAGES_EXPORT bool checkSlide(QIODevice &device, QString *error);

// ---------------------------------------------------------------------------
// Drawing slides

enum class DrawOutcome {
    Drawn,     // the whole slide was interpreted
    Abandoned, // a record ran past the end of the data; nothing may be shown
    Rejected,  // no data, or an unknown byte-order test number
};

// Interprets the slide's records onto painter, fitted into the rectangle
// (x1, y1)-(x2, y2) of the painter's device. A colour equal to background
// draws in its complement. The painter's window, viewport, pen and brush are
// left as the slide set them.
LVIMAGES_EXPORT DrawOutcome paintSlide(QPainter &painter, const SlideStruct &slide, int x1, int y1,
                                       int x2, int y2, QRgb background);

// The largest picture renderSlideImage and renderSlideSvg make: 2^26 pixels
// (8192 x 8192, 256 MiB of 32-bit pixels), each side at most 32768.
constexpr qint64 kMaxPicturePixels = qint64(1) << 26;
constexpr int kMaxPictureSide = 32768;
// Whether a picture of size may be made; when not, why in *error.
LVIMAGES_EXPORT bool pictureSizeAllowed(QSize size, QString *error);
// A picture size as a person types it: WIDTHxHEIGHT, WIDTH or xHEIGHT, in
// pixels, each side given at least 1 (spaces around the sides are taken); a
// side left out is 0, for slideImageSize or bitmapImageSize to give from the
// other. None for any other text. Whether the size may be drawn is
// pictureSizeAllowed's to say.
LVIMAGES_EXPORT std::optional<QSize> parsePictureSize(const QString &text);

// The slide drawn over a picture of the given size filled with background
// (with an alpha channel when background is not opaque). The picture is
// drawn with QImage and QPainter alone, so that several threads may draw at
// once. A slide cut short (Abandoned) still gives the picture of the records
// before the cut, for a caller that shows what it can; Rejected, and a size
// pictureSizeAllowed refuses, give no picture.
LVIMAGES_EXPORT DrawOutcome renderSlideImage(const SlideStruct &slide, QSize size, QColor background,
                                             QImage *image);
// The largest whole picture renderSlideImagePart draws a part of: each side
// at most 2^20, so that a viewer may zoom far into a slide while it draws
// only what it shows.
constexpr int kMaxPartedPictureSide = 1 << 20;
// The pixels of part (a rectangle of the picture, clipped to it) as
// renderSlideImage draws them in a picture of the given size, drawn alone in
// a picture of part's size: the same pixels, except that a pixel of a
// slanting line may land on its neighbour (the painter's transform rounds in
// floating point, from another origin); the whole picture asked for as a
// part is exactly renderSlideImage's. The part is bounded as renderSlideImage's
// pictures are (pictureSizeAllowed), the whole size by kMaxPartedPictureSide;
// a size past either, or a part outside the picture, gives no picture
// (Rejected).
LVIMAGES_EXPORT DrawOutcome renderSlideImagePart(const SlideStruct &slide, QSize size, QRect part,
                                                 QColor background, QImage *image);
// The slide as an SVG document of the given size on a background; a slide
// cut short gives the records before the cut, as renderSlideImage.
LVIMAGES_EXPORT DrawOutcome renderSlideSvg(const SlideStruct &slide, QSize size, QColor background,
                                           QByteArray *svg);
// The picture size the core proposes for the slide at width pixels wide
// (held to 1 to kMaxPictureSide): that width and the height the slide's
// proportions give it, as the renderer fits the slide (its corner points on
// the picture's first and last pixels), or, where that picture would pass
// pictureSizeAllowed, a smaller one in those proportions within the limit
// (slideImageSizeWithin a box of width by kMaxPictureSide). Always a size
// renderSlideImage takes. A side is never under 1 pixel: a slide whose
// proportions give a side less than that gets 1, where it draws as the host
// draws it into so thin a rectangle.
LVIMAGES_EXPORT QSize slideImageSize(const SlideStruct &slide, int width);
// A picture size for the slide from a wanted one: a side given as 0 is the
// one the slide's proportions give for the other side (both 0: as 0 x 0).
// The size is the caller's: it may pass the limit, which pictureSizeAllowed
// tells before drawing.
LVIMAGES_EXPORT QSize slideImageSize(const SlideStruct &slide, QSize wanted);
// The largest picture size in the slide's proportions (as slideImageSize
// gives them) that fits within box: box's width, unless the height that width
// gives passes box's height, then box's height. Held within the limit
// pictureSizeAllowed sets: box is taken as at most kMaxPictureSide a side,
// and a picture of too many pixels is shrunk, both sides by the square root
// of the excess, in the same proportions.
LVIMAGES_EXPORT QSize slideImageSizeWithin(const SlideStruct &slide, QSize box);

// ---------------------------------------------------------------------------
// Describing slides

// The eight header fields as the slide means them (byte order applied).
struct SlideHeader {
    QByteArray id;
    int type = 0;
    int level = 0;
    int highX = 0;
    int highY = 0;
    quint32 aspect = 0; // the width-to-height ratio times ten million
    int hardwareFill = 0;
    ByteOrder byteOrder = ByteOrder::LittleEndian;

    double aspectRatio() const { return aspect / 1e7; }
};
LVIMAGES_EXPORT SlideHeader slideHeader(const SlideStruct &slide);

enum class SlideRecordKind {
    Vector,
    OffsetVector,
    EndpointVector,
    SolidFill,
    Colour,
    End,
    Ignored,
    Count
};

struct SlideSummary {
    SlideHeader header;
    std::array<int, static_cast<int>(SlideRecordKind::Count)> records{};
    int polygons = 0;      // solid-fill polygons drawn
    bool ended = false;    // an end record was met
    bool abandoned = false;
    int unreadBytes = 0;   // record bytes after where interpretation stopped
};
LVIMAGES_EXPORT SlideSummary summarizeSlide(const SlideStruct &slide);
LVIMAGES_EXPORT const char *slideRecordKindName(SlideRecordKind kind);

// ---------------------------------------------------------------------------
// The slide text form: one line per header field and per record.

// The identification text quoted, with C escapes for bytes that are not
// printable ASCII, and without its trailing 0 bytes.
LVIMAGES_EXPORT QString slideIdText(QByteArray id);

// Every byte of the slide, as text that slideFromText turns back into the
// same slide file.
LVIMAGES_EXPORT bool slideToText(const SlideStruct &slide, QString *text, QString *error);
// The slide file described by text. A byte order given overrides the order
// line of the text.
LVIMAGES_EXPORT bool slideFromText(const QString &text, std::optional<ByteOrder> byteOrder,
                                   QByteArray *slideBytes, QString *error);

// ---------------------------------------------------------------------------
// Building slide libraries

// One report of a build, as it happens.
struct BuildProgress {
    enum class Kind {
        Stage,   // a stage begins: the build, the header, the directory, ...
        Slide,   // a slide file is being copied into the library
        Failed,  // the library could not be written; the build stops
        Refused, // the request is refused (a missing file, a library too
                 // large); the build stops before anything is written
        Notice,  // something a person should know, and the build goes on
                 // (a name cut to fit); only the build with a NameCodec
                 // makes these
    };
    Kind kind;
    // The text exactly as the host's progress callback receives it:
    // translated, and after a line feed for every kind but Slide and Notice.
    QString message;
    // For a notice, the file it is about.
    QString file;
    // The code the host's callback receives: 0 for a refusal, else 1.
    int hostCode() const { return kind == Kind::Refused ? 0 : 1; }
};
using ProgressSink = std::function<void(const BuildProgress &report)>;

// A slide file that preparation accepted, with its size when it was examined.
struct PreparedSlide {
    QString path;
    qint64 size = 0;
};

// The first pass: fills head and links a node behind it for every further
// slide file that can be opened, then an all-zero terminating node, raising
// entryCount by one per node. Nothing is read from the files. A missing file
// is reported and stops preparation. accepted, when given, receives the files
// that got a node, in library order, with their full sizes (a node's offset
// holds only 32 bits). On false the nodes filled so far stay linked behind
// head, without a terminating node, and the reason is in *error.
LVIMAGES_EXPORT bool prepareSlideList(const QStringList &files, ImageList &head, int &entryCount,
                                      const ProgressSink &progress,
                                      std::vector<PreparedSlide> *accepted, QString *error);

// Builds the slide library at libraryPath from the slide files, in list
// order, reporting to progress (which may be empty). The library is written
// beside its path and put in place only when whole, so on false the file at
// libraryPath is as it was; *error then says why, after the text of the
// failure's report (folded into one line) when the failure made one.
LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                       const ProgressSink &progress, QString *error);

// The 8-bit form (the locale's encoding) of the longest leading part of name,
// whole characters only, that takes at most maxBytes bytes.
LVIMAGES_EXPORT QByteArray eightBitNameFitting(const QString &name, int maxBytes);

// As buildSlideLibrary, with each slide stored under its file's base name
// with its ASCII letters (and no other character) in upper case, written in
// names: a name it cannot write refuses the build, and a name too long for
// the directory is cut between characters, with a notice. This build checks
// what goes in before anything is written, and refuses: a file that does not
// exist, a directory, a file that cannot be read, one the slide reader does
// not accept, the library itself among the slides, and two files whose names
// readers would take for one (after upper-casing and cutting). *error is
// then one line, "FILE: what is wrong", the file first (the library for a
// failure to write it).
LVIMAGES_EXPORT bool buildSlideLibrary(const QStringList &files, const QString &libraryPath,
                                       const NameCodec &names, const ProgressSink &progress,
                                       QString *error);

// ---------------------------------------------------------------------------
// Changing image libraries

// Every change writes the new library to a temporary file beside it and
// renames it over the old one: the library's path always holds a complete
// library, the old or the new. A backup (see imageLibraryBackupPath) is made
// first and removed at the end; a backup left over from an interrupted change
// refuses every further change until a person has looked at it.

// Where the backup of library lies while it is changed: the canonical path
// with its suffix replaced by "bak" (or "bak" appended when there is none).
LVIMAGES_EXPORT QString imageLibraryBackupPath(const QString &library);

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

// Appends the whole of dataFile as an entry named name (exact, case included,
// must be new) of the given image type.
LVIMAGES_EXPORT bool addImageEntry(const QString &library, const QString &name, const QString &dataFile,
                                   ImageType type, QString *error);
// Removes the first entry named name exactly, case included.
LVIMAGES_EXPORT bool deleteImageEntry(const QString &library, const QString &name, QString *error);
// Writes a new image library holding one entry; refuses to replace a file.
LVIMAGES_EXPORT bool createImageLibrary(const QString &library, const QString &name, const QString &dataFile,
                                        ImageType type, QString *error);

// The same three with the name typed as NameCodec::parse reads it and
// written in names, the library's encoding: a name it cannot write is
// refused, and a name longer than the field is cut between characters.
// Deleting takes NAME and =NAME both exactly, case included, or #N. Adding
// takes an image library that holds no entries (its count is 0, as deleting
// its last entry leaves it) as one to add a first entry to; the host's
// addImageEntry above refuses it.
LVIMAGES_EXPORT bool addImageEntry(const QString &library, const QString &typed, const NameCodec &names,
                                   const QString &dataFile, ImageType type, QString *error);
LVIMAGES_EXPORT bool deleteImageEntry(const QString &library, const QString &typed, const NameCodec &names,
                                      QString *error);
LVIMAGES_EXPORT bool createImageLibrary(const QString &library, const QString &typed, const NameCodec &names,
                                        const QString &dataFile, ImageType type, QString *error);
// Removes every entry whose name matches pattern (NameCodec::matchesPattern:
// "*" and "?", ASCII letters in either case) in one rewrite; a pattern
// without wildcards is deleteImageEntry's NAME, =NAME or #N. For a pattern,
// the stored names removed go to *deleted, in directory order.
LVIMAGES_EXPORT bool deleteImageEntries(const QString &library, const QString &pattern, const NameCodec &names,
                                        std::vector<QByteArray> *deleted, QString *error);
// The image type a data file's content suggests: a slide, a placeable
// metafile, a bitmap for anything the picture decoder reads; none otherwise.
LVIMAGES_EXPORT std::optional<ImageType> guessImageType(const QString &dataFile);
// Whether the data file's content is of the given type: a slide the slide
// reader accepts, a picture Qt's image reader recognises, or a metafile with
// a placeable or a standard Windows metafile header. If not, *error says
// why in one sentence ("it is not a bitmap: ...").
LVIMAGES_EXPORT bool checkImageContent(const QString &dataFile, ImageType type, QString *error);

// ---------------------------------------------------------------------------
// Writing files

// Writes a whole file at path through a temporary file beside it, taken down
// to the disk and renamed over path only when every byte is written, so that
// path holds either what it held or the whole new file. What is not ours to
// replace is written in place instead, never renamed over nor synced: a path
// (symbolic links followed) that names a named pipe, a character device such
// as /dev/null, or a socket (connected to); a block device is refused. On
// failure answers false with "it cannot be written: WHY" in *error.
LVIMAGES_EXPORT bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error);
// The same for a file whose bytes a writer streams into the device; the
// writer answers false on failure, with the reason in *why when it knows one
// (else the device's error is taken).
using DeviceWriter = std::function<bool(QIODevice &device, QString *why)>;
LVIMAGES_EXPORT bool writeFileDurably(const QString &path, const DeviceWriter &write, QString *error);
// Writes bytes into the file at path in place, for a file another program
// made and holds open to read back (a thumbnail service's output): a regular
// file is truncated, written through, flushed and taken down to the disk (made
// anew where path names no file); a pipe, a device or a socket is written
// through as writeFileDurably writes it. On failure answers false with "it
// cannot be written: WHY" in *error, and the file may be left truncated or
// partly written.
LVIMAGES_EXPORT bool writeFileInPlace(const QString &path, const QByteArray &bytes, QString *error);

// Whether two paths name one existing file, however they are spelt: the
// same device and inode once symbolic links are followed, so a hard link or a
// symbolic link to a file is that file. False when either names no file.
LVIMAGES_EXPORT bool sameFile(const QString &first, const QString &second);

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
// A picture of the given size filled with background and the bitmap drawn in
// its middle, scaled to fit while keeping its proportions: a bitmap takes the
// place a slide would, as render and the sheet draw them. A null image when
// no picture of that size can be made.
// The picture has an alpha channel when background is not opaque.
LVIMAGES_EXPORT QImage fitBitmapImage(const QImage &bitmap, QSize size, QColor background);
// A picture size for a bitmap from a wanted one: a side given as 0 is the one
// the bitmap's proportions give for the other; both 0, the bitmap's own size,
// or where a side of it is longer than kMaxPictureSide, the size in its
// proportions whose longer side is that: for a bitmap readLibraryBitmap
// decoded, always a size pictureSizeAllowed takes.
LVIMAGES_EXPORT QSize bitmapImageSize(const QImage &bitmap, QSize wanted);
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

// A contact sheet: every slide (and bitmap) of a library drawn into a cell of
// a grid, in directory order, with its name centred under it.
struct SheetLayout {
    QSize picture = QSize(160, 120); // drawing area of one cell
    int columns = 0;                 // 0: about as many columns as rows
    QColor background = Qt::black;   // behind each drawing, as render uses it
};
// Labels are the names decoded in the encoding asked for, drawn in a font
// that has Chinese, Japanese and Korean characters when one is installed.
LVIMAGES_EXPORT bool renderLibrarySheet(const QString &path, const SheetLayout &layout,
                                        QImage *sheet, QString *error,
                                        const NameEncoding &encoding = NameEncoding::automatic());

// ---------------------------------------------------------------------------
// Thumbnails

// The longest side a thumbnail may have: four times the largest size of the
// freedesktop thumbnail cache (1024), enough for a preview on a dense screen.
constexpr int kMaxThumbnailSide = 4096;

// A small picture of the file at path, whose kind is told from its content:
// a slide file's slide; a slide library's first slide; an image library's
// first slide entry or, when it holds none, its first bitmap entry. A slide
// is drawn on black at the size whose longer side is maxSide, in the
// proportions slideImageSize gives it (a slide cut short is drawn up to the
// cut). A bitmap is never enlarged: within maxSide it keeps its own size, a
// larger one is scaled down to a longer side of maxSide, its proportions
// kept and its transparent pixels transparent. Fails, with one sentence in
// *error, for a maxSide outside 1 to kMaxThumbnailSide, a file that cannot
// be opened or is of none of the three kinds, a library without entries or
// with neither slide nor bitmap, and a first slide or bitmap that cannot be
// read or drawn (no later entry is tried in its place).
LVIMAGES_EXPORT bool renderThumbnail(const QString &path, int maxSide, QImage *image, QString *error);

// ---------------------------------------------------------------------------
// Changing libraries of either kind
//
// Each change below works on a slide library or an image library, told from
// its content, and is made as the image library changes above are: the new
// library is written beside the old one and renamed over it, whole or not at
// all. Every entry the change leaves alone keeps its bytes exactly (in a
// slide library also what a fresh build would not write: zero padding after
// a slide's end record, the terminating entry's position, bytes between the
// directory and the first slide), so that a change undone by its opposite
// gives back the original file byte for byte. A slide library written
// without a terminating entry gets one.
//
// Changes of one library exclude each other: each takes a lock beside the
// library (LIBRARY.lock, a QLockFile) and waits up to
// libraryLockWaitMilliseconds() for another change to finish. A lock whose
// process is gone (on this machine) is taken over, whatever its age; one
// held by a process on another machine is waited for.
// An image library's backup is looked at only with the lock held, so a
// backup found then was left by a change that was interrupted.
//
// Names are typed as NameCodec::parse reads them and written in names, the
// library's encoding. A new name in a slide library follows the build's
// rules: ASCII letters made upper case, cut between characters to the 32
// bytes of the field, and refused when an entry already has it (ASCII
// letters in either case, as readers find entries). In an image library a
// name is cut to 255 bytes and refused when an entry has it exactly, case
// included. Entries are picked with NAME, =NAME or #N (EntrySelector);
// deleting and moving also take patterns (parseEntryPattern).

// How long a change waits for the lock of its library: 60 seconds unless set.
LVIMAGES_EXPORT int libraryLockWaitMilliseconds();
LVIMAGES_EXPORT void setLibraryLockWaitMilliseconds(int milliseconds);

// The bytes a typed name is stored as when it is new in a library of the
// kind given (the rules above); none when it is empty or the encoding cannot
// write it, with why in *error. Longer than what a person typed once parsed,
// it was cut to fit.
LVIMAGES_EXPORT std::optional<QByteArray> storedEntryName(LibraryKind kind, const QString &typed,
                                                          const NameCodec &names, QString *error);

// One entry to add: the whole of file, stored under name (typed form).
struct NewLibraryEntry {
    QString name;
    QString file;
    // The kind of image, for an image library; a slide library holds slides
    // only, and refuses a file the slide reader does not accept.
    ImageType type = ImageType::Slide;
};

enum class ExistingName {
    Refused,  // adding a name an entry already has fails, nothing written
    Replaced, // that entry's data is replaced, where it stands
};

// Adds entries in the order given, so that the first stands at position
// (from 1; 0, or past the end, appends them). Nothing is added unless all
// can be.
LVIMAGES_EXPORT bool addLibraryEntries(const QString &library, const std::vector<NewLibraryEntry> &entries,
                                       int position, const NameCodec &names, ExistingName existing,
                                       QString *error);
// Replaces the data of the entry typed picks with the whole of file, keeping
// its name and place; type, when given, becomes its image type (an image
// library's entry keeps its own otherwise).
LVIMAGES_EXPORT bool replaceLibraryEntry(const QString &library, const QString &typed, const QString &file,
                                         std::optional<ImageType> type, const NameCodec &names,
                                         QString *error);
// Removes every entry pattern picks (a pattern, or NAME, =NAME, #N for the
// first entry they pick); the stored names removed go to *deleted, in
// directory order.
LVIMAGES_EXPORT bool deleteLibraryEntries(const QString &library, const QString &pattern,
                                          const NameCodec &names, std::vector<QByteArray> *deleted,
                                          QString *error);
// The same for every entry any of patterns picks, in one change: all of them
// go, or, when one picks nothing, none.
LVIMAGES_EXPORT bool deleteLibraryEntries(const QString &library, const QStringList &patterns,
                                          const NameCodec &names, std::vector<QByteArray> *deleted,
                                          QString *error);
// Gives the entry typed picks the name newName.
LVIMAGES_EXPORT bool renameLibraryEntry(const QString &library, const QString &typed, const QString &newName,
                                        const NameCodec &names, QString *error);
// Moves the entries pattern picks, in their directory order, so that the
// first of them stands at position (from 1; past the end puts them last).
LVIMAGES_EXPORT bool moveLibraryEntries(const QString &library, const QString &pattern, int position,
                                        const NameCodec &names, QString *error);

} // namespace v1
} // namespace lv

#endif
