// Commands on one slide: info, render (which also decodes bitmap entries),
// dump, and make (text to slide).
#include "command.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tool {

namespace {

constexpr int kDefaultWidth = 1024;
constexpr int kMaxPictureSide = 32768;

QString endingOf(const lv::SlideSummary &s)
{
    QString ending = s.abandoned ? QStringLiteral("abandoned: a record runs past the end of the data")
                     : s.ended   ? QStringLiteral("end record")
                                 : QStringLiteral("end of the data");
    if (s.unreadBytes > 0)
        ending += QStringLiteral(", %1 byte(s) not interpreted").arg(s.unreadBytes);
    return ending;
}

// The aspect ratio is stored as the ratio times ten million.
double aspectRatio(quint32 stored)
{
    return stored / 1e7;
}

QJsonObject recordCountsJson(const lv::SlideSummary &s)
{
    QJsonObject counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts.insert(QLatin1String(lv::slideRecordKindName(lv::SlideRecordKind(k))), s.records[k]);
    return counts;
}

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
        {QStringLiteral("aspect"), aspectRatio(s.header.aspect)},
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

int commandInfo(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    const lv::SlideSummary s = lv::summarizeSlide(slide.holder.slide);
    if (parser.isSet(QStringLiteral("json"))) {
        out() << QJsonDocument(infoJson(slide, s)).toJson(QJsonDocument::Indented);
        return 0;
    }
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
          << "aspect: " << QString::number(aspectRatio(s.header.aspect), 'f', 4) << " (stored " << s.header.aspect << ")\n"
          << "hardware fill: " << s.header.hardwareFill << '\n'
          << "record bytes: " << slide.holder.slide.dataLength << '\n'
          << "records: " << counts.join(QStringLiteral(", ")) << '\n'
          << "polygons: " << s.polygons << '\n'
          << "ends with: " << endingOf(s) << '\n';
    return 0;
}

QSize parseSize(const QString &text)
{
    return parseSizeOrFail(QStringLiteral("--size"), text, kMaxPictureSide);
}

void failOnOutcome(lv::DrawOutcome outcome, const QString &source)
{
    if (outcome == lv::DrawOutcome::Abandoned)
        failWith(source, QStringLiteral("drawing was abandoned: a record runs past the end of the data"));
    if (outcome == lv::DrawOutcome::Rejected)
        failWith(source, QStringLiteral("it holds no slide to draw"));
}

bool isSvg(const QByteArray &format)
{
    return format == "svg";
}

void failOnNullPicture(const QImage &image, const QString &path, QSize size)
{
    if (image.isNull())
        failWith(path, QStringLiteral("a picture of %1 x %2 pixels cannot be made").arg(size.width()).arg(size.height()));
}

// A bitmap entry: its own size unless --size asks for another, into which it
// is fitted as a slide would be.
void renderBitmap(const QCommandLineParser &parser, const QImage &bitmap, const QString &path, QColor background)
{
    const QByteArray format = pictureFormat(parser, path);
    if (isSvg(format))
        failWith(path, QStringLiteral("a bitmap cannot be written as SVG: give a raster picture such as OUT.png"));
    const QSize size = parser.isSet(QStringLiteral("size")) ? parseSize(parser.value(QStringLiteral("size")))
                                                            : bitmap.size();
    const QImage image = lv::fitBitmapImage(bitmap, size, background);
    failOnNullPicture(image, path, size);
    writePictureOrFail(path, image, format);
}

int commandRender(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide, Bitmaps::Decoded);
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, commandArguments(parser).mid(0, 1));
    const QColor background = parseColourOrFail(parser.value(QStringLiteral("background")));
    if (!slide.bitmap.isNull()) {
        renderBitmap(parser, slide.bitmap, path, background);
        return 0;
    }
    const QSize size = parser.isSet(QStringLiteral("size"))
                           ? parseSize(parser.value(QStringLiteral("size")))
                           : lv::slideImageSize(slide.holder.slide, kDefaultWidth);
    const QByteArray format = pictureFormat(parser, path);
    if (isSvg(format)) {
        QByteArray svg;
        failOnOutcome(lv::renderSlideSvg(slide.holder.slide, size, background, &svg), slide.source);
        writeFileOrFail(path, svg);
    } else {
        QImage image;
        failOnOutcome(lv::renderSlideImage(slide.holder.slide, size, background, &image), slide.source);
        failOnNullPicture(image, path, size);
        writePictureOrFail(path, image, format);
    }
    return 0;
}

int commandDump(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide);
    QString text, why;
    if (!lv::slideToText(slide.holder.slide, &text, &why))
        failWith(slide.source, why);
    if (parser.isSet(QStringLiteral("output"))) {
        checkOutputOrFail(parser, parser.value(QStringLiteral("output")), commandArguments(parser).mid(0, 1));
        writeFileOrFail(parser.value(QStringLiteral("output")), text.toUtf8());
    }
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
    checkOutputOrFail(parser, path, args);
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
    writeBinaryOrFail(path, bytes);
    return 0;
}

const QCommandLineOption kSizeOption(QStringLiteral("size"), QStringLiteral("Picture size (default: 1024 wide, the slide's proportions; a bitmap's own size)."), QStringLiteral("WxH"));
const QCommandLineOption kBackgroundOption(QStringLiteral("background"), QStringLiteral("Picture background, a name or #rrggbb."), QStringLiteral("COLOUR"), QStringLiteral("black"));
const QCommandLineOption kOrderOption(QStringLiteral("order"), QStringLiteral("Byte order of the slide made: little or big (default: the text's)."), QStringLiteral("ORDER"));

const QCommandLineOption kInfoJsonOption(QStringLiteral("json"), QStringLiteral("Print the fields as one JSON object."));

const Registration info(QStringLiteral("info"),
                        {QStringLiteral("info SLIDE | LIBRARY NAME | - [--json]"),
                         QStringLiteral("header fields and record counts (- reads the slide from standard input)"),
                         commandInfo, {kInfoJsonOption, kEncodingOption},
                         {QStringLiteral("lvimages info plan.sld"),
                          QStringLiteral("lvimages info house.slb DOOR --json")}});
const Registration render(QStringLiteral("render"),
                          {QStringLiteral("render SLIDE | LIBRARY NAME | - -o OUT.png|OUT.svg|- [--format FORMAT] [--size WxH] [--background COLOUR] [--force]"),
                           QStringLiteral("draw a slide, or decode a bitmap entry, into a picture (- reads the slide from "
                                          "standard input, -o - writes to standard output)"),
                           commandRender, {kSizeOption, kBackgroundOption, formatOption(), kEncodingOption, kForceOption},
                           {QStringLiteral("lvimages render house.slb DOOR -o door.png --size 800x600 --background white"),
                            QStringLiteral("lvimages make plan.txt -o - | lvimages render - -o - --format svg > plan.svg")}});
const Registration dump(QStringLiteral("dump"),
                        {QStringLiteral("dump SLIDE | LIBRARY NAME | - [-o TEXT [--force]]"),
                         QStringLiteral("every record as one line of text (- reads the slide from standard input)"),
                         commandDump, {kEncodingOption, kForceOption},
                         {QStringLiteral("lvimages dump plan.sld > plan.txt"),
                          QStringLiteral("lvimages dump house.slb '#2' -o door.txt")}});
const Registration make(QStringLiteral("make"),
                        {QStringLiteral("make TEXT | - -o SLIDE | - [--order little|big] [--force]"),
                         QStringLiteral("a slide from its text form (- reads standard input, -o - writes standard output)"),
                         commandMake, {kOrderOption, kForceOption},
                         {QStringLiteral("lvimages make plan.txt -o plan.sld --order big"),
                          QStringLiteral("lvimages dump plan.sld | sed 's/^colour 7 /colour 1 /' | lvimages make - -o red.sld")}});

} // namespace

} // namespace tool
