// A thumbnail of a file of any of the three kinds, told from its content: a
// slide file's slide, a library's first slide, or, for an image library
// that holds no slide, its first bitmap. File managers ask for one through
// the tool's thumbnail command, and the viewer draws its own the same way.
#include "LvImagesCore.h"
#include "fileio/failure_p.h"
// A slide read to be drawn owns its block until the drawing is done.
#include "slides/heldslide_p.h"

#include <QFile>

namespace lv {
inline namespace v2 {

namespace {

// The longer side of a slide's thumbnail is maxSide; the shorter follows the
// slide's proportions as every picture of it does. A slide cut short is
// drawn up to the cut, as render draws it: a thumbnail shows what it can.
std::optional<QImage> drawSlide(const SlideStruct &slide, int maxSide, QString *error)
{
    const std::optional<SlidePicture> picture =
        renderSlideImage(slide, slideImageSizeWithin(slide, QSize(maxSide, maxSide)), Qt::black, nullptr);
    if (!picture)
        return nothingBecause(error, QStringLiteral("its slide cannot be drawn"));
    return picture->image;
}

// Never enlarged: a bitmap within maxSide keeps its own size, as a file
// manager's thumbnail of a small picture does, and a larger one is scaled
// down until its longer side is maxSide. Transparent pixels stay so.
std::optional<QImage> drawBitmap(const QImage &bitmap, int maxSide, QString *error)
{
    QSize size = bitmap.size();
    if (size.width() > maxSide || size.height() > maxSide)
        size = bitmapImageSize(bitmap, size.width() >= size.height() ? QSize(maxSide, 0) : QSize(0, maxSide));
    return fitBitmapImage(bitmap, size, Qt::transparent, error);
}

// The first slide in directory order, else the first bitmap; metafiles, and
// types no reader knows, are passed over.
std::optional<size_t> thumbnailEntry(const LibraryListing &listing)
{
    for (ImageType wanted : {ImageType::Slide, ImageType::Bitmap})
        for (size_t i = 0; i < listing.entries.size(); ++i)
            if (listing.entries[i].type == wanted)
                return i;
    return std::nullopt;
}

std::optional<QImage> drawLibrary(QFile &file, int maxSide, QString *error)
{
    const std::optional<LibraryListing> read = readLibraryListing(file, NameEncoding::automatic(), error);
    if (!read)
        return std::nullopt;
    const LibraryListing &listing = *read;
    if (listing.entries.empty())
        return nothingBecause(error, QStringLiteral("it holds no entries to show"));
    const std::optional<size_t> index = thumbnailEntry(listing);
    if (!index)
        return nothingBecause(error, QStringLiteral("it holds no slide or bitmap to show"));
    const LibraryEntry &entry = listing.entries[*index];
    if (entry.type == ImageType::Bitmap) {
        const std::optional<QImage> bitmap = readLibraryBitmap(file, entry, error);
        if (!bitmap)
            return std::nullopt;
        return drawBitmap(*bitmap, maxSide, error);
    }
    HeldSlide holder;
    if (!readLibrarySlide(file, entry, &holder.slide, error))
        return std::nullopt;
    return drawSlide(holder.slide, maxSide, error);
}

} // namespace

std::optional<QImage> renderThumbnail(const QString &path, int maxSide, QString *error)
{
    if (maxSide < 1 || maxSide > kMaxThumbnailSide) {
        return nothingBecause(error, QStringLiteral("a thumbnail of %1 pixels cannot be made: its size is 1 to %2")
                                         .arg(maxSide)
                                         .arg(kMaxThumbnailSide));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nothingBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    // The kind of library first: its test looks at the first bytes only,
    // where the slide reader would read a whole library into memory.
    if (libraryKind(file) != LibraryKind::Neither)
        return drawLibrary(file, maxSide, error);
    HeldSlide holder;
    if (!file.seek(0) || !readSlide(file, 0, &holder.slide, nullptr))
        return nothingBecause(error, QStringLiteral("it is neither a slide, a slide library nor an image library"));
    return drawSlide(holder.slide, maxSide, error);
}

} // namespace v2
} // namespace lv
