// What a slide holds, for people: its header as the slide means it and its
// records counted by kind.
#include "LvImagesCore.h"
#include "slidewalk_p.h"

namespace lv {
inline namespace v2 {

// Each 16-bit header field goes through slideWord with the swap flag. The aspect ratio is copied
// as stored. The id keeps all kSlideIdSize bytes, padding included.
SlideHeader slideHeader(const SlideStruct &slide)
{
    const bool swap = slide.testNumber == kTestNumberBig;
    SlideHeader header;
    header.id = QByteArray(slide.idString, kSlideIdSize);
    header.type = slide.typeIndicator;
    header.level = slide.levelIndicator;
    header.highX = slideWord(slide.highXDot, swap);
    header.highY = slideWord(slide.highYDot, swap);
    header.aspect = slide.aspectRatio;
    header.hardwareFill = slideWord(slide.hardwareFill, swap);
    header.byteOrder = swap ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
    return header;
}

SlideSummary summarizeSlide(const SlideStruct &slide)
{
    SlideSummary summary;
    summary.header = slideHeader(slide);
    // With no data, or with an unknown test number, only the header is filled and the counts stay
    // at their defaults.
    if (!slide.data || !isKnownTestNumber(slide.testNumber))
        return summary;
    int vertices = 0;
    // A fill record with Y >= 0 adds a vertex; one with Y < 0 closes a polygon only if vertices
    // came before it. For fill 10 20, fill 30 40, fill 0 -1, fill 0 -1 the count is one polygon.
    // Vertices left at the end without a boundary are not counted.
    auto count = [&](const SlideRecord &record) {
        ++summary.records[int(record.kind)];
        if (record.kind != RecordKind::SolidFill)
            return;
        if (record.operands[1] >= 0) {
            ++vertices;
        } else if (vertices > 0) {
            ++summary.polygons;
            vertices = 0;
        }
    };
    const WalkResult walk = walkSlideRecords(slide.data, slide.dataLength, summary.header.byteOrder == ByteOrder::BigEndian, count);
    summary.ended = walk.end == WalkEnd::EndRecord;
    summary.abandoned = walk.end == WalkEnd::Abandoned;
    // After an end record this counts the bytes behind it. After an abandoned record it also
    // counts that record, from its word on.
    summary.unreadBytes = qMax(0, slide.dataLength - walk.stop);
    return summary;
}

QString slideRecordKindName(SlideRecordKind kind)
{
    switch (kind) {
    case SlideRecordKind::Vector: return QStringLiteral("vector");
    case SlideRecordKind::OffsetVector: return QStringLiteral("offset");
    case SlideRecordKind::EndpointVector: return QStringLiteral("endpoint");
    case SlideRecordKind::SolidFill: return QStringLiteral("fill");
    case SlideRecordKind::Colour: return QStringLiteral("colour");
    case SlideRecordKind::End: return QStringLiteral("end");
    case SlideRecordKind::Ignored: return QStringLiteral("skip");
    case SlideRecordKind::Count: break;
    }
    return QString();
}

} // namespace v2
} // namespace lv
