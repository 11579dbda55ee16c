// Commands that change libraries: create (image libraries), and add,
// replace, rename, move and delete, which take a slide library or an image
// library, told from its content.
#include "command.h"

#include <functional>
#include <optional>

namespace tool {

namespace {

// The type given must be what the content is: a reader of the library
// trusts the type and would take junk for a slide. --force stores it as
// given all the same.
lv::ImageType checkedImageType(const QCommandLineParser &parser, const QString &dataFile, lv::ImageType type,
                               const QString &given)
{
    QString why;
    if (!parser.isSet(forceOption()) && !lv::checkImageContent(dataFile, type, &why))
        throwCommandError(dataFile, why.startsWith(QLatin1String("it cannot be opened"))
                                        ? why
                                        : why + QStringLiteral(" (--force stores it as %1 all the same)").arg(given));
    return type;
}

lv::ImageType imageType(const QCommandLineParser &parser, const QString &dataFile)
{
    const QString given = parser.value(QStringLiteral("type"));
    if (given.isEmpty()) {
        QString why;
        if (const std::optional<lv::ImageType> guessed = lv::guessImageType(dataFile, &why))
            return *guessed;
        // A file that cannot be read has no content to tell a kind from.
        throwCommandError(dataFile, why.startsWith(QLatin1String("it cannot be opened"))
                                        ? why
                                        : why + QStringLiteral("; give --type bitmap, metafile or slide"));
    }
    // The option's own sentence names what --type takes.
    const std::optional<lv::ImageType> type = lv::imageTypeFromName(given, nullptr);
    if (!type)
        throwCommandError(QString(), QStringLiteral("--type takes bitmap, metafile or slide, not \"%1\"").arg(given));
    return checkedImageType(parser, dataFile, *type, given);
}

QStringList expectArguments(const QCommandLineParser &parser, int count, const QString &usage)
{
    const QStringList args = commandArguments(parser);
    if (args.size() != count)
        throwCommandError(QString(), QStringLiteral("expected %1").arg(usage));
    return args;
}

using ChangeWithFile = bool (*)(const QString &, const QString &, const QString &, lv::ImageType,
                                const lv::ChangeOptions &, QString *);

// create, and add to an image library: a library, an entry name and the
// file whose bytes it holds.
int changeWithFile(const QCommandLineParser &parser, const lv::NameCodec &names, ChangeWithFile change)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME FILE"));
    refuseOverInputs(args.at(0), {args.at(2)});
    QString why;
    if (!change(args.at(0), args.at(1), args.at(2), imageType(parser, args.at(2)), changeOptions(names), &why))
        throwCommandError(args.at(0), why);
    return 0;
}

int commandCreate(const QCommandLineParser &parser)
{
    const lv::NameCodec names = lv::chooseNameCodec(nameEncoding(parser, lv::NameEncoding::locale()), {});
    return changeWithFile(parser, names,
                          [](const QString &library, const QString &name, const QString &file, lv::ImageType type,
                             const lv::ChangeOptions &options, QString *why) {
                              return lv::createLibrary(library, lv::LibraryKind::ImageLibrary, {{name, file, type}},
                                                       options, why);
                          });
}

const QCommandLineOption kTypeOption(QStringLiteral("type"),
                                     QStringLiteral("Kind of image added: bitmap, metafile or slide (default: told from the content)."),
                                     QStringLiteral("TYPE"));
const QCommandLineOption kAtOption(QStringLiteral("at"),
                                   QStringLiteral("Position of the new entry, from 1 as #N counts, or last (the default)."),
                                   QStringLiteral("N"));
const QCommandLineOption kReplaceOption(QStringLiteral("replace"),
                                        QStringLiteral("Replace the data of an entry that already has the name, "
                                                       "where it stands."));

// POSITION as --at and move take it: a number from 1, as #N counts, up to
// highest, or "last". Answers the position the core takes, "last" being one
// past the library's entries.
int positionOrFail(const QString &library, const lv::LibraryListing &listing, const QString &what,
                   const QString &typed, int highest)
{
    const int pastTheEnd = int(listing.entries.size()) + 1;
    if (typed == QLatin1String("last"))
        return pastTheEnd;
    bool isNumber = false;
    const int position = typed.toInt(&isNumber);
    if (!isNumber || position < 1)
        throwCommandError(QString(), QStringLiteral("%1 takes a position from 1, or last, not \"%2\"").arg(what, typed));
    if (position > highest)
        throwCommandError(library, QStringLiteral("it holds %1 entr%2: there is no position %3 (give 1 to %4, or last)")
                                       .arg(listing.entries.size())
                                       .arg(listing.entries.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                                       .arg(position)
                                       .arg(highest));
    return position;
}

// The kind of image a slide library's new data is: a slide the reader
// accepts, whatever --force says, for the library holds nothing else.
void checkSlideDataOrFail(const QCommandLineParser &parser, const QString &dataFile)
{
    const QString given = parser.value(kTypeOption);
    if (!given.isEmpty() && lv::imageTypeFromName(given, nullptr) != lv::ImageType::Slide)
        throwCommandError(QString(), QStringLiteral("--type: a slide library holds slides only, not \"%1\"").arg(given));
    QString why;
    if (!lv::checkImageContent(dataFile, lv::ImageType::Slide, &why))
        throwCommandError(dataFile, why.startsWith(QLatin1String("it cannot be opened"))
                                        ? why
                                        : why + QStringLiteral(" (a slide library holds slides only)"));
}

lv::ImageType newEntryType(const QCommandLineParser &parser, const lv::LibraryListing &listing,
                           const QString &dataFile)
{
    if (listing.kind == lv::LibraryKind::SlideLibrary) {
        checkSlideDataOrFail(parser, dataFile);
        return lv::ImageType::Slide;
    }
    return imageType(parser, dataFile);
}

// A new name too long for the directory is cut between characters, as
// build cuts one, and said so.
void noticeCutName(const QString &library, const lv::LibraryListing &listing, const QString &typed)
{
    const lv::NameCodec names = listing.names;
    const std::optional<QByteArray> parsed = names.parse(typed, nullptr);
    const std::optional<QByteArray> stored = lv::storedEntryName(listing.kind, typed, names, nullptr);
    if (parsed && stored && stored->size() < parsed->size())
        notice(library, QStringLiteral("the name \"%1\" is cut to %2 bytes to fit the directory: it is stored as \"%3\"")
                            .arg(typed)
                            .arg(stored->size())
                            .arg(names.display(*stored, lv::localeEncoding())));
}

// The library read to check what was typed against it, and the encoding of
// its names, which the change then writes in. The listing goes before the
// change reads the library again, so that changing a library of many
// entries holds one directory in memory, not two.
lv::NameCodec checkedNames(const QCommandLineParser &parser, const QString &library,
                           const std::function<void(const lv::LibraryListing &)> &check)
{
    const lv::LibraryListing listing = readListingOrFail(parser, library);
    check(listing);
    return listing.names;
}

int commandAdd(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME FILE"));
    const QString &library = args.at(0);
    refuseOverInputs(library, {args.at(2)});
    int position = 0;
    lv::NewLibraryEntry entry{args.at(1), args.at(2)};
    const lv::NameCodec names = checkedNames(parser, library, [&](const lv::LibraryListing &listing) {
        if (parser.isSet(kAtOption))
            position = positionOrFail(library, listing, QStringLiteral("--at"), parser.value(kAtOption),
                                      int(listing.entries.size()) + 1);
        entry.type = newEntryType(parser, listing, args.at(2));
        noticeCutName(library, listing, args.at(1));
    });
    QString why;
    if (!lv::addLibraryEntries(library, {entry}, position, changeOptions(names),
                               parser.isSet(kReplaceOption) ? lv::ExistingName::Replaced : lv::ExistingName::Refused,
                               &why))
        throwCommandError(library, why);
    return 0;
}

int commandReplace(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME FILE"));
    const QString &library = args.at(0);
    refuseOverInputs(library, {args.at(2)});
    std::optional<lv::ImageType> type;
    const lv::NameCodec names = checkedNames(parser, library, [&](const lv::LibraryListing &listing) {
        const lv::LibraryEntry &entry = listing.entries[size_t(pickEntryOrFail(library, listing, args.at(1)))];
        if (listing.kind == lv::LibraryKind::SlideLibrary) {
            checkSlideDataOrFail(parser, args.at(2));
        } else if (parser.isSet(kTypeOption)) {
            type = imageType(parser, args.at(2));
        } else if (const std::optional<QString> kept = lv::imageTypeName(entry.type)) {
            // The entry keeps its type, so the new data must be of it.
            checkedImageType(parser, args.at(2), entry.type, *kept);
        }
    });
    QString why;
    if (!lv::replaceLibraryEntry(library, args.at(1), args.at(2), type, changeOptions(names), &why))
        throwCommandError(library, why);
    return 0;
}

int commandRename(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME NEWNAME"));
    const QString &library = args.at(0);
    const lv::NameCodec names = checkedNames(parser, library, [&](const lv::LibraryListing &listing) {
        pickEntryOrFail(library, listing, args.at(1));
        noticeCutName(library, listing, args.at(2));
    });
    QString why;
    if (!lv::renameLibraryEntry(library, args.at(1), args.at(2), changeOptions(names), &why))
        throwCommandError(library, why);
    return 0;
}

int commandMove(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 3, QStringLiteral("LIBRARY NAME POSITION"));
    const QString &library = args.at(0);
    int position = 0;
    const lv::NameCodec names = checkedNames(parser, library, [&](const lv::LibraryListing &listing) {
        position = positionOrFail(library, listing, QStringLiteral("POSITION"), args.at(2),
                                  int(listing.entries.size()));
        pickEntriesOrFail(library, listing, {args.at(1)});
    });
    QString why;
    if (!lv::moveLibraryEntries(library, args.at(1), position, changeOptions(names), &why))
        throwCommandError(library, why);
    return 0;
}

// Entries are picked as the library's readers find them: NAME with ASCII
// letters in either case in a slide library, exactly in an image library;
// =NAME exactly, #N, or a pattern. A pattern may remove many entries: the
// names removed are listed. The change itself says when nothing is picked,
// after what matters more: a backup an interrupted change left, which may
// hold the entry the library no longer does.
int commandDelete(const QCommandLineParser &parser)
{
    const QStringList args = expectArguments(parser, 2, QStringLiteral("LIBRARY NAME"));
    const QString &library = args.at(0);
    const QString &typed = args.at(1);
    const lv::NameCodec names = checkedNames(parser, library, [](const lv::LibraryListing &) {});
    QString why;
    const std::optional<std::vector<QByteArray>> deleted =
        lv::deleteLibraryEntries(library, typed, changeOptions(names), &why);
    if (!deleted)
        throwCommandError(library, why);
    if (lv::NameCodec::isPattern(typed))
        for (const QByteArray &name : *deleted)
            out() << names.display(name, lv::localeEncoding()) << '\n';
    return 0;
}

const Registration create(QStringLiteral("create"),
                          {QStringLiteral("create LIBRARY.ilb NAME FILE [--type bitmap|metafile|slide [--force]]"),
                           QStringLiteral("a new image library holding FILE as its first entry"), commandCreate, {kTypeOption, encodingOption(), forceOption()},
                           {QStringLiteral("lvimages create icons.ilb LOGO logo.png"),
                            QStringLiteral("lvimages create plans.ilb DOOR door.sld --encoding big5")}});
const Registration add(QStringLiteral("add"),
                       {QStringLiteral("add LIBRARY NAME FILE [--at N] [--replace] [--type bitmap|metafile|slide [--force]]"),
                        QStringLiteral("add FILE to a slide library or an image library as entry NAME, last or at "
                                       "position N; --replace replaces the data of an entry that has the name"),
                        commandAdd, {kAtOption, kReplaceOption, kTypeOption, encodingOption(), forceOption()},
                        {QStringLiteral("lvimages add icons.ilb DOOR door.sld"),
                         QStringLiteral("lvimages add icons.ilb NOTE note.wmf --type metafile"),
                         QStringLiteral("lvimages add house.slb WINDOW window.sld --at 1"),
                         QStringLiteral("lvimages add house.slb DOOR door.sld --replace")}});
const Registration replace(QStringLiteral("replace"),
                           {QStringLiteral("replace LIBRARY NAME FILE [--type bitmap|metafile|slide [--force]]"),
                            QStringLiteral("the data of entry NAME becomes FILE; its name and place are kept (an image "
                                           "library's entry keeps its type unless --type gives another)"),
                            commandReplace, {kTypeOption, encodingOption(), forceOption()},
                            {QStringLiteral("lvimages replace house.slb DOOR door.sld"),
                             QStringLiteral("lvimages replace icons.ilb '#3' logo.png --type bitmap")}});
const Registration rename(QStringLiteral("rename"),
                          {QStringLiteral("rename LIBRARY NAME NEWNAME"),
                           QStringLiteral("give entry NAME the name NEWNAME, in the library's encoding (a slide "
                                          "library's in upper case)"),
                           commandRename, {encodingOption()},
                           {QStringLiteral("lvimages rename house.slb DOOR DOOR-OLD"),
                            QStringLiteral("lvimages rename icons.ilb '#2' Logo")}});
const Registration move(QStringLiteral("move"),
                        {QStringLiteral("move LIBRARY NAME POSITION"),
                         QStringLiteral("move entry NAME, or every entry a pattern with * or ? matches (together, in "
                                        "their order), so that the first stands at POSITION: from 1 as #N counts, or "
                                        "last"),
                         commandMove, {encodingOption()},
                         {QStringLiteral("lvimages move house.slb WINDOW 1"),
                          QStringLiteral("lvimages move house.slb 'DOOR*' last")}});
const Registration remove(QStringLiteral("delete"),
                          {QStringLiteral("delete LIBRARY NAME"),
                           QStringLiteral("remove entry NAME or #N (in an image library NAME matches exactly, case "
                                          "included; in a slide library as readers find it); with * or ?, every "
                                          "entry that matches (listed on standard output)"),
                           commandDelete, {encodingOption()},
                           {QStringLiteral("lvimages delete icons.ilb DOOR"),
                            QStringLiteral("lvimages delete icons.ilb 'OLD-*'"),
                            QStringLiteral("lvimages delete house.slb 'WIN?'")}});

} // namespace

} // namespace tool
