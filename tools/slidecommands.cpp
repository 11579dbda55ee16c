// Commands on one slide: info, render (which also decodes bitmap entries),
// dump, and make (text to slide).
#include "command.h"

#include <QFileInfo>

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

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.value(0).toInt(&okW);
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okH) : 0;
    if (parts.size() != 2 || !okW || !okH || w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide)
        failWith(QString(), QStringLiteral("--size takes WIDTHxHEIGHT, each 1 to %1, not \"%2\"").arg(kMaxPictureSide).arg(text));
    return QSize(w, h);
}

QColor parseColour(const QString &text)
{
    const QColor colour(text);
    if (!colour.isValid())
        failWith(QString(), QStringLiteral("\"%1\" is not a colour").arg(text));
    return colour;
}

void failOnOutcome(lv::DrawOutcome outcome, const QString &source)
{
    if (outcome == lv::DrawOutcome::Abandoned)
        failWith(source, QStringLiteral("drawing was abandoned: a record runs past the end of the data"));
    if (outcome == lv::DrawOutcome::Rejected)
        failWith(source, QStringLiteral("it holds no slide to draw"));
}

bool isSvgPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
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
    if (isSvgPath(path))
        failWith(path, QStringLiteral("a bitmap cannot be written as SVG: give a raster picture such as OUT.png"));
    const QSize size = parser.isSet(QStringLiteral("size")) ? parseSize(parser.value(QStringLiteral("size")))
                                                            : bitmap.size();
    const QImage image = lv::fitBitmapImage(bitmap, size, background);
    failOnNullPicture(image, path, size);
    writePictureOrFail(path, image);
}

int commandRender(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser, slide, Bitmaps::Decoded);
    const QString path = outputPath(parser);
    checkOutputOrFail(parser, path, commandArguments(parser).mid(0, 1));
    const QColor background = parseColour(parser.value(QStringLiteral("background")));
    if (!slide.bitmap.isNull()) {
        renderBitmap(parser, slide.bitmap, path, background);
        return 0;
    }
    const QSize size = parser.isSet(QStringLiteral("size"))
                           ? parseSize(parser.value(QStringLiteral("size")))
                           : lv::slideImageSize(slide.holder.slide, kDefaultWidth);
    if (isSvgPath(path)) {
        QByteArray svg;
        failOnOutcome(lv::renderSlideSvg(slide.holder.slide, size, background, &svg), slide.source);
        writeFileOrFail(path, svg);
    } else {
        QImage image;
        failOnOutcome(lv::renderSlideImage(slide.holder.slide, size, background, &image), slide.source);
        failOnNullPicture(image, path, size);
        writePictureOrFail(path, image);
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
    writeFileOrFail(path, bytes);
    return 0;
}

const QCommandLineOption kSizeOption(QStringLiteral("size"), QStringLiteral("Picture size (default: 1024 wide, the slide's proportions; a bitmap's own size)."), QStringLiteral("WxH"));
const QCommandLineOption kBackgroundOption(QStringLiteral("background"), QStringLiteral("Picture background, a name or #rrggbb."), QStringLiteral("COLOUR"), QStringLiteral("black"));
const QCommandLineOption kOrderOption(QStringLiteral("order"), QStringLiteral("Byte order of the slide made: little or big (default: the text's)."), QStringLiteral("ORDER"));

const Registration info(QStringLiteral("info"),
                        {QStringLiteral("info SLIDE | LIBRARY NAME"), QStringLiteral("header fields and record counts"), commandInfo, {kEncodingOption}});
const Registration render(QStringLiteral("render"),
                          {QStringLiteral("render SLIDE | LIBRARY NAME -o OUT.png|OUT.svg [--size WxH] [--background COLOUR] [--force]"),
                           QStringLiteral("draw a slide, or decode a bitmap entry, into a picture"), commandRender, {kSizeOption, kBackgroundOption, kEncodingOption, kForceOption}});
const Registration dump(QStringLiteral("dump"),
                        {QStringLiteral("dump SLIDE | LIBRARY NAME [-o TEXT [--force]]"), QStringLiteral("every record as one line of text"), commandDump, {kEncodingOption, kForceOption}});
const Registration make(QStringLiteral("make"),
                        {QStringLiteral("make TEXT -o SLIDE [--order little|big] [--force]"),
                         QStringLiteral("a slide from its text form (TEXT may be - for standard input)"), commandMake, {kOrderOption, kForceOption}});

} // namespace

} // namespace tool
