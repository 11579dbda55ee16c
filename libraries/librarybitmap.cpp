// Bitmap entries of a library, of either kind, decoded into pictures: the one
// decoder behind the host's bitmap retrieval, the tool's render and the
// contact sheet, with the bound on a picture's size; and a bitmap fitted into
// the place a slide would take.
#include "LvImagesCore.h"
#include "fileio/failure_p.h"
// A bitmap's picture is made and filled as a slide's is.
#include "slides/slidefit_p.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>

#include <QtEndian>

#include <climits>
#include <optional>

namespace lv {
inline namespace v2 {

namespace {

// A small block can claim a huge picture; the decoder is not asked to make one
// of more than 256 MB of 32-bit pixels.
constexpr qint64 kMaxBitmapPixels = qint64(1) << 26;
// So that a decoded bitmap's own size is always a picture size render takes.
static_assert(kMaxBitmapPixels <= kMaxPicturePixels, "a decoded bitmap fits a picture");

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
        return failBecause(error, QStringLiteral("its entry \"%1\" (%2) holds a picture of unknown size")
                                      .arg(name, QString::fromLatin1(format)));
    if (qint64(size.width()) * size.height() > kMaxBitmapPixels)
        return failBecause(error, QStringLiteral("its entry \"%1\" (%2) claims a picture of %3 x %4 pixels, more "
                                                 "than %5 pixels")
                                      .arg(name, QString::fromLatin1(format))
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(kMaxBitmapPixels));
    return true;
}

// Qt's BMP reader stops at the first row its data does not hold and hands the
// picture back with the rows it did not reach as the allocator left them:
// bytes of freed memory. Given a picture of the size and format it makes, it
// writes into that one instead; so a BMP is read into a cleared picture of
// the size and format its reader announces, and rows past the end of its data
// stay zero. A null picture when none can be made.
QImage clearedPicture(QSize size, QImage::Format format)
{
    QImage cleared(size, format);
    if (!cleared.isNull())
        cleared.fill(0);
    return cleared;
}

} // namespace

// Every bitmap entry is decoded here, for the host's entry points and the
// core's callers alike, so that the bound on its size holds on every path.
std::optional<QImage> readLibraryBitmap(QIODevice &device, const LibraryEntry &entry, QString *error)
{
    std::optional<QByteArray> bytes = readLibraryEntryBytes(device, entry, error);
    if (!bytes)
        return std::nullopt;
    const QString name = libraryEntryName(entry);
    const QSize xbm = xbmHeaderSize(*bytes);
    if (xbm.isValid() && !withinBound(name, "xbm", xbm, error))
        return std::nullopt;
    QBuffer buffer(&*bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return nothingBecause(error, QStringLiteral("its entry \"%1\" is not a picture in any format this system "
                                                    "reads").arg(name));
    // A picture is made only once its size is known to be within bounds: the
    // same reader then decodes it.
    const QSize size = claimedPictureSize(reader, format, *bytes);
    if (!withinBound(name, format, size, error))
        return std::nullopt;
    QImage bitmap;
    const uchar *cleared = nullptr;
    if (format == "bmp") {
        bitmap = clearedPicture(size, reader.imageFormat());
        cleared = bitmap.constBits();
    }
    if (!reader.read(&bitmap))
        return nothingBecause(error, QStringLiteral("its entry \"%1\" cannot be decoded: %2")
                                         .arg(name, reader.errorString()));
    // A reader that made a picture of its own after all is not trusted.
    if (format == "bmp" && (!cleared || bitmap.constBits() != cleared))
        return nothingBecause(error, QStringLiteral("its entry \"%1\" (bmp) cannot be decoded into a cleared picture")
                                         .arg(name));
    return bitmap;
}

std::optional<QImage> fitBitmapImage(const QImage &bitmap, QSize size, QColor background, QString *error)
{
    std::optional<QImage> picture = filledPicture(size, background, error);
    if (!picture)
        return std::nullopt;
    const QImage fitted = bitmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&*picture);
    painter.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
    painter.end();
    return picture;
}

QSize bitmapImageSize(const QImage &bitmap, QSize wanted)
{
    int width = wanted.width(), height = wanted.height();
    if (width >= 1 && height >= 1)
        return wanted;
    if (bitmap.isNull())
        return bitmap.size();
    if (width < 1 && height < 1) {
        // Its own size, unless a side is longer than a picture's: decoding
        // held its pixels within the limit already.
        if (bitmap.width() <= kMaxPictureSide && bitmap.height() <= kMaxPictureSide)
            return bitmap.size();
        if (bitmap.width() >= bitmap.height())
            width = kMaxPictureSide;
        else
            height = kMaxPictureSide;
    }
    const auto side = [](int given, int from, int to) {
        return int(qBound(1.0, std::round(double(given) * to / from), 65536.0));
    };
    return width >= 1 ? QSize(width, side(width, bitmap.width(), bitmap.height()))
                      : QSize(side(height, bitmap.height(), bitmap.width()), height);
}

} // namespace v2
} // namespace lv
