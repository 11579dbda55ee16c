// Reading an entry to be drawn on a sheet or a catalogue page (see
// entrydrawing_p.h).
#include "entrydrawing_p.h"
#include "slides/slidefit_p.h"

namespace lv {
inline namespace v2 {

namespace {

// A cell shows a slide whole or not at all.
QString readSlide(QIODevice &device, const LibraryEntry &entry, HeldSlide *slide)
{
    if (!readLibrarySlide(device, entry, &slide->slide, nullptr))
        return QStringLiteral("not a readable slide");
    if (!drawableSlide(slide->slide, nullptr) || summarizeSlide(slide->slide).abandoned) {
        releaseSlideData(slide->slide);
        return QStringLiteral("cannot be drawn");
    }
    return QString();
}

} // namespace

void readEntryToDraw(QIODevice &device, const LibraryEntry &entry, EntryToDraw *into)
{
    if (entry.type == ImageType::Slide) {
        into->note = readSlide(device, entry, &into->slide);
    } else if (entry.type == ImageType::Bitmap) {
        const std::optional<QImage> bitmap = readLibraryBitmap(device, entry, nullptr);
        if (bitmap && !bitmap->isNull())
            into->bitmap = *bitmap;
        else
            into->note = QStringLiteral("not a readable bitmap");
    } else if (const std::optional<QString> kind = imageTypeName(entry.type)) {
        into->note = *kind;
    } else {
        into->note = QStringLiteral("image type %1").arg(quint16(entry.type));
    }
}

QFont nameFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    return font;
}

} // namespace v2
} // namespace lv
