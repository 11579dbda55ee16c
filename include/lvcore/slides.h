/// \file
/// Reading slides, describing them, and their text form.
#ifndef LVCORE_SLIDES_H
#define LVCORE_SLIDES_H

#include "LvImages.h"

#include "lvimages_export.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

/// The byte order of every 16-bit value of a slide, told by its header's test
/// number (0x1234 read little-endian: little; 0x3412: big).
/// \since 1.0
enum class ByteOrder {
    LittleEndian, ///< Each 16-bit value has its low byte first (test number 0x1234).
    BigEndian,    ///< Each 16-bit value has its high byte first (test number read as 0x3412).
};

/// The name of a byte order, "little" or "big", as the text form and the tool
/// write it.
/// \since 1.0
LVIMAGES_EXPORT QString byteOrderName(ByteOrder order);

/// The byte order named "little" or "big" (byteOrderName's names, case
/// included). Fails for any other name, with the sentence
/// `the byte order is "little" or "big", not "NAME"` in *error.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<ByteOrder> byteOrderFromName(const QString &name,
                                                                         QString *error);

// ---------------------------------------------------------------------------
// Reading slides

/// Reads one slide from device's current position into *slide, whose block
/// the caller then owns (a `C_SLD` or the caller releases it).
///
/// totalLength is the slide's length, header included; 0 or less takes the
/// device's whole size. Fails, with the reason in *error, when the size
/// cannot be read, the header is short, the test number is neither 0x1234 nor
/// 0x3412, the length is shorter than a header, claims more records than a
/// slide holds or than the device still has, there is no memory for the
/// records, or they cannot all be read. A block obtained before the failure
/// is released and the record cleared, so a failed record never holds data.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT bool readSlide(QIODevice &device, qint64 totalLength, SlideStruct *slide,
                                             QString *error);

/// Reads a whole slide file into *slide, as readSlide does from the file's
/// start, taking slide->dataLength as the slide's total length (0 or less:
/// the file's size). Fails as readSlide does, or with
/// "it cannot be opened: WHY".
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT bool readSlideFile(const QString &path, SlideStruct *slide,
                                                 QString *error);

/// Whether the file at path is a slide the reader accepts whole; if not,
/// *error is "it cannot be opened: WHY" or "it is not a slide: WHY".
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool checkSlideFile(const QString &path, QString *error);

/// Whether the rest of an open device, read from its current position, is a
/// slide the reader accepts whole; if not, *error is "it is not a slide: WHY".
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT bool checkSlide(QIODevice &device, QString *error);

// ---------------------------------------------------------------------------
// Describing slides

/// The eight header fields of a slide as the slide means them (its byte order
/// applied).
/// \since 1.0
struct SlideHeader {
    QByteArray id;        ///< The identification text, all 17 bytes.
    int type = 0;         ///< The type byte.
    int level = 0;        ///< The level byte.
    int highX = 0;        ///< The width in slide units.
    int highY = 0;        ///< The height in slide units.
    quint32 aspect = 0;   ///< The width-to-height ratio times ten million.
    int hardwareFill = 0; ///< The hardware-fill word.
    ByteOrder byteOrder = ByteOrder::LittleEndian; ///< As the test number tells.

    /// The width-to-height ratio: aspect divided by ten million.
    double aspectRatio() const { return aspect / 1e7; }
};

/// The header fields of a slide, its 16-bit values in the order its test
/// number tells (any number but 0x3412 read as little-endian).
/// \since 1.0
LVIMAGES_EXPORT SlideHeader slideHeader(const SlideStruct &slide);

/// The kinds of record a slide holds, as the record interpreter tells them.
/// \since 1.0
enum class SlideRecordKind {
    Vector,         ///< A vector with both end points.
    OffsetVector,   ///< A vector given by offsets from the last point.
    EndpointVector, ///< A vector from the last point's end to a new one.
    SolidFill,      ///< A vertex of a solid-fill polygon, or its end.
    Colour,         ///< A new colour for what follows.
    End,            ///< The end of the slide.
    Ignored,        ///< A two-byte record the interpreter passes over.
    Count           ///< Not a kind: how many kinds there are.
};

/// What interpreting a slide's records met.
/// \since 1.0
struct SlideSummary {
    SlideHeader header; ///< The slide's header fields.
    /// How many records of each kind, indexed by SlideRecordKind.
    std::array<int, static_cast<int>(SlideRecordKind::Count)> records{};
    int polygons = 0;      ///< Solid-fill polygons drawn.
    bool ended = false;    ///< An end record was met.
    bool abandoned = false; ///< A record ran past the end of the data.
    int unreadBytes = 0;   ///< Record bytes after where interpretation stopped.
};

/// The header and record counts of a slide read.
/// \since 1.0
LVIMAGES_EXPORT SlideSummary summarizeSlide(const SlideStruct &slide);

/// The keyword of a record kind in the text form and in the tool's counts:
/// "vector", "offset", "endpoint", "fill", "colour", "end", "skip"; an empty
/// string for SlideRecordKind::Count, which is not a kind.
/// \since 2.0
LVIMAGES_EXPORT QString slideRecordKindName(SlideRecordKind kind);

// ---------------------------------------------------------------------------
// The slide text form: one line per header field and per record.

/// The identification text quoted, with C escapes for bytes that are not
/// printable ASCII, and without its trailing 0 bytes.
/// \since 1.0
LVIMAGES_EXPORT QString slideIdText(QByteArray id);

/// Every byte of the slide as text, one line per header field and per record,
/// that slideFromText turns back into the same slide file. Fails, with
/// "it holds no slide" in *error, for a record without data, with an unknown
/// test number or a negative data length.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QString> slideToText(const SlideStruct &slide,
                                                                 QString *error);

/// The bytes of the slide file text describes. A byte order given overrides
/// the text's order lines; none keeps them. Fails, with the sentence saying
/// which line is wrong and why ("line N: ...") or what the text lacks, in
/// *error.
/// \since 2.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<QByteArray> slideFromText(const QString &text,
                                                                      std::optional<ByteOrder> byteOrder,
                                                                      QString *error);

} // namespace v2
} // namespace lv

#endif
