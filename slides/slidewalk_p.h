// The walk over a slide's record data: one pass from the first byte, decoding
// each record, its operands and the points it produces. The renderer, the text
// form and the summary all walk records through here, so they agree on every
// cut-short record and every byte-order swap.
#ifndef LV_SLIDEWALK_P_H
#define LV_SLIDEWALK_P_H

#include "LvImagesCore.h"
#include "slideformat_p.h"

#include <cstdint>

namespace lv {
inline namespace v2 {

// The record kinds are the ones the core API reports.
using RecordKind = SlideRecordKind;

struct SlidePoint {
    int32_t x;
    int32_t y;
};

struct SlideRecord {
    RecordKind kind;
    bool complete;       // false when the data ended inside a 16-bit operand
    int32_t start;       // offset of the record word in the data block
    int32_t size;        // bytes the record took
    uint16_t word;       // the record word, byte order applied
    int32_t operands[4]; // vector: from-X, from-Y, to-X, to-Y; offset vector:
                         // dx1, dy1, dx2, dy2; endpoint vector: dx, dy;
                         // solid fill: X, Y (signed); colour: the number
    SlidePoint from;     // line records: the line drawn, in slide units
    SlidePoint to;
};

enum class WalkEnd : uint8_t {
    EndRecord, // an end record was met
    Exhausted, // the data ran out at a record boundary or inside a 16-bit operand
    Abandoned, // a single-byte operand would have left no byte behind it
};

struct WalkResult {
    WalkEnd end;
    // Where interpretation stopped: after the end record, at the first byte
    // left unread, or at the start of the abandoned record.
    int32_t stop;
};

// Offsets move the last point in 32-bit arithmetic that wraps, as the
// two's-complement machine the format comes from does.
inline int32_t addWrapping(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t signedByte(uint8_t byte)
{
    return static_cast<int8_t>(byte);
}

// Calls visit(const SlideRecord &) for every record carried out, in order.
template <class Visitor>
WalkResult walkSlideRecords(const unsigned char *data, int32_t length, bool swap, Visitor &&visit)
{
    const unsigned char *cursor = data;
    int32_t remaining = length;
    SlidePoint last{0, 0};
    SlideRecord record{};

    // A 16-bit operand past the end of the data reads as 0 and takes no bytes.
    auto operandWord = [&]() -> uint16_t {
        remaining -= 2;
        if (remaining < 0) {
            record.complete = false;
            return 0;
        }
        const uint16_t value = slideWord(qFromLittleEndian<uint16_t>(cursor), swap);
        cursor += 2;
        return value;
    };
    // Each single-byte operand must leave at least one byte behind it.
    auto operandByte = [&](int32_t &value) -> bool {
        remaining -= 1;
        if (remaining <= 0)
            return false;
        value = signedByte(*cursor++);
        return true;
    };
    auto offset = [&]() { return static_cast<int32_t>(cursor - data); };

    while (remaining > 0) {
        if (remaining == 1)
            return {WalkEnd::Exhausted, offset()};
        record.start = offset();
        record.complete = true;
        record.word = slideWord(qFromLittleEndian<uint16_t>(cursor), swap);
        cursor += 2;
        remaining -= 2;
        const int kind = record.word >> 8;
        const uint8_t low = record.word & 0xff;
        int32_t *op = record.operands;

        if (kind <= kLastVectorKind) {
            record.kind = RecordKind::Vector;
            op[0] = record.word;
            op[1] = operandWord();
            op[2] = operandWord();
            op[3] = operandWord();
            record.from = {op[0], op[1]};
            record.to = {op[2], op[3]};
            last = record.from;
        } else if (kind == kOffsetVectorKind) {
            record.kind = RecordKind::OffsetVector;
            op[0] = signedByte(low);
            if (!operandByte(op[1]) || !operandByte(op[2]) || !operandByte(op[3]))
                return {WalkEnd::Abandoned, record.start};
            record.from = {addWrapping(last.x, op[0]), addWrapping(last.y, op[1])};
            record.to = {addWrapping(last.x, op[2]), addWrapping(last.y, op[3])};
            last = record.from;
        } else if (kind == kEndKind) {
            record.kind = RecordKind::End;
            record.size = 2;
            visit(static_cast<const SlideRecord &>(record));
            return {WalkEnd::EndRecord, offset()};
        } else if (kind == kSolidFillKind) {
            record.kind = RecordKind::SolidFill;
            op[0] = static_cast<int16_t>(operandWord());
            op[1] = static_cast<int16_t>(operandWord());
        } else if (kind == kEndpointVectorKind) {
            record.kind = RecordKind::EndpointVector;
            op[0] = signedByte(low);
            if (!operandByte(op[1]))
                return {WalkEnd::Abandoned, record.start};
            record.from = last;
            record.to = {addWrapping(last.x, op[0]), addWrapping(last.y, op[1])};
            last = record.to;
        } else if (kind == kColourKind) {
            record.kind = RecordKind::Colour;
            op[0] = low;
        } else {
            record.kind = RecordKind::Ignored;
        }
        record.size = offset() - record.start;
        visit(static_cast<const SlideRecord &>(record));
    }
    return {WalkEnd::Exhausted, offset()};
}

} // namespace v2
} // namespace lv

#endif
