// lvimages: slides from the command line. A thin layer over the library:
// every command parses its arguments, calls the library and prints.
#include "LvImagesCore.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// The picture width used when --size is absent; slideImageSize derives the height from it.
constexpr int kDefaultWidth = 1024;

// A failure to report: one line naming the file and what is wrong.
struct Failure {
    QString subject;
    QString reason;
};

// Thrown by failWith and caught only in main, which prints it as one line and exits with 1.
class CommandError
{
public:
    CommandError(QString subject, QString reason) : failure{std::move(subject), std::move(reason)} {}
    Failure failure;
};

// The stream is created on first use and shared by every command, so all standard output passes
// through the same buffer.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// It never returns, so callers go on to use values that are valid only when no failure was raised.
[[noreturn]] void failWith(const QString &subject, const QString &reason)
{
    throw CommandError(subject, reason);
}

// A slide read whole; the holder releases its block.
struct LoadedSlide {
    // The lv functions work on holder.slide. source is kept only so failures can name the file.
    C_SLD holder;
    QString source;
};

// The arguments exclude the command word. Anything but exactly one fails before the file is read.
void loadSlide(const QStringList &args, LoadedSlide &slide)
{
    if (args.size() != 1)
        failWith(QString(), QStringLiteral("expected one slide file"));
    slide.source = args.at(0);
    QString why;
    if (!lv::readSlideFile(slide.source, slide.holder.slide, &why))
        failWith(slide.source, why);
}

void writeFileOrFail(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only on commit, so a failed or short write leaves any existing
    // file as it was. Writing fewer bytes than given also counts as failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failWith(path, QStringLiteral("it cannot be written: %1").arg(file.errorString()));
}

QByteArray readFileOrFail(const QString &path)
{
    QFile file;
    const bool fromStdin = path == QLatin1String("-");
    // "-" reads standard input. Otherwise the comma expression sets the name first, then opens.
    const bool opened = fromStdin ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        failWith(path, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return file.readAll();
}

QString outputPath(const QCommandLineParser &parser)
{
    // An empty value is treated as "not given", since -o has no default.
    const QString path = parser.value(QStringLiteral("output"));
    if (path.isEmpty())
        failWith(QString(), QStringLiteral("no output file given (-o FILE)"));
    return path;
}

// ----- commands -----------------------------------------------------------

int commandInfo(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser.positionalArguments().mid(1), slide);
    const lv::SlideSummary s = lv::summarizeSlide(slide.holder.slide);
    QString text;
    QString why;
    QStringList counts;
    for (int k = 0; k < int(lv::SlideRecordKind::Count); ++k)
        counts << QStringLiteral("%1 %2").arg(QLatin1String(lv::slideRecordKindName(lv::SlideRecordKind(k)))).arg(s.records[k]);
    // Abandoned takes precedence over a found end record. Bytes left unread are appended to
    // whichever ending applies.
    QString ending = s.abandoned ? QStringLiteral("abandoned: a record runs past the end of the data")
                     : s.ended   ? QStringLiteral("end record")
                                 : QStringLiteral("end of the data");
    if (s.unreadBytes > 0)
        ending += QStringLiteral(", %1 byte(s) not interpreted").arg(s.unreadBytes);
    // Trailing NUL bytes are stripped and CR and LF are escaped, so the id stays on one output
    // line: "AB\r\n" plus two NULs prints as AB\r\n.
    QString id = QString::fromLatin1(s.header.id);
    while (id.endsWith(QChar(0)))
        id.chop(1);
    id.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out() << "file: " << slide.source << '\n'
          << "size: " << s.header.highX << " x " << s.header.highY << " dots\n"
          << "byte order: " << (s.header.bigEndian ? "big-endian (test number 0x3412)" : "little-endian (test number 0x1234)") << '\n'
          << "level: " << s.header.level << '\n'
          << "type: " << s.header.type << '\n'
          << "aspect: " << s.header.aspect << '\n'
          << "hardware fill: " << s.header.hardwareFill << '\n'
          << "record bytes: " << slide.holder.slide.dataLength << '\n'
          << "records: " << counts.join(QStringLiteral(", ")) << '\n'
          << "polygons: " << s.polygons << '\n'
          << "ends with: " << ending << '\n';
    return 0;
}

QSize parseSize(const QString &text)
{
    // "800x600" gives 800 by 600. "800" or "8x6x2" fail on the part count, and "0x600" fails on
    // the bound of 1 to 32768.
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.value(0).toInt(&okW);
    // With anything but two parts okH stays false, so the check below rejects the text.
    const int h = parts.size() == 2 ? parts.at(1).toInt(&okH) : 0;
    if (parts.size() != 2 || !okW || !okH || w < 1 || h < 1 || w > 32768 || h > 32768)
        failWith(QString(), QStringLiteral("--size takes WIDTHxHEIGHT, each 1 to 32768, not \"%1\"").arg(text));
    return QSize(w, h);
}

int commandRender(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser.positionalArguments().mid(1), slide);
    const QString path = outputPath(parser);
    // The option defaults to black. An unknown name is rejected before anything is drawn.
    const QColor background(parser.value(QStringLiteral("background")));
    if (!background.isValid())
        failWith(QString(), QStringLiteral("\"%1\" is not a colour").arg(parser.value(QStringLiteral("background"))));
    const QSize size = parser.isSet(QStringLiteral("size")) ? parseSize(parser.value(QStringLiteral("size")))
                                                             : lv::slideImageSize(slide.holder.slide, kDefaultWidth);
    // SVG is chosen only by the suffix, in any case. Any other suffix is handed to QImageWriter as
    // the picture format.
    const bool svg = QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    QByteArray bytes;
    lv::DrawOutcome outcome;
    if (svg) {
        outcome = lv::renderSlideSvg(slide.holder.slide, size, background, &bytes);
    } else {
        QImage image;
        outcome = lv::renderSlideImage(slide.holder.slide, size, background, &image);
        // Only a drawn image is written and returned here. Any other outcome falls through to the
        // outcome checks below.
        if (outcome == lv::DrawOutcome::Drawn) {
            QSaveFile file(path);
            QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
            if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit())
                failWith(path, QStringLiteral("it cannot be written: %1").arg(writer.errorString()));
            return 0;
        }
    }
    if (outcome == lv::DrawOutcome::Abandoned)
        failWith(slide.source, QStringLiteral("drawing was abandoned: a record runs past the end of the data"));
    if (outcome == lv::DrawOutcome::Rejected)
        failWith(slide.source, QStringLiteral("it holds no slide to draw"));
    writeFileOrFail(path, bytes);
    return 0;
}

int commandDump(const QCommandLineParser &parser)
{
    LoadedSlide slide;
    loadSlide(parser.positionalArguments().mid(1), slide);
    QString text, why;
    if (!lv::slideToText(slide.holder.slide, &text, &why))
        failWith(slide.source, why);
    // The text is written as UTF-8 to -o when given, otherwise to standard output.
    if (parser.isSet(QStringLiteral("output")))
        writeFileOrFail(parser.value(QStringLiteral("output")), text.toUtf8());
    else
        out() << text;
    return 0;
}

int commandMake(const QCommandLineParser &parser)
{
    const QStringList args = parser.positionalArguments().mid(1);
    if (args.size() != 1)
        failWith(QString(), QStringLiteral("expected one text file (or - for standard input)"));
    const QString path = outputPath(parser);
    const QString text = QString::fromUtf8(readFileOrFail(args.at(0)));
    QByteArray bytes;
    QString why;
    // Without --order the value is empty, and the order is left to slideFromText.
    if (!lv::slideFromText(text, parser.value(QStringLiteral("order")), &bytes, &why))
        failWith(args.at(0), why);
    writeFileOrFail(path, bytes);
    return 0;
}

struct Command {
    const char *usage;
    const char *summary;
    int (*run)(const QCommandLineParser &);
};

// The table is built once. std::map keeps it sorted by name, so help lists dump, info, make,
// render.
const std::map<QString, Command> &commands()
{
    static const std::map<QString, Command> table = {
        {QStringLiteral("info"), {"info SLIDE", "header fields and record counts", commandInfo}},
        {QStringLiteral("render"),
         {"render SLIDE -o OUT.png|OUT.svg [--size WxH] [--background COLOUR]", "draw a slide to a picture", commandRender}},
        {QStringLiteral("dump"), {"dump SLIDE [-o TEXT]", "every record as a line of text", commandDump}},
        {QStringLiteral("make"), {"make TEXT -o SLIDE [--order little|big]", "a slide from its text form", commandMake}},
    };
    return table;
}

QString helpText()
{
    // Each command contributes its usage and summary in the table's order, followed by the fixed
    // option list.
    QString text = QStringLiteral("Usage: lvimages COMMAND [ARGUMENTS]\n\nSlides, slide libraries and image libraries.\n\nCommands:\n");
    for (const auto &entry : commands())
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(entry.second.usage), QLatin1String(entry.second.summary));
    text += QStringLiteral("\nOptions:\n"
                           "  -o, --output FILE      where to write\n"
                           "  --size WxH             picture size (default: 1024 wide, the slide's proportions)\n"
                           "  --background COLOUR    picture background, a name or #rrggbb (default: black)\n"
                           "  --order little|big     byte order of a made slide (default: the text's)\n"
                           "  -h, --help             this text\n"
                           "  -v, --version          the version\n");
    return text;
}

// Qt's own notices (missing runtime directories and the like) would break the
// promise of one line on standard error per failure.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only critical and fatal messages reach standard error, and debug, info and warning messages
    // are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << "lvimages: " << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    // The handler is installed before the application is built, so the application's own start-up
    // messages are filtered too.
    qInstallMessageHandler(quietQtMessages);
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lvimages"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LVIMAGES_VERSION));

    QCommandLineParser parser;
    parser.addOptions({
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Output file."), QStringLiteral("FILE")},
        {QStringLiteral("size"), QStringLiteral("Picture size."), QStringLiteral("WxH")},
        {QStringLiteral("background"), QStringLiteral("Background colour."), QStringLiteral("COLOUR"), QStringLiteral("black")},
        {QStringLiteral("order"), QStringLiteral("Byte order."), QStringLiteral("ORDER")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Help.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Version.")},
    });
    QTextStream err(stderr);
    // A usage error exits with 2, help and version exit with 0 before any command is looked up,
    // and a failed command exits with 1.
    if (!parser.parse(app.arguments())) {
        err << "lvimages: " << parser.errorText() << " (see lvimages --help)\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out() << helpText();
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out() << "lvimages " << LVIMAGES_VERSION << '\n';
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        err << "lvimages: no command given (see lvimages --help)\n";
        return 2;
    }
    const auto found = commands().find(args.at(0));
    if (found == commands().end()) {
        err << "lvimages: unknown command \"" << args.at(0) << "\" (see lvimages --help)\n";
        return 2;
    }
    try {
        // Only CommandError is caught here. Its subject, when not empty, prefixes the reason as
        // "subject: reason".
        return found->second.run(parser);
    } catch (const CommandError &e) {
        err << "lvimages: ";
        if (!e.failure.subject.isEmpty())
            err << e.failure.subject << ": ";
        err << e.failure.reason << '\n';
        return 1;
    }
}
