// Export and copy of the entry shown, through the core's pictures and sizes.
#include "pictureexport.h"
#include "fileio/files.h"

#include <QFileInfo>
#include <QImageWriter>

namespace lvview {

namespace {

// True only when the text after the last dot is "svg" in any case: "plan.SVG" is SVG,
// "plan.svg.png" is not.
bool isSvgPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

// The size asked for with a side of 0 given by the entry's proportions.
QSize exportedSize(const EntryContent &content, QSize wanted)
{
    if (content.kind == EntryContent::Kind::Slide)
        return lv::slideImageSize(content.slide->slide, wanted);
    if (content.kind == EntryContent::Kind::Bitmap)
        return lv::bitmapImageSize(content.bitmap, wanted);
    // Any other kind passes the size through as asked, so a side of 0 reaches pictureSizeAllowed
    // unchanged.
    return wanted;
}

// Only a slide has an SVG form; a bitmap is turned away before anything is drawn, with a sentence
// pointing to the picture formats instead.
bool exportSvg(const EntryContent &content, QColor background, const QString &path, QSize size, QString *error)
{
    if (content.kind != EntryContent::Kind::Slide) {
        *error = QStringLiteral("only a slide is exported as SVG; a bitmap is exported as a picture");
        return false;
    }
    const std::optional<lv::SlideSvg> document = lv::renderSlideSvg(content.slide->slide, size, background, nullptr);
    if (!document) {
        *error = QStringLiteral("the slide cannot be drawn");
        return false;
    }
    return lv::writeFileDurably(path, document->svg, error);
}

bool exportImage(const EntryContent &content, QColor background, const QString &path, QSize size, QString *error)
{
    const QImage picture = drawnPicture(content, size, background);
    if (picture.isNull()) {
        *error = QStringLiteral("the entry cannot be drawn");
        return false;
    }
    // The format is the lowercased ending as bytes, so "Photo.JPG" asks for "jpg"; an ending Qt
    // has no writer for, or none at all, falls back to PNG while the file keeps the name given.
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    // The encoder writes into whatever device writeFileDurably hands it and passes QImageWriter's
    // own reason back, so a failed encode reaches *error in the writer's words.
    const auto encode = [&](QIODevice &device, QString *why) {
        QImageWriter writer(&device, format);
        if (writer.write(picture))
            return true;
        *why = writer.errorString();
        return false;
    };
    return lv::writeFileDurably(path, encode, error);
}

} // namespace

QSize naturalPictureSize(const EntryContent &content)
{
    switch (content.kind) {
    case EntryContent::Kind::Slide: {
        const lv::SlideHeader header = lv::slideHeader(content.slide->slide);
        // A header with a zero or negative extent on either axis gives an empty size, which the
        // view and the proposed size take as nothing to draw.
        if (header.highX <= 0 || header.highY <= 0)
            return QSize();
        // One dot to one pixel: the whole picture the view draws in parts,
        // which may pass the limit of a picture drawn at once.
        return lv::slideImageSize(content.slide->slide, QSize(header.highX, 0));
    }
    case EntryContent::Kind::Bitmap:
        return content.bitmap.size();
    default:
        return QSize();
    }
}

QSize proposedPictureSize(const EntryContent &content, int maxSide)
{
    const QSize natural = naturalPictureSize(content);
    // A slide's natural size is bounded to maxSide on each side and the core then fits the slide
    // inside that box, so the proportions are the core's own rather than Qt's rounding.
    if (content.kind == EntryContent::Kind::Slide && !natural.isEmpty())
        return lv::slideImageSizeWithin(content.slide->slide, natural.boundedTo(QSize(maxSide, maxSide)));
    // Anything else shrinks only when its longer side passes maxSide: 8000 x 2000 with 4096
    // becomes 4096 x 1024, while 300 x 200 comes back unchanged.
    if (qMax(natural.width(), natural.height()) > maxSide)
        return natural.scaled(maxSide, maxSide, Qt::KeepAspectRatio);
    return natural;
}

QImage drawnPicture(const EntryContent &content, QSize size, QColor background)
{
    if (content.kind == EntryContent::Kind::Slide) {
        const std::optional<lv::SlidePicture> picture =
            lv::renderSlideImage(content.slide->slide, size, background, nullptr);
        return picture ? picture->image : QImage();
    }
    // The bitmap size is checked here because the fit is asked with no error string; a refused
    // size or a failed fit gives a null image.
    if (content.kind == EntryContent::Kind::Bitmap && lv::pictureSizeAllowed(size, nullptr))
        return lv::fitBitmapImage(content.bitmap, size, background, nullptr).value_or(QImage());
    return QImage();
}

QImage copiedPicture(const EntryContent &content, QColor background)
{
    return drawnPicture(content, proposedPictureSize(content), background);
}

bool exportPicture(const EntryContent &content, QColor background, const QString &path, QSize size,
                   QString *error)
{
    // The zero side is filled in before the limit check, so the check sees the size that is
    // actually drawn.
    const QSize exported = exportedSize(content, size);
    if (!lv::pictureSizeAllowed(exported, error))
        return false;
    if (isSvgPath(path))
        return exportSvg(content, background, path, exported, error);
    return exportImage(content, background, path, exported, error);
}

} // namespace lvview
