// Commands on whole libraries, of either kind: list, extract and sheet.
#include "command.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tool {

namespace {

QString expectLibrary(const QStringList &args)
{
    if (args.size() != 1)
        failWith(QString(), QStringLiteral("expected one library"));
    return args.at(0);
}

// Names are printed in the form every command takes back: bytes that do not
// decode, and characters the terminal's encoding cannot show, as \xHH.
QString printableName(const lv::LibraryListing &listing, const lv::LibraryEntry &entry)
{
    return listing.names().display(entry.name, lv::localeEncoding());
}

QString typeWord(lv::ImageType type)
{
    const char *name = lv::imageTypeName(type);
    return name ? QString::fromLatin1(name) : QStringLiteral("type-%1").arg(quint16(type));
}

int commandList(const QCommandLineParser &parser)
{
    const lv::LibraryListing listing = readListingOrFail(parser, expectLibrary(commandArguments(parser)));
    for (const lv::LibraryEntry &entry : listing.entries)
        out() << printableName(listing, entry) << '\t' << typeWord(entry.type) << '\t' << entry.position << '\t'
              << entry.size << '\n';
    return 0;
}

// A file name for an entry: its decoded name with an extension for its kind.
QString fileNameFor(const lv::LibraryListing &listing, const lv::LibraryEntry &entry, const QByteArray &bytes)
{
    QString extension = QStringLiteral("bin");
    if (entry.type == lv::ImageType::Slide) {
        extension = QStringLiteral("sld");
    } else if (entry.type == lv::ImageType::Metafile) {
        extension = QStringLiteral("wmf");
    } else if (entry.type == lv::ImageType::Bitmap) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (!format.isEmpty())
            extension = QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format);
    }
    return entryFileStem(listing, entry) + QLatin1Char('.') + extension;
}

std::vector<int> chosenEntries(const lv::LibraryListing &listing, const QString &library, const QStringList &typed)
{
    if (!typed.isEmpty())
        return pickEntriesOrFail(library, listing, typed);
    std::vector<int> chosen;
    for (int i = 0; i < int(listing.entries.size()); ++i)
        chosen.push_back(i);
    return chosen;
}

int commandExtract(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    if (args.isEmpty())
        failWith(QString(), QStringLiteral("expected a library, then the names of the entries to extract (all by default)"));
    const QString directory = parser.value(QStringLiteral("output"));
    if (directory.isEmpty())
        failWith(QString(), QStringLiteral("no output directory given (-o DIR)"));
    const QString &library = args.at(0);
    const lv::LibraryListing listing = readListingOrFail(parser, library);
    const std::vector<int> chosen = chosenEntries(listing, library, args.mid(1));
    if (!QDir().mkpath(directory))
        failWith(directory, QStringLiteral("it cannot be created"));
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        failWith(library, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));

    // No entry is dropped: one whose file name an earlier entry took (names
    // that differ only in case, or only in bytes made safe, on a file system
    // that may ignore case) is written under its name and its position.
    QSet<QString> written;
    int failed = 0;
    QString firstFailure;
    for (const int index : chosen) {
        const lv::LibraryEntry &entry = listing.entries[size_t(index)];
        QByteArray bytes;
        QString why;
        if (!lv::readLibraryEntryBytes(file, entry, &bytes, &why)) {
            if (failed++ == 0)
                firstFailure = why;
            continue;
        }
        const QString name = entryFileName(library, listing, index, fileNameFor(listing, entry, bytes), written);
        const QString path = QDir(directory).filePath(name);
        writeFileOrFail(path, bytes);
        out() << path << '\n';
    }
    if (failed == 1)
        failWith(library, firstFailure);
    if (failed > 1)
        failWith(library, QStringLiteral("%1 entries could not be extracted; the first: %2").arg(failed).arg(firstFailure));
    return 0;
}

int commandSheet(const QCommandLineParser &parser)
{
    const QString library = expectLibrary(commandArguments(parser));
    const QString path = outputPath(parser);
    lv::SheetLayout layout;
    if (parser.isSet(QStringLiteral("columns"))) {
        bool ok = false;
        layout.columns = parser.value(QStringLiteral("columns")).toInt(&ok);
        if (!ok || layout.columns < 1)
            failWith(QString(), QStringLiteral("--columns takes a number of at least 1, not \"%1\"")
                                    .arg(parser.value(QStringLiteral("columns"))));
    }
    QImage sheet;
    QString why;
    if (!lv::renderLibrarySheet(library, layout, &sheet, &why, nameEncoding(parser, lv::NameEncoding::automatic())))
        failWith(library, why);
    writePictureOrFail(path, sheet);
    return 0;
}

const QCommandLineOption kColumnsOption(QStringLiteral("columns"),
                                        QStringLiteral("Cells side by side on a sheet (default: about as many as rows)."),
                                        QStringLiteral("N"));

const Registration list(QStringLiteral("list"),
                        {QStringLiteral("list LIBRARY"),
                         QStringLiteral("one line per entry: name, type, position and size, tab-separated"),
                         commandList, {kEncodingOption}});
const Registration extract(QStringLiteral("extract"),
                           {QStringLiteral("extract LIBRARY [NAME...] -o DIR"),
                            QStringLiteral("the named entries (all by default) as files, byte for byte"),
                            commandExtract, {kEncodingOption}});
const Registration sheet(QStringLiteral("sheet"),
                         {QStringLiteral("sheet LIBRARY -o SHEET.png [--columns N]"),
                          QStringLiteral("every entry of a library drawn in a grid, its name under it"),
                          commandSheet, {kColumnsOption, kEncodingOption}});

} // namespace

} // namespace tool
