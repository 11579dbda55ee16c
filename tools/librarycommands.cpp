// Commands on whole libraries, of either kind: list, extract and sheet.
#include "command.h"
#include "fileio/files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tool {

namespace {

// The sheet itself is bounded by the library; a cell no larger than this
// keeps a one-entry sheet a picture a viewer opens.
constexpr int kMaxCellSide = 4096;

// Throws a command error with no subject unless exactly one argument is given; that single
// argument is returned as the library's path.
QString expectLibrary(const QStringList &args)
{
    if (args.size() != 1)
        throwCommandError(QString(), QStringLiteral("expected one library"));
    return args.at(0);
}

// Names are printed in the form every command takes back: bytes that do not
// decode, and characters the terminal's encoding cannot show, as \xHH.
QString printableName(const lv::LibraryListing &listing, const lv::LibraryEntry &entry)
{
    return listing.names.display(entry.name, lv::localeEncoding());
}

QString typeWord(lv::ImageType type)
{
    // A type with no known name still prints, as "type-" and its number: a type whose value is 7
    // and has no name shows as "type-7".
    return lv::imageTypeName(type).value_or(QStringLiteral("type-%1").arg(quint16(type)));
}

const char *kindName(lv::LibraryKind kind)
{
    // Any kind other than SlideLibrary is reported as an image library.
    return kind == lv::LibraryKind::SlideLibrary ? "slide library" : "image library";
}

// What a slide entry's header and records say; none when it does not read.
std::optional<lv::SlideSummary> slideSummary(QIODevice &file, const lv::LibraryEntry &entry, QString *why)
{
    // A non-slide entry returns none without touching why. Callers tell "not a slide" from "a
    // slide that did not read" by the entry's type, as entryJson does.
    if (entry.type != lv::ImageType::Slide)
        return std::nullopt;
    // The slide is read into the holder and summarised before the holder goes out of scope, so
    // only the returned summary outlives this call.
    C_SLD holder;
    if (!lv::readLibrarySlide(file, entry, &holder.slide, why))
        return std::nullopt;
    return lv::summarizeSlide(holder.slide);
}

QJsonObject entryJson(const lv::LibraryListing &listing, int index, QIODevice &file)
{
    // index is zero-based and position is one-based: the first entry has index 0 and position 1.
    // nameHex keeps the exact name bytes, which the printable name may have escaped.
    const lv::LibraryEntry &entry = listing.entries[size_t(index)];
    QJsonObject object{
        {QStringLiteral("position"), index + 1},
        {QStringLiteral("name"), printableName(listing, entry)},
        {QStringLiteral("nameHex"), QString::fromLatin1(entry.name.toHex())},
        {QStringLiteral("type"), typeWord(entry.type)},
        {QStringLiteral("offset"), entry.position},
        {QStringLiteral("size"), entry.size},
        {QStringLiteral("cut"), entry.cut},
    };
    QString why;
    // An entry that fails the check against the file size gets its reason as "problem", and its
    // bytes are never read, so no slide fields appear.
    if (!lv::checkLibraryEntry(entry, listing.fileSize, &why)) {
        object.insert(QStringLiteral("problem"), why);
        return object;
    }
    // For a slide entry, none here means the read failed and why holds the reason. For any other
    // type, none is expected and no problem is added.
    if (const std::optional<lv::SlideSummary> s = slideSummary(file, entry, &why)) {
        object.insert(QStringLiteral("highX"), s->header.highX);
        object.insert(QStringLiteral("highY"), s->header.highY);
        QJsonObject counts;
        // One count for each record kind from 0 up to Count, keyed by the kind's name, so every
        // kind appears even when its count is 0.
        for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
            counts.insert(lv::slideRecordKindName(lv::SlideRecordKind(k)), s->records[k]);
        object.insert(QStringLiteral("records"), counts);
    } else if (entry.type == lv::ImageType::Slide) {
        object.insert(QStringLiteral("problem"), why);
    }
    return object;
}

int commandList(const QCommandLineParser &parser)
{
    const QString library = expectLibrary(commandArguments(parser));
    // The listing comes from the library by name. The file is opened separately, and only when
    // entry contents are read.
    const lv::LibraryListing listing = readListingOrFail(parser, library);
    QFile file(library);
    const bool json = parser.isSet(QStringLiteral("json"));
    // JSON always carries slide details, so --json needs the open file just as --long does.
    const bool details = json || parser.isSet(QStringLiteral("long"));
    // The plain listing never reads entry bytes, so a file that cannot be opened fails only when
    // details are asked for.
    if (details && !file.open(QIODevice::ReadOnly))
        throwCommandError(library, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    if (json) {
        QJsonArray entries;
        for (int i = 0; i < int(listing.entries.size()); ++i)
            entries.append(entryJson(listing, i, file));
        const QJsonObject document{
            {QStringLiteral("library"), library},
            {QStringLiteral("kind"), QLatin1String(kindName(listing.kind))},
            {QStringLiteral("encoding"), listing.names.name()},
            {QStringLiteral("fileSize"), listing.fileSize},
            {QStringLiteral("entries"), entries},
        };
        // The JSON output returns here, without the cut notices: each cut entry already carries
        // its "cut" flag and "problem" in the object.
        out() << QJsonDocument(document).toJson(QJsonDocument::Indented);
        return 0;
    }
    // A cut entry shows the bytes the file still holds, so that the sizes
    // stay numbers that add up to the file; one notice says what is missing.
    int cut = 0;
    QString firstCut;
    for (const lv::LibraryEntry &entry : listing.entries) {
        out() << printableName(listing, entry) << '\t' << typeWord(entry.type) << '\t' << entry.position << '\t'
              << entry.size;
        QString why;
        // A cut entry always fails the check; it is asked for its sentence.
        if (entry.cut && cut++ == 0)
            static_cast<void>(lv::checkLibraryEntry(entry, listing.fileSize, &firstCut));
        // With --long the file was opened above, so slideSummary can read from it here.
        if (parser.isSet(QStringLiteral("long"))) {
            // Cut entries are never read. They print "-" in both columns, as non-slides and
            // unreadable slides do.
            const std::optional<lv::SlideSummary> s = entry.cut ? std::nullopt : slideSummary(file, entry, &why);
            if (s)
                out() << '\t' << s->header.highX << '\t' << s->header.highY;
            else
                out() << "\t-\t-";
        }
        out() << '\n';
    }
    // The listing is flushed before any notice, so the buffered lines are written out ahead of it.
    out().flush();
    // A single cut entry gets its own sentence. Three would give "3 entries are cut short; the
    // first: …". Either way the listing still succeeds with 0.
    if (cut == 1)
        notice(library, firstCut);
    if (cut > 1)
        notice(library, QStringLiteral("%1 entries are cut short; the first: %2").arg(cut).arg(firstCut));
    return 0;
}

// Without names, every index from 0 to the entry count minus 1 is chosen, in order, so an empty
// library gives an empty list. With names, pickEntriesOrFail resolves them.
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
    // The first argument is the library, and any after it name entries. A missing library is
    // reported before the missing -o.
    if (args.isEmpty())
        throwCommandError(QString(), QStringLiteral("expected a library, then the names of the entries to extract (all by default)"));
    const QString directory = parser.value(QStringLiteral("output"));
    if (directory.isEmpty())
        throwCommandError(QString(), QStringLiteral("no output directory given (-o DIR)"));
    const QString &library = args.at(0);
    refuseLibraryFromStandardInput(library);
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        throwCommandError(library, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    // The listing is read from the open file, and the same handle is used for planning and for
    // each entry's bytes later.
    const lv::LibraryListing listing = readListingOrFail(parser, file);
    const std::vector<int> chosen = chosenEntries(listing, library, args.mid(1));

    // Every file is named, and checked against what is there, before the
    // directory is made or anything is written: a refusal changes nothing.
    const lv::ExtractionPlan plan = lv::planExtraction(file, listing, chosen, directory);
    QStringList outputs;
    // Each planned file is passed to noticeRenamedEntry with its file name and the entry's own
    // name, checked with refuseOverInputs against the library, and collected for the replacement
    // check.
    for (const lv::ExtractedFile &planned : plan.files) {
        noticeRenamedEntry(library, listing, planned.index, QFileInfo(planned.path).fileName(), planned.ownName);
        refuseOverInputs(planned.path, {library});
        outputs << planned.path;
    }
    // All outputs are checked together, with the parser passed along, before mkpath, which also
    // succeeds when the directory already exists.
    refuseReplacingOrFail(parser, directory, outputs);
    if (!QDir().mkpath(directory))
        throwCommandError(directory, QStringLiteral("it cannot be created"));
    // The bytes are read again rather than held: a library may be far larger
    // than the memory one would want to spend on it.
    for (const lv::ExtractedFile &planned : plan.files) {
        QString why;
        const std::optional<QByteArray> bytes =
            lv::readLibraryEntryBytes(file, listing.entries[size_t(planned.index)], &why);
        // A read that fails here stops the loop. Files already written stay in the directory.
        if (!bytes)
            throwCommandError(library, why);
        writeFileOrFail(planned.path, *bytes);
        out() << planned.path << '\n';
    }
    // Failures found while planning are reported only after every planned file is written, so the
    // command fails even though those files exist. Two failures give "2 entries could not be
    // extracted; the first: …".
    if (plan.failures.size() == 1)
        throwCommandError(library, plan.failures.constFirst());
    if (plan.failures.size() > 1)
        throwCommandError(library, QStringLiteral("%1 entries could not be extracted; the first: %2")
                                       .arg(plan.failures.size())
                                       .arg(plan.failures.constFirst()));
    return 0;
}

// --columns or --rows: a number of at least 1.
int countOrFail(const QCommandLineParser &parser, const QString &option)
{
    // Callers ask only for options that are set. "0" converts but is refused by the bound, and
    // "abc" fails to convert; both errors quote the text given.
    bool ok = false;
    const int count = parser.value(option).toInt(&ok);
    if (!ok || count < 1)
        throwCommandError(QString(), QStringLiteral("--%1 takes a number of at least 1, not \"%2\"").arg(option, parser.value(option)));
    return count;
}

// The catalogue streams into the file page by page; standard output takes
// it whole.
int writeCatalogue(const QCommandLineParser &parser, const QString &library, const QString &path)
{
    // --cell is refused here so that it is not silently ignored, since a PDF's cells are sized by
    // the page layout.
    if (parser.isSet(QStringLiteral("cell")))
        throwCommandError(QString(), QStringLiteral("--cell sizes a picture's cells: a PDF's follow --columns, --rows and --page"));
    const lv::PdfPage page = pdfPageOrFail(parser);
    lv::CatalogueLayout layout;
    // The page's background fills the layout. Columns and rows keep the layout's defaults unless
    // given.
    layout.background = page.background;
    if (parser.isSet(QStringLiteral("columns")))
        layout.columns = countOrFail(parser, QStringLiteral("columns"));
    if (parser.isSet(QStringLiteral("rows")))
        layout.rows = countOrFail(parser, QStringLiteral("rows"));
    const lv::NameEncoding encoding = nameEncoding(parser, lv::NameEncoding::automatic());
    std::unique_ptr<BatchReport> bar;
    // The bar is made on the first call, when the page count is first known. Each call advances it
    // one step, and it finishes when done reaches pages. In quiet mode no bar is ever made.
    const lv::CatalogueProgress progress = [&](int done, int pages) {
        if (isQuiet())
            return;
        if (!bar)
            bar = std::make_unique<BatchReport>(pages);
        bar->done(QString());
        if (done == pages)
            bar->finish();
    };
    QString why;
    // The device's own reason pointer is ignored. The catalogue's reason goes into the captured
    // why, and the result is whether a value came back.
    const auto write = [&](QIODevice &device, QString *) {
        return lv::writeLibraryCatalogue(device, library, page.size, page.orientation, layout, encoding, progress, &why)
            .has_value();
    };
    // For standard output the whole PDF is built in memory and written in one piece.
    if (isStandardOutput(path)) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        if (!write(buffer, nullptr))
            throwCommandError(library, why);
        writeBinaryOrFail(path, pdf);
        return 0;
    }
    QString writeWhy;
    // A non-empty why means the catalogue itself failed, which is blamed on the library. Otherwise
    // the file write failed, and writeWhy is blamed on the path.
    if (!lv::writeFileDurably(path, write, &writeWhy))
        throwCommandError(why.isEmpty() ? path : library, why.isEmpty() ? writeWhy : why);
    return 0;
}

int commandSheet(const QCommandLineParser &parser)
{
    const QString library = expectLibrary(commandArguments(parser));
    refuseLibraryFromStandardInput(library);
    const QString path = outputPath(parser);
    // The output is checked against the library before the branch, so the PDF and picture paths
    // share the same refusal.
    checkOutputOrFail(parser, path, {library});
    if (pictureFormat(parser, path) == "pdf")
        return writeCatalogue(parser, library, path);
    // These options only shape PDF pages, so they are refused for a picture rather than ignored.
    if (parser.isSet(QStringLiteral("rows")) || parser.isSet(QStringLiteral("page"))
        || parser.isSet(QStringLiteral("orientation")))
        throwCommandError(QString(), QStringLiteral("--rows, --page and --orientation lay out a PDF catalogue (-o CATALOGUE.pdf)"));
    lv::SheetLayout layout;
    if (parser.isSet(QStringLiteral("columns")))
        layout.columns = countOrFail(parser, QStringLiteral("columns"));
    if (parser.isSet(QStringLiteral("cell")))
        layout.picture = parseSizeOrFail(QStringLiteral("--cell"), parser.value(QStringLiteral("cell")), kMaxCellSide);
    if (parser.isSet(QStringLiteral("background")))
        layout.background = parseColourOrFail(parser.value(QStringLiteral("background")));
    QString why;
    // The sheet is rendered from the library's path, which is never opened in this command.
    const std::optional<QImage> sheet =
        lv::renderLibrarySheet(library, layout, nameEncoding(parser, lv::NameEncoding::automatic()), &why);
    if (!sheet)
        throwCommandError(library, why);
    writePictureOrFail(path, *sheet, pictureFormat(parser, path));
    return 0;
}

// The option objects are built at namespace scope so the registrations below can name them.
const QCommandLineOption kColumnsOption(QStringLiteral("columns"),
                                        QStringLiteral("Cells side by side (default: about as many as rows; 4 on a PDF's page)."),
                                        QStringLiteral("N"));
const QCommandLineOption kRowsOption(QStringLiteral("rows"), QStringLiteral("PDF: cells down a page (default: 6)."),
                                     QStringLiteral("N"));
const QCommandLineOption kCellOption(QStringLiteral("cell"),
                                     QStringLiteral("Drawing area of one cell (default: 160x120)."), QStringLiteral("WxH"));
const QCommandLineOption kSheetBackgroundOption(QStringLiteral("background"),
                                                QStringLiteral("Behind the drawings and the names, a name or #rrggbb "
                                                               "(default: black, on a dark grey sheet; white in a PDF)."),
                                                QStringLiteral("COLOUR"));
const QCommandLineOption kJsonOption(QStringLiteral("json"),
                                     QStringLiteral("Print the library and its entries as one JSON object."));
const QCommandLineOption kLongOption(QStringLiteral("long"),
                                     QStringLiteral("Add each slide's width and height (highX, highY) as two more columns."));

// Each Registration pairs a command name with its usage line, summary, function, options and
// example invocations.
const Registration list(QStringLiteral("list"),
                        {QStringLiteral("list LIBRARY [--long | --json]"),
                         QStringLiteral("one line per entry: name, type, position and size, tab-separated"),
                         commandList, {kLongOption, kJsonOption, encodingOption()},
                         {QStringLiteral("lvimages list house.slb --long"),
                          QStringLiteral("lvimages list house.slb --json | jq -r '.entries[] | select(.type == \"slide\") | .name'")}});
const Registration extract(QStringLiteral("extract"),
                           {QStringLiteral("extract LIBRARY [NAME...] -o DIR [--force]"),
                            QStringLiteral("the named entries (all by default) as files, byte for byte"),
                            commandExtract, {encodingOption(), forceOption()},
                            {QStringLiteral("lvimages extract house.slb -o out/"),
                             QStringLiteral("lvimages extract house.slb DOOR '#3' -o out/")}});
const Registration sheet(QStringLiteral("sheet"),
                         {QStringLiteral("sheet LIBRARY -o SHEET.png|- [--columns N] [--cell WxH] [--background COLOUR] [--format FORMAT] [--force]\n"
                                         "  sheet LIBRARY -o CATALOGUE.pdf [--columns N] [--rows N] [--page A4|A3|letter|WxHmm] "
                                         "[--orientation portrait|landscape] [--background COLOUR] [--force]"),
                          QStringLiteral("every entry of a library drawn in a grid, its name under it: one picture, or a "
                                         "printable PDF catalogue of as many pages as it takes"),
                          commandSheet, {kColumnsOption, kRowsOption, kCellOption, kSheetBackgroundOption, pageOption(),
                                         orientationOption(QStringLiteral("portrait")), formatOption(), encodingOption(), forceOption()},
                          {QStringLiteral("lvimages sheet house.slb -o house.png"),
                           QStringLiteral("lvimages sheet house.slb -o house.pdf --columns 5 --rows 8 --page A3"),
                           QStringLiteral("lvimages sheet house.slb -o house.png --background white --columns 4 --cell 240x180")}});

} // namespace

} // namespace tool
