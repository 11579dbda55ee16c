// Commands on one slide: info, dump, and make (text to slide); render has a
// file of its own (rendercommand.cpp).
#include "command.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tool {

namespace {

// Gives the one phrase the text form of info prints for how the records ended. A summary marked
// abandoned reads as abandoned even if its end flag is also set, because abandoned is tested
// first. Uninterpreted bytes are appended to any of the three endings: an end record followed by 3
// such bytes gives "end record, 3 byte(s) not interpreted".
QString endingOf(const lv::SlideSummary &s)
{
    QString ending = s.abandoned ? QStringLiteral("abandoned: a record runs past the end of the data")
                     : s.ended   ? QStringLiteral("end record")
                                 : QStringLiteral("end of the data");
    if (s.unreadBytes > 0)
        ending += QStringLiteral(", %1 byte(s) not interpreted").arg(s.unreadBytes);
    return ending;
}

// Makes one key per record kind numbered below Count, named by slideRecordKindName, with that
// kind's count from s.records as its value.
QJsonObject recordCountsJson(const lv::SlideSummary &s)
{
    QJsonObject counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts.insert(lv::slideRecordKindName(lv::SlideRecordKind(k)), s.records[k]);
    return counts;
}

// Holds the same fields as the text form of info, but keeps them as raw values. The ratio from
// aspectRatio() is stored beside the stored aspect value. The id is given both as slideIdText's
// rendering and as its bytes in hex. recordBytes comes from the loaded slide's dataLength rather
// than from the summary.
QJsonObject infoJson(const LoadedSlide &slide, const lv::SlideSummary &s)
{
    return QJsonObject{
        {QStringLiteral("slide"), slide.source},
        {QStringLiteral("highX"), s.header.highX},
        {QStringLiteral("highY"), s.header.highY},
        {QStringLiteral("byteOrder"), lv::byteOrderName(s.header.byteOrder)},
        {QStringLiteral("level"), s.header.level},
        {QStringLiteral("type"), s.header.type},
        {QStringLiteral("id"), lv::slideIdText(s.header.id)},
        {QStringLiteral("idHex"), QString::fromLatin1(s.header.id.toHex())},
        {QStringLiteral("aspect"), s.header.aspectRatio()},
        {QStringLiteral("aspectStored"), qint64(s.header.aspect)},
        {QStringLiteral("hardwareFill"), s.header.hardwareFill},
        {QStringLiteral("recordBytes"), slide.holder.slide.dataLength},
        {QStringLiteral("records"), recordCountsJson(s)},
        {QStringLiteral("polygons"), s.polygons},
        {QStringLiteral("endRecord"), s.ended},
        {QStringLiteral("abandoned"), s.abandoned},
        {QStringLiteral("unreadBytes"), s.unreadBytes},
    };
}

// The slide is summarized once, and that summary serves either the JSON or the text output.
int commandInfo(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    const lv::SlideSummary s = lv::summarizeSlide(slide.holder.slide);
    // This branch returns before any text is written, so --json prints the JSON object alone.
    if (parser.isSet(QStringLiteral("json"))) {
        out() << QJsonDocument(infoJson(slide, s)).toJson(QJsonDocument::Indented);
        return 0;
    }
    QStringList counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts << QStringLiteral("%1 %2").arg(lv::slideRecordKindName(lv::SlideRecordKind(k))).arg(s.records[k]);
    out() << "slide: " << slide.source << '\n'
          << "size: " << s.header.highX << " x " << s.header.highY << " dots\n"
          << "byte order: "
          << (s.header.byteOrder == lv::ByteOrder::BigEndian ? "big-endian (test number 0x3412)" : "little-endian (test number 0x1234)") << '\n'
          << "level: " << s.header.level << '\n'
          << "type: " << s.header.type << '\n'
          << "id: " << lv::slideIdText(s.header.id) << '\n'
          << "aspect: " << QString::number(s.header.aspectRatio(), 'f', 4) << " (stored " << s.header.aspect << ")\n"
          << "hardware fill: " << s.header.hardwareFill << '\n'
          << "record bytes: " << slide.holder.slide.dataLength << '\n'
          << "records: " << counts.join(QStringLiteral(", ")) << '\n'
          << "polygons: " << s.polygons << '\n'
          << "ends with: " << endingOf(s) << '\n';
    return 0;
}

// The whole slide is converted to text before anything is written. A slide that cannot be
// converted therefore fails, under its source name and with the core's reason, and no output is
// made.
int commandDump(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    QString why;
    const std::optional<QString> text = lv::slideToText(slide.holder.slide, &why);
    if (!text)
        throwCommandError(slide.source, why);
    if (parser.isSet(QStringLiteral("output"))) {
        // Only the first argument, the slide or library path, is passed as the input list. A
        // library entry's NAME is not a file and is left out.
        checkOutputOrFail(parser, parser.value(QStringLiteral("output")), commandArguments(parser).mid(0, 1));
        writeFileOrFail(parser.value(QStringLiteral("output")), text->toUtf8());
    }
    else
        out() << *text;
    return 0;
}

// The output path is checked before the text file is read, so a refused output stops the command
// before any reading. Every error after that is reported against the text file's argument.
int commandMake(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    // The usage allows exactly one TEXT argument; "-" counts as that one.
    if (args.size() != 1)
        throwCommandError(QString(), QStringLiteral("expected one text file (or - for standard input)"));
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, args);
    const QString text = QString::fromUtf8(readFileOrFail(args.at(0)));
    QString why;
    // When --order is absent, the optional stays empty and slideFromText keeps the order the text
    // itself gives.
    std::optional<lv::ByteOrder> order;
    if (parser.isSet(QStringLiteral("order"))) {
        // An unknown order name fails here, before the text is converted.
        order = lv::byteOrderFromName(parser.value(QStringLiteral("order")), &why);
        if (!order)
            throwCommandError(args.at(0), why);
    }
    const std::optional<QByteArray> bytes = lv::slideFromText(text, order, &why);
    if (!bytes)
        throwCommandError(args.at(0), why);
    writeBinaryOrFail(path, *bytes);
    return 0;
}

// The value is parsed by byteOrderFromName in commandMake.
const QCommandLineOption kOrderOption(QStringLiteral("order"), QStringLiteral("Byte order of the slide made: little or big (default: the text's)."), QStringLiteral("ORDER"));

const QCommandLineOption kInfoJsonOption(QStringLiteral("json"), QStringLiteral("Print the fields as one JSON object."));

// Each Registration pairs a command name with its usage line, its summary, its handler, its
// options and its example command lines.
const Registration info(QStringLiteral("info"),
                        {QStringLiteral("info SLIDE | LIBRARY NAME | - [--json]"),
                         QStringLiteral("header fields and record counts (- reads the slide from standard input)"),
                         commandInfo, {kInfoJsonOption, encodingOption()},
                         {QStringLiteral("lvimages info plan.sld"),
                          QStringLiteral("lvimages info house.slb DOOR --json")}});
const Registration dump(QStringLiteral("dump"),
                        {QStringLiteral("dump SLIDE | LIBRARY NAME | - [-o TEXT [--force]]"),
                         QStringLiteral("every record as one line of text (- reads the slide from standard input)"),
                         commandDump, {encodingOption(), forceOption()},
                         {QStringLiteral("lvimages dump plan.sld > plan.txt"),
                          QStringLiteral("lvimages dump house.slb '#2' -o door.txt")}});
// The second example feeds dump's text output through sed straight into make, with "-" as the
// input.
const Registration make(QStringLiteral("make"),
                        {QStringLiteral("make TEXT | - -o SLIDE | - [--order little|big] [--force]"),
                         QStringLiteral("a slide from its text form (- reads standard input, -o - writes standard output)"),
                         commandMake, {kOrderOption, forceOption()},
                         {QStringLiteral("lvimages make plan.txt -o plan.sld --order big"),
                          QStringLiteral("lvimages dump plan.sld | sed 's/^colour 7 /colour 1 /' | lvimages make - -o red.sld")}});

} // namespace

} // namespace tool
