// Fetching one named entry of an image library in the form the host wants it:
// a slide into the caller's SlideStruct, a bitmap decoded into a QPixmap, and
// the metafile and bitmap holders, which hold nothing on this platform. Also
// the core's decoding of bitmap entries for the tool and the contact sheet.
#include "LvImagesCore.h"
#include "imagelibdirectory_p.h"
#include "slidelib/libraries_p.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <QtEndian>

#include <climits>
#include <cstring>
#include <optional>
#include <utility>

namespace lv {

namespace {

// A small block can claim a huge picture; the decoder is not asked to make one
// of more than 256 MB of 32-bit pixels.
constexpr qint64 kMaxBitmapPixels = qint64(1) << 26;

// An icon's directory gives sizes up to 256 x 256 only, and Qt's icon reader
// answers with the first icon's; but an icon stored as PNG is decoded as a
// PNG of whatever size its own header claims, from a buffer as large as the
// directory says the icon is. The first icon is the one read.
std::optional<QSize> iconPngSize(const QByteArray &bytes)
{
    constexpr int kFirstIconSize = 6 + 8;    // ICONDIR, then ICONDIRENTRY's dwBytesInRes
    constexpr int kFirstIconOffset = 6 + 12; // ICONDIRENTRY's dwImageOffset
    if (bytes.size() < kFirstIconOffset + 4)
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + kFirstIconSize);
    const quint32 offset = qFromLittleEndian<quint32>(bytes.constData() + kFirstIconOffset);
    if (offset >= quint32(bytes.size()))
        return std::nullopt;
    QByteArray icon = bytes.mid(int(offset));
    QBuffer buffer(&icon);
    QImageReader png(&buffer, "png");
    if (!png.canRead())
        return std::nullopt;
    if (size > quint32(icon.size()))
        return QSize();
    return png.size();
}

// Qt's GIF reader answers with a size that its first frame's place decides,
// but makes the picture as large as the logical screen of the file's header
// whenever that is not zero.
QSize gifScreenSize(const QByteArray &bytes)
{
    constexpr int kScreenWidthAt = 6; // after "GIF87a" or "GIF89a"
    if (bytes.size() < kScreenWidthAt + 4)
        return QSize();
    return QSize(qFromLittleEndian<quint16>(bytes.constData() + kScreenWidthAt),
                 qFromLittleEndian<quint16>(bytes.constData() + kScreenWidthAt + 2));
}

// The size of the picture reader will make, as its own handler reads the
// header, corrected where Qt's handlers answer with less than they make; an
// empty size when it cannot be known before decoding.
QSize claimedPictureSize(QImageReader &reader, const QByteArray &format, const QByteArray &bytes)
{
    QSize size = reader.size();
    if (format == "gif" && !size.isEmpty())
        size = size.expandedTo(gifScreenSize(bytes));
    // A BMP stored top down has a negative height; its picture is as tall as
    // the height's magnitude.
    if (format == "bmp" && size.width() > 0 && size.height() < 0 && size.height() > INT_MIN)
        size.setHeight(-size.height());
    if (format == "ico") {
        if (const std::optional<QSize> png = iconPngSize(bytes))
            size = *png;
    }
    return size;
}

// Qt's XBM reader tells an XBM file from others only by decoding all of it,
// and detecting the format asks it to whenever the bytes begin with an XBM
// header: that header's size is read on its own first, by the same reader
// told the format, which then reads the header alone.
QSize xbmHeaderSize(QByteArray &bytes)
{
    QBuffer buffer(&bytes);
    QImageReader xbm(&buffer, "xbm");
    xbm.setAutoDetectImageFormat(false);
    return xbm.size();
}

bool withinBound(const QString &name, const QByteArray &format, QSize size, QString *error)
{
    if (size.isEmpty())
        return failWith(error, QStringLiteral("its entry \"%1\" (%2) holds a picture of unknown size")
                                   .arg(name, QString::fromLatin1(format)));
    if (qint64(size.width()) * size.height() > kMaxBitmapPixels)
        return failWith(error, QStringLiteral("its entry \"%1\" (%2) claims a picture of %3 x %4 pixels, more "
                                              "than %5 pixels")
                                   .arg(name, QString::fromLatin1(format))
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(kMaxBitmapPixels));
    return true;
}

} // namespace

// Every bitmap entry is decoded here, for the host's entry points and the
// core's callers alike, so that the bound on its size holds on every path.
bool readLibraryBitmap(QIODevice &device, const LibraryEntry &entry, QImage *bitmap, QString *error)
{
    QByteArray bytes;
    if (!readLibraryEntryBytes(device, entry, &bytes, error))
        return false;
    const QString name = libraryEntryName(entry);
    const QSize xbm = xbmHeaderSize(bytes);
    if (xbm.isValid() && !withinBound(name, "xbm", xbm, error))
        return false;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return failWith(error, QStringLiteral("its entry \"%1\" is not a picture in any format this system "
                                              "reads").arg(name));
    // A picture is made only once its size is known to be within bounds: the
    // same reader then decodes it.
    if (!withinBound(name, format, claimedPictureSize(reader, format, bytes), error))
        return false;
    if (!reader.read(bitmap))
        return failWith(error, QStringLiteral("its entry \"%1\" cannot be decoded: %2")
                                   .arg(name, reader.errorString()));
    return true;
}

QImage fitBitmapImage(const QImage &bitmap, QSize size, QColor background)
{
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(background);
    const QImage fitted = bitmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&picture);
    painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
    return picture;
}

} // namespace lv

namespace {

constexpr int kImageLibraryCode = 3;

// Names pass through the host's string class before they are opened.
QString hostPath(const QString &path)
{
    return static_cast<const QString &>(CLvString(path));
}

// Callers keep library and image type codes in 16 bits, -1 arriving as 0xFFFF.
bool isImageLibrary(const QString &libraryName)
{
    return uint16_t(LVLB_GetLibraryType(CLvString(libraryName))) == kImageLibraryCode;
}

} // namespace

int CLvImages::LVLB_GetSlideStructFromILB(SlideStruct *target, QString libraryName, QString entryName)
{
    if (!target || libraryName.isEmpty() || entryName.isEmpty())
        return 0;
    // Slides of slide libraries come through LVLB_GetSLDandStruct.
    if (!isImageLibrary(libraryName))
        return 0;
    QFile file(hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    C_SLD local;
    std::memset(target, 0, sizeof *target);
    // The entry's type is not consulted: the slide reader refuses a block
    // that does not begin with a slide header.
    if (!LVLB_GetSLDwithHandle(local, &file, entryName) || !local.IsValid())
        return 0;
    // The caller's record takes the block; the local holder is left empty.
    std::memcpy(target, &local.slide, sizeof *target);
    std::memset(&local.slide, 0, sizeof local.slide);
    return 1;
}

int CLvImages::LVLB_DrawBMPFromILB(QPixmap &pixmap, QString libraryName, QString entryName)
{
    if (libraryName.isEmpty() || entryName.isEmpty())
        return 0;
    // Slides, metafiles, missing names and unreadable libraries stop here,
    // before any entry's data is read.
    if (!isImageLibrary(libraryName)
        || uint16_t(LVLB_GetImageType(libraryName, entryName)) != lv::kBitmapEntry)
        return 0;
    QFile file(hostPath(libraryName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(file, entryName);
    if (!lookup.found())
        return 0;
    lv::LibraryEntry entry;
    entry.name = lookup.name;
    entry.type = lookup.type;
    entry.position = file.pos() + static_cast<qint64>(lookup.skip);
    entry.size = lookup.size;
    // Bytes the decoder cannot read, or a picture past the core's bound, leave
    // the pixmap as it was and answer 0, so that a caller learns of the
    // failure from the result.
    QImage bitmap;
    if (!lv::readLibraryBitmap(file, entry, &bitmap, nullptr))
        return 0;
    QPixmap decoded = QPixmap::fromImage(std::move(bitmap));
    if (decoded.isNull())
        return 0;
    pixmap = decoded;
    return 1;
}

int LVLB_GetWMF(C_WMF &wmf, wchar_t const *libraryName, wchar_t const *entryName)
{
    if (!libraryName || !entryName)
        return 0;
    QFile file(static_cast<const QString &>(CLvString(libraryName)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The library type and the entry's type code are not asked for. The
    // lookup's comparison folds the case of each character, as the host's
    // wide comparison does, so both find the same entry.
    const lv::ImageEntryLookup lookup = lv::lookUpImageEntry(file, CLvString(entryName));
    if (!lookup.found() || !file.seek(file.pos() + static_cast<qint64>(lookup.skip)))
        return 0;
    return wmf.OpenAldusWMF(&file) ? 1 : 0;
}

int LVLB_GetDIB(C_DIB &, wchar_t const *libraryName, wchar_t const *entryName)
{
    if (!libraryName || !entryName)
        return 0;
    QFile file(static_cast<const QString &>(CLvString(libraryName)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The host's reader reads as far as the first directory entry, looks at
    // nothing of it and fails: bitmaps reach the host through
    // LVLB_DrawBMPFromILB.
    lv::ImageLibHeader header;
    if (lv::readImageLibHeader(file, &header) == lv::ImageLibHeaderCheck::Read)
        file.read(lv::kImageLibEntrySize);
    return 0;
}
