// The names entries take as files outside their library: one rule for every
// program that writes them out, so that extract, render and the viewer agree;
// and the plan of an extraction, which extract and the viewer carry out.
#include "LvImagesCore.h"
#include "fileio/files.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

namespace lv {
inline namespace v2 {

QString libraryEntryFileStem(const LibraryListing &listing, const LibraryEntry &entry)
{
    QString name = listing.names.label(entry.name, localeEncoding());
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

ExtractionPlan planExtraction(QIODevice &library, const LibraryListing &listing, const std::vector<int> &indexes,
                              const QString &directory)
{
    ExtractionPlan plan;
    QSet<QString> taken;
    for (const int index : indexes) {
        const LibraryEntry &entry = listing.entries.at(size_t(index));
        // Only a bitmap's bytes are needed to name it (its format gives the
        // extension); every other entry is checked against the file alone.
        QString why;
        const std::optional<QByteArray> bytes =
            entry.type == ImageType::Bitmap                  ? readLibraryEntryBytes(library, entry, &why)
            : checkLibraryEntry(entry, library.size(), &why) ? std::optional<QByteArray>(QByteArray())
                                                             : std::nullopt;
        if (!bytes) {
            plan.failures << why;
            continue;
        }
        const QString ownName = libraryEntryFileName(listing, entry, *bytes);
        const QString name = distinctFileName(ownName, index, taken);
        plan.files.push_back({index, QDir(directory).filePath(name), ownName});
    }
    return plan;
}

} // namespace v2
} // namespace lv
