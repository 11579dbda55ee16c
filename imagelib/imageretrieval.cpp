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

#include <climits>
#include <cstring>

namespace lv {

namespace {

// A small block can claim a huge picture; the decoder is not asked to make one
// of more than 256 MB of 32-bit pixels.
constexpr qint64 kMaxBitmapPixels = qint64(1) << 26;

} // namespace

bool readLibraryBitmap(QIODevice &device, const LibraryEntry &entry, QImage *bitmap, QString *error)
{
    QByteArray bytes;
    if (!readLibraryEntryBytes(device, entry, &bytes, error))
        return false;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QString name = libraryEntryName(entry);
    if (reader.format().isEmpty())
        return failWith(error, QStringLiteral("its entry \"%1\" is not a picture in any format this system "
                                              "reads").arg(name));
    // A picture is made only once its size is known to be within bounds.
    const QSize size = reader.size();
    if (!size.isValid())
        return failWith(error, QStringLiteral("its entry \"%1\" is a %2 picture whose size cannot be read")
                                   .arg(name, QString::fromLatin1(reader.format())));
    if (qint64(size.width()) * size.height() > kMaxBitmapPixels)
        return failWith(error, QStringLiteral("its entry \"%1\" claims a picture of %2 x %3 pixels, more than "
                                              "%4 pixels")
                                   .arg(name)
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(kMaxBitmapPixels));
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
    const qint64 block = file.pos() + static_cast<qint64>(lookup.skip);
    // The stored size never sizes a buffer by itself: the block must lie
    // inside the file.
    if (block > file.size() || lookup.size > file.size() - block || lookup.size > INT_MAX
        || !file.seek(block))
        return 0;
    QByteArray bytes = file.read(lookup.size);
    if (bytes.size() != qint64(lookup.size))
        return 0;
    // A small block can claim a huge picture, which the decoder would make
    // before finding the data short: the core's bound on bitmaps holds here too.
    QBuffer claim(&bytes);
    const QSize size = QImageReader(&claim).size();
    if (size.isValid() && qint64(size.width()) * size.height() > lv::kMaxBitmapPixels)
        return 0;
    // Bytes the decoder cannot read leave the pixmap as it was and answer 0,
    // so that a caller learns of the failure from the result.
    QPixmap decoded;
    if (!decoded.loadFromData(bytes))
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
