// The signatures of the three formats, the one place outside the library
// where they are written.
#include "formatkit.h"

#include <ostream>

namespace SlideFormat {
QByteArray id()
{
    return QByteArray("AutoCAD Slide\r\n\x1a\0", kIdSize);
}
} // namespace SlideFormat

namespace SlideLibraryFormat {
QByteArray signature()
{
    return QByteArray("AutoCAD Slide Library 1.0", kSignatureSize);
}

QByteArray headerTail()
{
    return QByteArray("\r\n\x1a\0\0\0\0", kHeaderTailSize);
}
} // namespace SlideLibraryFormat

namespace ImageLibraryFormat {
QByteArray magic()
{
    return QByteArray("IMGLIB \0", kMagicSize);
}

QByteArray magicText()
{
    return QByteArray(magic().constData());
}
} // namespace ImageLibraryFormat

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
