// import: slides made from DXF and SVG drawings.
#include "command.h"

#include <QRegularExpression>

#include <cmath>

namespace tool {

namespace {

const QCommandLineOption kSizeOption(QStringLiteral("size"),
                                     QStringLiteral("The slide's screen, WIDTHxHEIGHT dots (default: 1200x800)."),
                                     QStringLiteral("WxH"));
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
const QCommandLineOption kColourOption(QStringLiteral("colour"),
                                       QStringLiteral("Draw everything in palette colour N, 0 to 255."),
                                       QStringLiteral("N"));
const QCommandLineOption kBaseMarkerOption(QStringLiteral("base-marker"),
                                           QStringLiteral("DXF: a small cross at the drawing's base point."));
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

int commandImport(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    if (args.size() != 1)
        throwCommandError(QString(), QStringLiteral("expected one drawing (DXF or SVG)"));
    const lv::ImportOptions options = importOptions(parser);
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, args);
    QString why;
    const std::optional<lv::ImportedSlide> imported = lv::importDrawingFile(args.at(0), options, &why);
    if (!imported)
        throwCommandError(args.at(0), why);
    writeBinaryOrFail(path, imported->slide);
    const QString undrawn = lv::notDrawnNotice(imported->report);
    if (!undrawn.isEmpty())
        notice(args.at(0), undrawn);
    if (parser.isSet(kImportJsonOption))
        out() << lv::importReportJson(imported->report, options);
    return 0;
}

const Registration import(QStringLiteral("import"),
                          {QStringLiteral("import DRAWING -o SLIDE [--size WxH] [--window X0,Y0,X1,Y1] "
                                          "[--margin PERCENT] [--layout NAME] [--layers PATTERN] [--colour N] "
                                          "[--base-marker] [--json]"),
                           QStringLiteral("a slide made from a DXF drawing or an SVG document"),
                           commandImport,
                           {kSizeOption, kWindowOption, kMarginOption, kLayoutOption, kLayersOption, kColourOption,
                            kBaseMarkerOption, kImportJsonOption, forceOption()},
                           {QStringLiteral("lvimages import pump.dxf -o pump.sld"),
                            QStringLiteral("lvimages import logo.svg -o logo.sld --size 600x400 --colour 7")}});

} // namespace

} // namespace tool
