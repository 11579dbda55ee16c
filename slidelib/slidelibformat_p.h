// The slide library file format: a 32-byte header that begins with the
// library signature, a directory of 36-byte entries ended by an entry whose
// name begins with a 0 byte, then the slides, each a complete slide file.
// Integers are little-endian; a slide's length is the distance to the next
// entry's position, or to the end of the file for the last one.
#ifndef LV_SLIDELIBFORMAT_P_H
#define LV_SLIDELIBFORMAT_P_H

#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace lv {
inline namespace v2 {

constexpr int kSlideLibHeaderSize = 32;
constexpr int kSlideLibSignatureSize = 25;
// "AutoCAD Slide Library 1.0", then CR LF, 0x1A and four zero bytes.
constexpr char kSlideLibHeader[kSlideLibHeaderSize + 1] =
    "AutoCAD Slide Library 1.0\r\n\x1a\0\0\0";
constexpr int kSlideLibNameSize = 32;
// Every position in the directory is 32-bit; a library must end where they
// can still point.
constexpr qint64 kMaxSlideLibrarySize = 0xffffffffLL;

struct SlideLibEntry {
    char name[kSlideLibNameSize]; // 8-bit, zero-filled; no NUL when 32 bytes long
    uint8_t position[4];          // absolute file offset of the slide, little-endian
};

constexpr int kSlideLibEntrySize = 36;
static_assert(sizeof(SlideLibEntry) == kSlideLibEntrySize, "slide library directory entry");
static_assert(offsetof(SlideLibEntry, position) == 32, "entry position field");
static_assert(sizeof(kSlideLibHeader) == kSlideLibHeaderSize + 1, "slide library header");

inline uint32_t entryPosition(const SlideLibEntry &entry)
{
    return qFromLittleEndian<uint32_t>(entry.position);
}

inline void setEntryPosition(SlideLibEntry &entry, uint32_t position)
{
    qToLittleEndian(position, entry.position);
}

} // namespace v2
} // namespace lv

#endif
