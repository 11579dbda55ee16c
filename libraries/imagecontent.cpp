// Telling what kind of image a data file holds from its first bytes, before
// it goes into an image library: a placeable metafile by its key, a picture
// by a format Qt reads, a slide by its header. Files are peeked at, never
// consumed, and nothing is decoded but a slide's header and records.
#include "LvImagesCore.h"
#include "fileio/failure_p.h"
// A slide is recognised by its header, and checked by reading it whole.
#include "slides/slideformat_p.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <cstddef>

namespace lv {
inline namespace v2 {

namespace {

// Placeable metafiles begin with this key, little-endian.
constexpr uint32_t kPlaceableMetafileKey = 0x9ac6cdd7;

} // namespace

std::optional<ImageType> guessImageType(const QString &dataFile, QString *error)
{
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly))
        return nothingBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    const QByteArray head = file.peek(kSlideHeaderSize);
    if (head.size() >= 4 && qFromLittleEndian<uint32_t>(head.constData()) == kPlaceableMetafileKey)
        return ImageType::Metafile;
    // A slide is known only by two bytes of its header, which a picture may
    // hold by chance (a PNG's header checksum, for one); pictures have
    // signatures of their own, so they are asked for first.
    if (!QImageReader::imageFormat(&file).isEmpty())
        return ImageType::Bitmap;
    if (head.size() == kSlideHeaderSize
        && isKnownTestNumber(qFromLittleEndian<uint16_t>(head.constData() + offsetof(SlideStruct, testNumber))))
        return ImageType::Slide;
    return nothingBecause(error, QStringLiteral("its kind of image cannot be told from its content"));
}

namespace {

// A standard metafile header: its type (1 in memory, 2 on disk), its size in
// 16-bit words (9) and the Windows version it was made for.
bool hasStandardMetafileHeader(const QByteArray &head)
{
    if (head.size() < 6)
        return false;
    const uint16_t type = qFromLittleEndian<uint16_t>(head.constData());
    const uint16_t words = qFromLittleEndian<uint16_t>(head.constData() + 2);
    const uint16_t version = qFromLittleEndian<uint16_t>(head.constData() + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

} // namespace

bool checkImageContent(const QString &dataFile, ImageType type, QString *error)
{
    if (type == ImageType::Slide)
        return checkSlideFile(dataFile, error);
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    if (type == ImageType::Bitmap) {
        if (QImageReader::imageFormat(&file).isEmpty())
            return failBecause(error, QStringLiteral("it is not a bitmap: no picture format Qt reads recognises it"));
        return true;
    }
    if (type == ImageType::Metafile) {
        const QByteArray head = file.peek(6);
        if ((head.size() < 4 || qFromLittleEndian<uint32_t>(head.constData()) != kPlaceableMetafileKey)
            && !hasStandardMetafileHeader(head))
            return failBecause(error, QStringLiteral("it is not a metafile: it has neither a placeable nor a "
                                                     "standard metafile header"));
        return true;
    }
    return failBecause(error, QStringLiteral("type %1 is no kind of image").arg(quint16(type)));
}

} // namespace v2
} // namespace lv
