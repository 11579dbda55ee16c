// The file formats as tests, benchmarks and fuzz targets write and inspect
// them: the signatures, the field layouts with their offsets and sizes, and
// integers as the bytes a file stores them in. The builders
// (slidebuilder.h, librarybuilder.h) write every file from these layouts.
// Written apart from the library's private headers on purpose: a test must not agree with a bug by sharing its constant.
#ifndef LV_FORMATKIT_H
#define LV_FORMATKIT_H

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <iosfwd>

// Slide files: a 31-byte header, then the records. Every 16-bit field
// follows the slide's byte order, which the test number shows, except the
// aspect ratio, stored little-endian whatever the order.
namespace SlideFormat {
constexpr int kIdSize = 17;            // the id text, CR LF, 0x1A and a 0
constexpr int kTypeField = 17;         // one byte
constexpr int kLevelField = 18;        // one byte
constexpr int kHighXField = 19;        // 16 bits
constexpr int kHighYField = 21;        // 16 bits
constexpr int kAspectField = 23;       // 32 bits, width / height * 10^7
constexpr int kHardwareFillField = 27; // 16 bits
constexpr int kTestNumberField = 29;   // 16 bits
constexpr int kHeaderSize = 31;
constexpr uint8_t kType = 0x56;
constexpr uint8_t kLevel = 2;
// The test number as read in little-endian order: a slide stored in the other
// order reads it swapped.
constexpr uint16_t kTestNumber = 0x1234;
constexpr uint16_t kSwappedTestNumber = 0x3412;
static_assert(kIdSize == kTypeField && kTypeField + 1 == kLevelField && kLevelField + 1 == kHighXField
                  && kHighXField + 2 == kHighYField && kHighYField + 2 == kAspectField
                  && kAspectField + 4 == kHardwareFillField && kHardwareFillField + 2 == kTestNumberField
                  && kTestNumberField + 2 == kHeaderSize,
              "the header's fields follow one another");

// The id field's bytes, its trailing 0 included.
QByteArray id();
} // namespace SlideFormat

// Slide libraries: a 32-byte header, a directory of 36-byte entries (a
// 32-byte name, then the little-endian position of the slide) ended by an
// entry with an empty name, then the slides.
namespace SlideLibraryFormat {
constexpr int kSignatureSize = 25; // what readers compare, case ignored
constexpr int kHeaderTailSize = 7;
constexpr int kHeaderSize = 32;
constexpr int kNameSize = 32;
constexpr int kPositionField = 32;
constexpr int kEntrySize = 36;
static_assert(kSignatureSize + kHeaderTailSize == kHeaderSize, "the header is the signature and its tail");
static_assert(kNameSize == kPositionField && kPositionField + 4 == kEntrySize, "an entry is a name and a position");

QByteArray signature();  // kSignatureSize bytes
QByteArray headerTail(); // CR LF 0x1A and four zero bytes
constexpr int entryAt(int index) { return kHeaderSize + kEntrySize * index; }
} // namespace SlideLibraryFormat

// Image libraries: a 16-byte header (magic, version, entry count), a
// directory of 272-byte entries, then the entries' blocks in directory order.
// Every integer is little-endian.
namespace ImageLibraryFormat {
constexpr int kMagicSize = 8;
constexpr int kVersionField = 8;  // 32 bits
constexpr int kCountField = 12;   // 32 bits, signed
constexpr int kHeaderSize = 16;
constexpr int kNameSize = 256;    // 0-terminated unless it fills the field
constexpr int kOrdinalField = 256; // 32 bits, counting from 1
constexpr int kSizeField = 260;   // 32 bits, the block's size
constexpr int kTypeField = 264;   // 16 bits: 0 bitmap, 1 metafile, 2 slide
constexpr int kReservedField = 266;
constexpr int kReservedSize = 6;
constexpr int kEntrySize = 272;
constexpr int32_t kVersion = 1;
static_assert(kMagicSize == kVersionField && kVersionField + 4 == kCountField && kCountField + 4 == kHeaderSize,
              "the header's fields follow one another");
static_assert(kNameSize == kOrdinalField && kOrdinalField + 4 == kSizeField && kSizeField + 4 == kTypeField
                  && kTypeField + 2 == kReservedField && kReservedField + kReservedSize == kEntrySize,
              "an entry's fields follow one another");

QByteArray magic(); // kMagicSize bytes, its trailing 0 included
QByteArray magicText(); // the magic up to its 0, as messages quote it
constexpr int entryAt(int index) { return kHeaderSize + kEntrySize * index; }
} // namespace ImageLibraryFormat

template<typename T>
QByteArray littleEndianBytes(T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, int(sizeof bytes));
}

template<typename T>
QByteArray bigEndianBytes(T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, int(sizeof bytes));
}

inline QByteArray le16(quint16 value) { return littleEndianBytes(value); }
inline QByteArray le32(quint32 value) { return littleEndianBytes(value); }
inline QByteArray be16(quint16 value) { return bigEndianBytes(value); }
inline QByteArray be32(quint32 value) { return bigEndianBytes(value); }

// Bytes cut or padded with zeros to exactly size: a fixed-size field.
QByteArray fixedField(const QByteArray &bytes, int size);

// Bytes in a failure message: their size and, up to 1 KiB, their hex.
void PrintTo(const QByteArray &bytes, std::ostream *out);

#endif
