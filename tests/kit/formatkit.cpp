// The fixed bytes of the three formats, the one place outside the library
// where they are written, and the byte printer.
#include "formatkit.h"

#include <ostream>

namespace {

// Each checked against the size its layout gives it; a literal's size counts
// its terminating 0, which the id, the header tail and the magic store too.
constexpr char kSlideId[] = "AutoCAD Slide\r\n\x1a";
constexpr char kSlideLibrarySignature[] = "AutoCAD Slide Library 1.0";
constexpr char kSlideLibraryHeaderTail[] = "\r\n\x1a\0\0\0";
constexpr char kImageLibraryMagic[] = "IMGLIB ";
static_assert(sizeof kSlideId == SlideFormat::kIdSize, "the slide id");
static_assert(sizeof kSlideLibrarySignature - 1 == SlideLibraryFormat::kSignatureSize, "the signature");
static_assert(sizeof kSlideLibraryHeaderTail == SlideLibraryFormat::kHeaderTailSize, "the header tail");
static_assert(sizeof kImageLibraryMagic == ImageLibraryFormat::kMagicSize, "the magic");

} // namespace

QByteArray SlideFormat::id()
{
    return QByteArray(kSlideId, sizeof kSlideId);
}

QByteArray SlideLibraryFormat::signature()
{
    return QByteArray(kSlideLibrarySignature, kSignatureSize);
}

QByteArray SlideLibraryFormat::headerTail()
{
    return QByteArray(kSlideLibraryHeaderTail, sizeof kSlideLibraryHeaderTail);
}

QByteArray ImageLibraryFormat::magic()
{
    return QByteArray(kImageLibraryMagic, sizeof kImageLibraryMagic);
}

QByteArray ImageLibraryFormat::magicText()
{
    return QByteArray(kImageLibraryMagic);
}

QByteArray fixedField(const QByteArray &bytes, int size)
{
    QByteArray field = bytes.left(size);
    field.append(QByteArray(size - field.size(), '\0'));
    return field;
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.size() << " bytes";
    if (bytes.size() <= 1024)
        *out << ": " << bytes.toHex(' ').toStdString();
}
