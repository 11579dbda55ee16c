// The slide file format: the 31-byte header, its byte-order test number, the
// values a new slide's header takes, and the record kinds that follow it.
// Shared by the reader, the record walk, the renderer, the text form and the
// image library writer's recognition of slides.
#ifndef LV_SLIDEFORMAT_P_H
#define LV_SLIDEFORMAT_P_H

#include "LvImages.h"

#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace lv {
inline namespace v2 {

constexpr int kSlideHeaderSize = 31;
constexpr int kSlideIdSize = 17;

// What a slide's header holds unless told otherwise: the identification text
// (16 bytes; the 17th is 0), type 86 and level 2.
constexpr char kDefaultSlideId[] = "AutoCAD Slide\r\n\x1a";
constexpr int kDefaultSlideIdLength = int(sizeof kDefaultSlideId) - 1;
constexpr int kDefaultSlideType = 0x56;
constexpr int kDefaultSlideLevel = 2;
static_assert(kDefaultSlideIdLength == 16, "default identification text");

// The test number read in little-endian order: 0x1234 means every 16-bit value
// of the slide is little-endian, 0x3412 that each must have its bytes exchanged.
constexpr uint16_t kTestNumberLittle = 0x1234;
constexpr uint16_t kTestNumberBig = 0x3412;

// Record kinds, by the high byte of the record word.
constexpr int kLastVectorKind = 127;   // 0..127: vector, the word is from-X
constexpr int kOffsetVectorKind = 251;
constexpr int kEndKind = 252;
constexpr int kSolidFillKind = 253;
constexpr int kEndpointVectorKind = 254;
constexpr int kColourKind = 255;       // 128..250: ignored two-byte records

// A polygon holds at most this many vertices; later ones are dropped.
constexpr int kMaxPolygonVertices = 10;

inline bool isKnownTestNumber(uint16_t testNumber)
{
    return testNumber == kTestNumberLittle || testNumber == kTestNumberBig;
}

// Why a slide whose test number is neither known one is refused: the reader
// and the renderers say it in the same words.
inline QString unknownTestNumberWhy(uint16_t testNumber)
{
    return QStringLiteral("it is not a slide: its test number is 0x%1, neither 0x1234 nor 0x3412")
        .arg(testNumber, 4, 16, QLatin1Char('0'));
}

inline uint16_t swapped16(uint16_t value)
{
    return static_cast<uint16_t>((value << 8) | (value >> 8));
}

// A 16-bit value of the slide as the slide means it.
inline uint16_t slideWord(uint16_t stored, bool swap)
{
    return swap ? swapped16(stored) : stored;
}

static_assert(offsetof(SlideStruct, idString) == 0, "slide header: identification text");
static_assert(offsetof(SlideStruct, typeIndicator) == 17, "slide header: type indicator");
static_assert(offsetof(SlideStruct, levelIndicator) == 18, "slide header: level indicator");
static_assert(offsetof(SlideStruct, highXDot) == 19, "slide header: high X dot");
static_assert(offsetof(SlideStruct, highYDot) == 21, "slide header: high Y dot");
static_assert(offsetof(SlideStruct, aspectRatio) == 23, "slide header: aspect ratio");
static_assert(offsetof(SlideStruct, hardwareFill) == 27, "slide header: hardware fill");
static_assert(offsetof(SlideStruct, testNumber) == 29, "slide header: test number");
static_assert(offsetof(SlideStruct, dataLength) >= kSlideHeaderSize, "header fields come first");
static_assert(sizeof(SlideStruct::idString) == kSlideIdSize, "identification text size");

} // namespace v2
} // namespace lv

#endif
