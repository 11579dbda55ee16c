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
bool drawSlide(const SlideStruct &slide, int maxSide, QImage *image, QString *error)
{
    QImage picture;
    if (renderSlideImage(slide, slideImageSizeWithin(slide, QSize(maxSide, maxSide)), Qt::black, &picture) == DrawOutcome::Rejected)
        return failBecause(error, QStringLiteral("its slide cannot be drawn"));
    *image = picture;
    return true;
}

// Never enlarged: a bitmap within maxSide keeps its own size, as a file
// manager's thumbnail of a small picture does, and a larger one is scaled
// down until its longer side is maxSide. Transparent pixels stay so.
bool drawBitmap(const QImage &bitmap, int maxSide, QImage *image, QString *error)
{
    QSize size = bitmap.size();
    if (size.width() > maxSide || size.height() > maxSide)
        size = bitmapImageSize(bitmap, size.width() >= size.height() ? QSize(maxSide, 0) : QSize(0, maxSide));
    const QImage picture = fitBitmapImage(bitmap, size, Qt::transparent);
    if (picture.isNull())
        return failBecause(error, QStringLiteral("a picture of %1 x %2 pixels cannot be made")
                                      .arg(size.width())
                                      .arg(size.height()));
    *image = picture;
    return true;
}

// The first slide in directory order, else the first bitmap; metafiles, and
// types no reader knows, are passed over.
int thumbnailEntry(const LibraryListing &listing)
{
    for (ImageType wanted : {ImageType::Slide, ImageType::Bitmap})
        for (size_t i = 0; i < listing.entries.size(); ++i)
            if (listing.entries[i].type == wanted)
                return int(i);
    return -1;
}

bool drawLibrary(QFile &file, int maxSide, QImage *image, QString *error)
{
    const std::optional<LibraryListing> read = readLibraryListing(file, NameEncoding::automatic(), error);
    if (!read)
        return false;
    const LibraryListing &listing = *read;
    if (listing.entries.empty())
        return failBecause(error, QStringLiteral("it holds no entries to show"));
    const int index = thumbnailEntry(listing);
    if (index < 0)
        return failBecause(error, QStringLiteral("it holds no slide or bitmap to show"));
    const LibraryEntry &entry = listing.entries[size_t(index)];
    if (entry.type == ImageType::Bitmap) {
        const std::optional<QImage> bitmap = readLibraryBitmap(file, entry, error);
        return bitmap && drawBitmap(*bitmap, maxSide, image, error);
    }
    HeldSlide holder;
    return readLibrarySlide(file, entry, &holder.slide, error) && drawSlide(holder.slide, maxSide, image, error);
}

} // namespace

bool renderThumbnail(const QString &path, int maxSide, QImage *image, QString *error)
{
    if (maxSide < 1 || maxSide > kMaxThumbnailSide)
        return failBecause(error, QStringLiteral("a thumbnail of %1 pixels cannot be made: its size is 1 to %2")
                                      .arg(maxSide)
                                      .arg(kMaxThumbnailSide));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    // The kind of library first: its test looks at the first bytes only,
    // where the slide reader would read a whole library into memory.
    if (libraryKind(file) != LibraryKind::Neither)
        return drawLibrary(file, maxSide, image, error);
    HeldSlide holder;
    if (!file.seek(0) || !readSlide(file, 0, holder.slide, nullptr))
        return failBecause(error, QStringLiteral("it is neither a slide, a slide library nor an image library"));
    return drawSlide(holder.slide, maxSide, image, error);
}

} // namespace v2
} // namespace lv
