// The names entries take as files outside their library: one rule for every
// program that writes them out, so that extract, render and the viewer agree.
#include "LvImagesCore.h"

#include <QBuffer>
#include <QImageReader>

namespace lv {
inline namespace v1 {

QString libraryEntryFileStem(const LibraryListing &listing, const LibraryEntry &entry)
{
    QString name = listing.names().label(entry.name, localeEncoding());
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    return name;
}

QString libraryEntryFileName(const LibraryListing &listing, const LibraryEntry &entry, const QByteArray &bytes)
{
    QString extension = QStringLiteral("bin");
    if (entry.type == ImageType::Slide) {
        extension = QStringLiteral("sld");
    } else if (entry.type == ImageType::Metafile) {
        extension = QStringLiteral("wmf");
    } else if (entry.type == ImageType::Bitmap) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (!format.isEmpty())
            extension = QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format);
    }
    return libraryEntryFileStem(listing, entry) + QLatin1Char('.') + extension;
}

QString distinctFileName(const QString &name, int index, QSet<QString> &taken)
{
    QString candidate = name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    for (QString mark = QStringLiteral("~%1").arg(index + 1); taken.contains(candidate.toLower());
         mark.prepend(QLatin1Char('~')))
        candidate = name.left(dot) + mark + name.mid(dot);
    taken.insert(candidate.toLower());
    return candidate;
}

} // namespace v1
} // namespace lv
