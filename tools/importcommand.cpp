// import: slides made from DXF and SVG drawings.
#include "command.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace tool {

namespace {

// Read by importOptions. The pattern there takes only digits around a lower-case x, after
// trimming, so " 600x400 " gives QSize(600, 400), while "600 x 400" or "600X400" fail.
const QCommandLineOption kSizeOption(QStringLiteral("size"),
                                     QStringLiteral("The slide's screen, WIDTHxHEIGHT dots (default: 1200x800)."),
                                     QStringLiteral("WxH"));
// The four numbers may be given in either corner order. importOptions normalizes the rectangle, so
// width and height never come out negative.
const QCommandLineOption kWindowOption(QStringLiteral("window"),
                                       QStringLiteral("The part of the drawing shown, X0,Y0,X1,Y1 in drawing units "
                                                      "(default: the extents of what is drawn)."),
                                       QStringLiteral("X0,Y0,X1,Y1"));
const QCommandLineOption kMarginOption(QStringLiteral("margin"),
                                       QStringLiteral("Room around the view, in percent of the screen's larger side "
                                                      "(default: 2, or 0 with --window)."),
                                       QStringLiteral("PERCENT"));
const QCommandLineOption kLayoutOption(QStringLiteral("layout"),
                                       QStringLiteral("DXF: model, or a paper-space layout by name (default: model)."),
                                       QStringLiteral("NAME"));
const QCommandLineOption kLayersOption(QStringLiteral("layers"),
                                       QStringLiteral("DXF: draw only the layers whose names match PATTERN."),
                                       QStringLiteral("PATTERN"));
// Here it is only checked to be a whole number; the value goes into ImportOptions as typed.
const QCommandLineOption kColourOption(QStringLiteral("colour"),
                                       QStringLiteral("Draw everything in palette colour N, 0 to 255."),
                                       QStringLiteral("N"));
const QCommandLineOption kBaseMarkerOption(QStringLiteral("base-marker"),
                                           QStringLiteral("DXF: a small cross at the drawing's base point."));
const QCommandLineOption kLibraryOption(QStringLiteral("library"),
                                        QStringLiteral("Put the slides into this slide library, in one change "
                                                       "(made when it does not exist)."),
                                        QStringLiteral("LIB.slb"));
// Chooses lv::ExistingName::Replaced over Refused for importIntoLibrary. It has no use with -o.
const QCommandLineOption kReplaceOption(QStringLiteral("replace"),
                                        QStringLiteral("With --library: replace the slide of an entry that already "
                                                       "has a drawing's name."));
// commandImport refuses it with more than one drawing written through -o. With --library it
// returns before that check.
const QCommandLineOption kImportJsonOption(QStringLiteral("json"),
                                           QStringLiteral("Print what was drawn and what was not as JSON."));

double numberOrFail(const QString &option, const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throwCommandError(QString(), QStringLiteral("--%1 takes a number, not \"%2\"").arg(option, text));
    return value;
}

// Builds the import settings from the options, failing on the first bad value before any drawing
// is read. Options not given keep lv::ImportOptions' own defaults, except layout and layers, which
// are set to the empty value.
lv::ImportOptions importOptions(const QCommandLineParser &parser)
{
    lv::ImportOptions options;
    if (parser.isSet(kSizeOption)) {
        const QString typed = parser.value(kSizeOption);
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(typed.trimmed());
        if (!size.hasMatch())
            throwCommandError(QString(), QStringLiteral("--size takes WIDTHxHEIGHT in dots, not \"%1\"").arg(typed));
        options.size = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    }
    if (parser.isSet(kWindowOption)) {
        const QStringList corners = parser.value(kWindowOption).split(QLatin1Char(','));
        if (corners.size() != 4)
            throwCommandError(QString(), QStringLiteral("--window takes X0,Y0,X1,Y1, not \"%1\"")
                                             .arg(parser.value(kWindowOption)));
        // Each corner goes through numberOrFail, so a bad one names --window. For example,
        // "10,20,0,5" parses to 10, 20, 0 and 5, and normalized() makes the rectangle from (0,5)
        // to (10,20).
        double c[4];
        for (int i = 0; i < 4; ++i)
            c[i] = numberOrFail(QStringLiteral("window"), corners.at(i));
        options.window = QRectF(QPointF(c[0], c[1]), QPointF(c[2], c[3])).normalized();
    }
    if (parser.isSet(kMarginOption))
        options.margin = numberOrFail(QStringLiteral("margin"), parser.value(kMarginOption));
    options.layout = parser.value(kLayoutOption);
    options.layers = parser.value(kLayersOption);
    if (parser.isSet(kColourOption)) {
        bool ok = false;
        options.colour = parser.value(kColourOption).toInt(&ok);
        if (!ok)
            throwCommandError(QString(), QStringLiteral("--colour takes a palette number, 0 to 255, not \"%1\"")
                                             .arg(parser.value(kColourOption)));
    }
    options.baseMarker = parser.isSet(kBaseMarkerOption);
    return options;
}

// One drawing into one slide file.
int importOne(const QCommandLineParser &parser, const QString &drawing, const lv::ImportOptions &options)
{
    // The output is found and checked against the drawing and --force before anything is drawn. A
    // refused output therefore costs no import.
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, {drawing});
    QString why;
    const std::optional<lv::ImportedSlide> imported = lv::importDrawingFile(drawing, options, &why);
    if (!imported)
        throwCommandError(drawing, why);
    // Written before any notice, so a slide with undrawn parts is still kept. writeBinaryOrFail
    // also accepts "-" or /dev/stdout when that is not a terminal.
    writeBinaryOrFail(path, imported->slide);
    const QString undrawn = lv::notDrawnNotice(imported->report);
    if (!undrawn.isEmpty() && !isQuiet())
        notice(drawing, undrawn);
    // The report goes to standard output after the slide is written.
    if (parser.isSet(kImportJsonOption))
        out() << lv::importReportJson(imported->report, options);
    return 0;
}

// The line a drawing done in a batch adds: why it failed, or what it did not
// draw; nothing when it is whole.
QString batchLine(const lv::DrawingImport &done)
{
    // A failed drawing always gives a line. Under --quiet only the notice of undrawn parts is
    // dropped.
    if (!done.imported)
        return done.path + QStringLiteral(": ") + done.error;
    const QString undrawn = lv::notDrawnNotice(done.imported->report);
    return undrawn.isEmpty() || isQuiet() ? QString() : done.path + QStringLiteral(": ") + undrawn;
}

// Many drawings into a directory, each as NAME.sld after its own name; no
// two may take one file, and none replaces a file without --force.
int importIntoDirectory(const QCommandLineParser &parser, const QStringList &drawings,
                        const lv::ImportOptions &options)
{
    // Each output name is made and checked before the directory is created or any drawing is
    // imported. A refusal therefore leaves the disk untouched.
    const QString directory = parser.value(QStringLiteral("output"));
    QStringList outputs;
    QSet<QString> taken;
    for (const QString &drawing : drawings) {
        // completeBaseName keeps every dot but the last: "a/pump.v2.dxf" becomes DIR/pump.v2.sld.
        // "a/pump.dxf" and "b/pump.svg" both map to DIR/pump.sld, and the second is refused below,
        // as is a drawing given twice.
        const QString output =
            QDir(directory).filePath(QFileInfo(drawing).completeBaseName() + QStringLiteral(".sld"));
        if (taken.contains(output))
            throwCommandError(drawing, QStringLiteral("another drawing given is written to %1 too").arg(output));
        taken.insert(output);
        refuseOverInputs(output, drawings);
        outputs << output;
    }
    refuseReplacingOrFail(parser, directory, outputs);
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(directory))
        throwCommandError(directory, QStringLiteral("it cannot be created"));
    BatchReport report(drawings.size());
    int failed = 0;
    const std::vector<lv::DrawingImport> outcomes = lv::importDrawings(
        drawings, options, jobCount(parser), [&](const lv::DrawingImport &done, int, int) {
            QString line = batchLine(done);
            if (done.imported) {
                const QString output = outputs.at(drawings.indexOf(done.path));
                // A write failure is caught so that the other drawings go on. Its line replaces
                // the drawing's notice, and it counts as a failure.
                try {
                    writeBinaryOrFail(output, done.imported->slide);
                } catch (const CommandError &e) {
                    line = e.subject + QStringLiteral(": ") + e.reason;
                    ++failed;
                }
            } else {
                ++failed;
            }
            report.done(line);
        });
    report.finish();
    // outcomes are read as one per drawing, in the order given. Only outputs that were imported
    // and now exist are listed, one per line.
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].imported && QFileInfo::exists(outputs.at(int(i))))
            out() << outputs.at(int(i)) << '\n';
    // The status is 1 when any drawing failed, even though the others were written.
    return failed == 0 ? 0 : 1;
}

// Many drawings into a slide library, in one change: built when it does not
// exist, added to when it does.
int importIntoLibrary(const QCommandLineParser &parser, const QStringList &drawings,
                      const lv::ImportOptions &options)
{
    const QString library = parser.value(kLibraryOption);
    refuseOverInputs(library, drawings);
    // A new library names its entries in --encoding, or the locale's encoding without it. An
    // existing library keeps the encoding its listing is read in, so added names match those
    // already there.
    lv::NameCodec names = lv::chooseNameCodec(nameEncoding(parser, lv::NameEncoding::locale()), {});
    if (QFileInfo::exists(library))
        names = readListingOrFail(parser, library).names;
    BatchReport report(drawings.size());
    int failed = 0;
    QString why;
    // All drawings go into the library in one change. The callback only counts and reports each
    // drawing; the change itself may still fail as a whole.
    const std::optional<std::vector<lv::DrawingImport>> outcomes = lv::importDrawingsIntoLibrary(
        library, drawings, options, changeOptions(names),
        parser.isSet(kReplaceOption) ? lv::ExistingName::Replaced : lv::ExistingName::Refused, jobCount(parser),
        [&](const lv::DrawingImport &done, int, int) {
            failed += done.imported ? 0 : 1;
            report.done(batchLine(done));
        },
        &why);
    // The bar is removed before a failure of the whole change is printed, so that line is not
    // drawn over.
    report.finish();
    if (!outcomes)
        throwCommandError(library, why);
    return failed == 0 ? 0 : 1;
}

// The output is chosen in this order. --library excludes -o. Otherwise, an -o naming a directory
// (a trailing "/" or an existing one) takes many drawings, and any other -o takes exactly one. For
// example, "import a.dxf b.dxf -o out", with out not a directory, fails at the check for several
// drawings.
int commandImport(const QCommandLineParser &parser)
{
    const QStringList drawings = commandArguments(parser);
    if (drawings.isEmpty())
        throwCommandError(QString(), QStringLiteral("expected a drawing (DXF or SVG), or several"));
    const lv::ImportOptions options = importOptions(parser);
    if (parser.isSet(kLibraryOption)) {
        if (parser.isSet(QStringLiteral("output")))
            throwCommandError(QString(), QStringLiteral("give -o or --library, not both"));
        return importIntoLibrary(parser, drawings, options);
    }
    if (parser.isSet(kImportJsonOption) && drawings.size() > 1)
        throwCommandError(QString(), QStringLiteral("--json reports on one drawing at a time"));
    if (isDirectoryPath(parser.value(QStringLiteral("output"))))
        return importIntoDirectory(parser, drawings, options);
    if (drawings.size() > 1)
        throwCommandError(QString(), QStringLiteral("several slides are written into a directory: give -o DIR/ "
                                                    "(or --library LIB.slb)"));
    return importOne(parser, drawings.first(), options);
}

// A static Registration, so the command is entered into commandTable at start-up. The option list
// given here is what import accepts beyond the common options.
const Registration import(
    QStringLiteral("import"),
    {QStringLiteral("import DRAWING... (-o SLIDE | -o DIR/ | --library LIB.slb [--replace]) [--size WxH] "
                    "[--window X0,Y0,X1,Y1] [--margin PERCENT] [--layout NAME] [--layers PATTERN] [--colour N] "
                    "[--base-marker] [--json] [-j N]"),
     QStringLiteral("slides made from DXF drawings and SVG documents: one slide, a directory of them, or a slide "
                    "library"),
     commandImport,
     {kSizeOption, kWindowOption, kMarginOption, kLayoutOption, kLayersOption, kColourOption, kBaseMarkerOption,
      kImportJsonOption, kLibraryOption, kReplaceOption, encodingOption(), jobsOption(QStringLiteral("Drawings made at once")),
      forceOption()},
     {QStringLiteral("lvimages import pump.dxf -o pump.sld"),
      QStringLiteral("lvimages import logo.svg -o logo.sld --size 600x400 --colour 7"),
      QStringLiteral("lvimages import symbols/*.dxf -o slides/"),
      QStringLiteral("lvimages import symbols/*.dxf --library symbols.slb -j 2")}});

} // namespace

} // namespace tool
