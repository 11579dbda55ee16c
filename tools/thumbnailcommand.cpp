// lvimages thumbnail: the small PNG picture of a slide file, a slide library
// or an image library that a file manager shows for it, called as the
// freedesktop thumbnailer entry (desktop/lvimages.thumbnailer) says:
// lvimages thumbnail --force --size %s %i %o. The picture is written into the
// output in place.
#include "command.h"

#include <QFileInfo>
#include <QImageWriter>

namespace tool {

namespace {

// The freedesktop thumbnail cache's "large" size.
constexpr int kDefaultSide = 256;

int thumbnailSide(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("size")))
        return kDefaultSide;
    const QString text = parser.value(QStringLiteral("size"));
    bool ok = false;
    const int side = text.toInt(&ok);
    if (!ok || side < 1 || side > lv::kMaxThumbnailSide)
        throwCommandError(QString(), QStringLiteral("--size takes the longer side in pixels, 1 to %1, not \"%2\"")
                                         .arg(lv::kMaxThumbnailSide)
                                         .arg(text));
    return side;
}

int commandThumbnail(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    if (args.size() != 2)
        throwCommandError(QString(), QStringLiteral("expected a slide file or a library, and the PNG file to write its "
                                                    "thumbnail into"));
    const QString &input = args.at(0);
    const QString &output = args.at(1);
    const int side = thumbnailSide(parser);
    if (isStandardStream(input) || isStandardOutput(output))
        throwCommandError(QStringLiteral("-"), QStringLiteral("a thumbnail is made from a file into a file: give their paths"));
    // The picture is PNG whatever the name, as thumbnailers write it; a name
    // that promises another format is not given one.
    const QByteArray suffix = QFileInfo(output).suffix().toLower().toLatin1();
    if (suffix != "png" && QImageWriter::supportedImageFormats().contains(suffix))
        throwCommandError(output, QStringLiteral("a thumbnail is a PNG picture, not %1: give OUTPUT.png")
                                      .arg(QString::fromLatin1(suffix)));
    checkOutputOrFail(parser, output, {input});
    QString why;
    const std::optional<QImage> thumbnail = lv::renderThumbnail(input, side, &why);
    if (!thumbnail)
        throwCommandError(input, why);
    // The file is the caller's: a thumbnail service makes it and reads the
    // picture back through the handle it keeps, which a file renamed over it
    // would never reach.
    writeInPlaceOrFail(output, encodedPictureOrFail(output, *thumbnail, QByteArrayLiteral("png")));
    return 0;
}

const QCommandLineOption kSizeOption(QStringLiteral("size"),
                                     QStringLiteral("The thumbnail's longer side in pixels, 1 to %1 (default %2); a "
                                                    "bitmap is never enlarged.")
                                         .arg(lv::kMaxThumbnailSide)
                                         .arg(kDefaultSide),
                                     QStringLiteral("N"));

const Registration thumbnail(
    QStringLiteral("thumbnail"),
    {QStringLiteral("thumbnail [--size N] INPUT OUTPUT.png [--force]"),
     QStringLiteral("a small PNG picture of a slide file, of a slide library's first slide, or of an image "
                    "library's first slide (its first bitmap when it holds no slide), as file managers show them"),
     commandThumbnail,
     {kSizeOption, forceOption()},
     {QStringLiteral("lvimages thumbnail house.slb house.png"),
      QStringLiteral("lvimages thumbnail --size 128 --force plan.sld ~/.cache/plan.png")}});

} // namespace

} // namespace tool
