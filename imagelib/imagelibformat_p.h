// The image library file format: a 16-byte header, `count` directory entries
// of 272 bytes, then the entries' data blocks back to back in directory order.
// No positions are stored: entry k's block starts after the directory plus the
// sizes of entries 0 to k-1. Integers are little-endian.
#ifndef LV_IMAGELIBFORMAT_P_H
#define LV_IMAGELIBFORMAT_P_H

#include "LvImagesCore.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace lv {
inline namespace v2 {

// "IMGLIB " and a 0 byte.
constexpr char kImageLibMagic[8] = {'I', 'M', 'G', 'L', 'I', 'B', ' ', '\0'};
constexpr int32_t kImageLibVersion = 1;
constexpr int kImageLibNameSize = 256; // at most 255 name bytes and a 0 byte

// Image type codes above the slide's are invalid.
constexpr uint16_t kLastImageType = uint16_t(ImageType::Slide);

struct ImageLibHeader {
    char magic[8];
    uint8_t version[4]; // int32
    uint8_t count[4];   // int32, directory entries
};

struct ImageLibEntry {
    char name[kImageLibNameSize];
    uint8_t ordinal[4]; // int32, 1-based position in the directory
    uint8_t size[4];    // uint32, bytes of the data block
    uint8_t type[2];    // uint16, image type code
    uint8_t reserved[6];
};

constexpr int kImageLibHeaderSize = 16;
constexpr int kImageLibEntrySize = 272;
static_assert(sizeof(ImageLibHeader) == kImageLibHeaderSize, "image library header");
static_assert(offsetof(ImageLibHeader, version) == 8 && offsetof(ImageLibHeader, count) == 12,
              "image library header fields");
static_assert(sizeof(ImageLibEntry) == kImageLibEntrySize, "image library directory entry");
static_assert(offsetof(ImageLibEntry, ordinal) == 256 && offsetof(ImageLibEntry, size) == 260
                  && offsetof(ImageLibEntry, type) == 264 && offsetof(ImageLibEntry, reserved) == 266,
              "image library directory entry fields");

inline int32_t headerVersion(const ImageLibHeader &h) { return qFromLittleEndian<int32_t>(h.version); }
inline int32_t headerCount(const ImageLibHeader &h) { return qFromLittleEndian<int32_t>(h.count); }
inline void setHeaderCount(ImageLibHeader &h, int32_t count) { qToLittleEndian(count, h.count); }

inline int32_t entryOrdinal(const ImageLibEntry &e) { return qFromLittleEndian<int32_t>(e.ordinal); }
inline uint32_t entrySize(const ImageLibEntry &e) { return qFromLittleEndian<uint32_t>(e.size); }
inline uint16_t entryType(const ImageLibEntry &e) { return qFromLittleEndian<uint16_t>(e.type); }
inline void setEntryOrdinal(ImageLibEntry &e, int32_t v) { qToLittleEndian(v, e.ordinal); }
inline void setEntrySize(ImageLibEntry &e, uint32_t v) { qToLittleEndian(v, e.size); }
inline void setEntryType(ImageLibEntry &e, uint16_t v) { qToLittleEndian(v, e.type); }

} // namespace v2
} // namespace lv

#endif
