// Reading slides, describing them, and their text form.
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

} // namespace v2
} // namespace lv

#endif
