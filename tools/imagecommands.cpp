// Commands that change image libraries: create, add, delete.
#include "command.h"

#include <QFile>

namespace tool {

namespace {

lv::ImageType imageType(const QCommandLineParser &parser, const QString &dataFile)
{
    const QString given = parser.value(QStringLiteral("type"));
    if (given.isEmpty()) {
        if (const std::optional<lv::ImageType> guessed = lv::guessImageType(dataFile))
            return *guessed;
        // A file that cannot be read has no content to tell a kind from.
        QFile file(dataFile);
        if (!file.open(QIODevice::ReadOnly))
            failWith(dataFile, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
        failWith(dataFile, QStringLiteral("its kind of image cannot be told from its content; "
                                          "give --type bitmap, metafile or slide"));
    }
    const std::optional<lv::ImageType> type = lv::imageTypeFromName(given);
    if (!type)
        failWith(QString(), QStringLiteral("--type takes bitmap, metafile or slide, not \"%1\"").arg(given));
    // The type given must be what the content is: a reader of the library
    // trusts the type and would take junk for a slide. --force stores it as
    // given all the same.
    QString why;
    if (!parser.isSet(forceOption()) && !lv::checkImageContent(dataFile, *type, &why))
        failWith(dataFile, why.startsWith(QLatin1String("it cannot be opened"))
                               ? why
                               : why + QStringLiteral(" (--force stores it as %1 all the same)").arg(given));
    return *type;
}

QStringList expectArguments(const QCommandLineParser &parser, int count, const QString &usage)
{
    const QStringList args = commandArguments(parser);
    if (args.size() != count)
        failWith(QString(), QStringLiteral("expected %1").arg(usage));
    return args;
}

// The encoding of the names of a library that exists: the one --encoding
// names, else the one its names already use, so that a library never mixes
// two (the locale's while every name is ASCII).
lv::NameCodec namesOfLibrary(const QCommandLineParser &parser, const QString &library)
{
    const lv::NameEncoding encoding = nameEncoding(parser, lv::NameEncoding::automatic());
    lv::LibraryListing listing;
    if (encoding.kind() == lv::NameEncoding::Kind::Automatic && lv::readLibraryListingFile(library, &listing, nullptr))
        return listing.names();
    return lv::chooseNameCodec(encoding, {});
}

using ChangeWithFile = bool (*)(const QString &, const QString &, const lv::NameCodec &, const QString &,
                                lv::ImageType, QString *);

// create and add: a library, an entry name and the file whose bytes it holds.
int changeWithFile(const QCommandLineParser &parser, const lv::NameCodec &names, ChangeWithFile change)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME FILE"));
    refuseOverInputs(args.at(0), {args.at(2)});
    QString why;
    if (!change(args.at(0), args.at(1), names, args.at(2), imageType(parser, args.at(2)), &why))
        failWith(args.at(0), why);
    return 0;
}

int commandCreate(const QCommandLineParser &parser)
{
    const lv::NameCodec names = lv::chooseNameCodec(nameEncoding(parser, lv::NameEncoding::locale()), {});
    return changeWithFile(parser, names, lv::createImageLibrary);
}

int commandAdd(const QCommandLineParser &parser)
{
    return changeWithFile(parser, namesOfLibrary(parser, commandArguments(parser).value(0)), lv::addImageEntry);
}

int commandDelete(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 2, QStringLiteral("LIBRARY NAME"));
    QString why;
    if (!lv::NameCodec::isPattern(args.at(1))) {
        if (!lv::deleteImageEntry(args.at(0), args.at(1), namesOfLibrary(parser, args.at(0)), &why))
            failWith(args.at(0), why);
        return 0;
    }
    // A pattern may remove many entries: the names removed are listed.
    const lv::NameCodec names = namesOfLibrary(parser, args.at(0));
    std::vector<QByteArray> deleted;
    if (!lv::deleteImageEntries(args.at(0), args.at(1), names, &deleted, &why))
        failWith(args.at(0), why);
    for (const QByteArray &name : deleted)
        out() << names.display(name, lv::localeEncoding()) << '\n';
    return 0;
}

const QCommandLineOption kTypeOption(QStringLiteral("type"),
                                     QStringLiteral("Kind of image added: bitmap, metafile or slide (default: told from the content)."),
                                     QStringLiteral("TYPE"));

const Registration create(QStringLiteral("create"),
                          {QStringLiteral("create LIBRARY.ilb NAME FILE [--type bitmap|metafile|slide [--force]]"),
                           QStringLiteral("a new image library holding FILE as its first entry"), commandCreate, {kTypeOption, encodingOption(), forceOption()},
                           {QStringLiteral("lvimages create icons.ilb LOGO logo.png"),
                            QStringLiteral("lvimages create plans.ilb DOOR door.sld --encoding big5")}});
const Registration add(QStringLiteral("add"),
                       {QStringLiteral("add LIBRARY NAME FILE [--type bitmap|metafile|slide [--force]]"),
                        QStringLiteral("add FILE to an image library as entry NAME"), commandAdd, {kTypeOption, encodingOption(), forceOption()},
                        {QStringLiteral("lvimages add icons.ilb DOOR door.sld"),
                         QStringLiteral("lvimages add icons.ilb NOTE note.wmf --type metafile")}});
const Registration remove(QStringLiteral("delete"),
                          {QStringLiteral("delete LIBRARY NAME"),
                           QStringLiteral("remove entry NAME (exact case) or #N from an image library; with * or ?, "
                                          "every entry that matches (listed on standard output)"), commandDelete, {encodingOption()},
                           {QStringLiteral("lvimages delete icons.ilb DOOR"),
                            QStringLiteral("lvimages delete icons.ilb 'OLD-*'")}});

} // namespace

} // namespace tool
