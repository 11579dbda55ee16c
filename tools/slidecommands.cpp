// Commands on one slide: info, dump, and make (text to slide); render has a
// file of its own (rendercommand.cpp).
#include "command.h"

namespace tool {

namespace {

QString endingOf(const lv::SlideSummary &s)
{
    QString ending = s.abandoned ? QStringLiteral("abandoned: a record runs past the end of the data")
                     : s.ended   ? QStringLiteral("end record")
                                 : QStringLiteral("end of the data");
    if (s.unreadBytes > 0)
        ending += QStringLiteral(", %1 byte(s) not interpreted").arg(s.unreadBytes);
    return ending;
}

int commandInfo(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    const lv::SlideSummary s = lv::summarizeSlide(slide.holder.slide);
    QStringList counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts << QStringLiteral("%1 %2").arg(QLatin1String(lv::slideRecordKindName(lv::SlideRecordKind(k)))).arg(s.records[k]);
    out() << "slide: " << slide.source << '\n'
          << "size: " << s.header.highX << " x " << s.header.highY << " dots\n"
          << "byte order: "
          << (s.header.byteOrder == lv::ByteOrder::BigEndian ? "big-endian (test number 0x3412)" : "little-endian (test number 0x1234)") << '\n'
          << "level: " << s.header.level << '\n'
          << "type: " << s.header.type << '\n'
          << "id: " << lv::slideIdText(s.header.id) << '\n'
          << "aspect: " << s.header.aspect << '\n'
          << "hardware fill: " << s.header.hardwareFill << '\n'
          << "record bytes: " << slide.holder.slide.dataLength << '\n'
          << "records: " << counts.join(QStringLiteral(", ")) << '\n'
          << "polygons: " << s.polygons << '\n'
          << "ends with: " << endingOf(s) << '\n';
    return 0;
}

int commandDump(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    QString text, why;
    if (!lv::slideToText(slide.holder.slide, &text, &why))
        failWith(slide.source, why);
    if (parser.isSet(QStringLiteral("output")))
        writeFileOrFail(parser.value(QStringLiteral("output")), text.toUtf8());
    else
        out() << text;
    return 0;
}

int commandMake(const QCommandLineParser &parser)
{
    const QStringList args = commandArguments(parser);
    if (args.size() != 1)
        failWith(QString(), QStringLiteral("expected one text file (or - for standard input)"));
    const QString path = outputPath(parser);
    const QString text = QString::fromUtf8(readFileOrFail(args.at(0)));
    std::optional<lv::ByteOrder> order;
    if (parser.isSet(QStringLiteral("order"))) {
        const QString given = parser.value(QStringLiteral("order"));
        order = lv::byteOrderFromName(given);
        if (!order)
            failWith(args.at(0), QStringLiteral("the byte order is \"little\" or \"big\", not \"%1\"").arg(given));
    }
    QByteArray bytes;
    QString why;
    if (!lv::slideFromText(text, order, &bytes, &why))
        failWith(args.at(0), why);
    writeFileOrFail(path, bytes);
    return 0;
}

const QCommandLineOption kOrderOption(QStringLiteral("order"), QStringLiteral("Byte order of the slide made: little or big (default: the text's)."), QStringLiteral("ORDER"));

const Registration info(QStringLiteral("info"),
                        {QStringLiteral("info SLIDE | LIBRARY NAME"), QStringLiteral("header fields and record counts"), commandInfo, {kEncodingOption}});
const Registration dump(QStringLiteral("dump"),
                        {QStringLiteral("dump SLIDE | LIBRARY NAME [-o TEXT]"), QStringLiteral("every record as one line of text"), commandDump, {kEncodingOption}});
const Registration make(QStringLiteral("make"),
                        {QStringLiteral("make TEXT -o SLIDE [--order little|big]"),
                         QStringLiteral("a slide from its text form (TEXT may be - for standard input)"), commandMake, {kOrderOption}});

} // namespace

} // namespace tool
