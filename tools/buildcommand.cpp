// lvimages build: a slide library from slide files named on the command line
// or listed in a file, with the library's own progress reports shown as they
// come: a progress bar on a terminal, one plain line per report otherwise.
#include "command.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tool {

namespace {

constexpr int kBarWidth = 30;
constexpr int kBarSteps = 200;
constexpr int kDefaultTerminalWidth = 80;

// Lists come from editors and shells of every kind: a byte-order mark (UTF-8
// or UTF-16, else the locale's encoding), CR LF line ends, blank lines, spaces
// around a path and quotes around one with spaces are all read as meant.
QStringList readSlideList(const QString &listPath)
{
    const QByteArray bytes = readFileOrFail(listPath);
    const QString text = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale())->toUnicode(bytes);
    QStringList paths;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.size() >= 2 && line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1Char('"')))
            line = line.mid(1, line.size() - 2);
        if (!line.isEmpty())
            paths << line;
    }
    return paths;
}

// A report's text with the line feeds meant for the host's message window
// folded away.
QString reportLine(const QString &message)
{
    return message.trimmed().replace(QRegularExpression(QStringLiteral(" *\n *")), QStringLiteral(" "));
}

int terminalWidth()
{
    winsize size = {};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultTerminalWidth;
}

class ProgressDisplay
{
public:
    explicit ProgressDisplay(int fileCount)
        : m_fileCount(qMax(fileCount, 1)), m_onTerminal(isatty(fileno(stdout)))
    {
    }

    void show(const lv::BuildProgress &report)
    {
        const bool perFile = report.kind == lv::BuildProgress::Kind::Slide;
        if (perFile)
            ++m_filesDone;
        if (!m_onTerminal)
            out() << reportLine(report.message) << Qt::endl;
        else if (!perFile || step() != m_stepShown)
            drawBar(reportLine(report.message));
    }

    void finish(bool built)
    {
        if (!m_onTerminal || m_stepShown < 0)
            return;
        if (built) {
            m_filesDone = m_fileCount;
            drawBar(QString());
        }
        out() << Qt::endl;
    }

private:
    // A terminal redraws the bar at most kBarSteps times however many files
    // there are: drawing it per file would slow a large build down.
    int step() const { return int(qint64(kBarSteps) * qMin(m_filesDone, m_fileCount) / m_fileCount); }

    void drawBar(const QString &label)
    {
        m_stepShown = step();
        const int filled = kBarWidth * qMin(m_filesDone, m_fileCount) / m_fileCount;
        QString line = QStringLiteral("[%1%2] %3/%4 ")
                           .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
                           .arg(qMin(m_filesDone, m_fileCount))
                           .arg(m_fileCount);
        line += label;
        // A line longer than the terminal would wrap, and the carriage return
        // would no longer bring the cursor back to the bar.
        line.truncate(terminalWidth() - 1);
        out() << '\r' << line << "\x1b[K" << Qt::flush;
    }

    const int m_fileCount;
    const bool m_onTerminal;
    int m_filesDone = 0;
    int m_stepShown = -1; // none yet
};

int commandBuild(const QCommandLineParser &parser)
{
    QStringList args = commandArguments(parser);
    if (args.isEmpty())
        failWith(QString(), QStringLiteral("expected a library file, then slide files (or --from-list FILE)"));
    const QString library = args.takeFirst();
    if (parser.isSet(QStringLiteral("from-list")))
        args << readSlideList(parser.value(QStringLiteral("from-list")));

    const lv::NameCodec names = lv::chooseNameCodec(nameEncoding(parser, lv::NameEncoding::locale()), {});
    ProgressDisplay display(args.size());
    QString why;
    const bool built = lv::buildSlideLibrary(
        args, library, names, [&display](const lv::BuildProgress &report) { display.show(report); }, &why);
    display.finish(built);
    if (!built)
        failWith(QString(), why);
    return 0;
}

const QCommandLineOption kFromListOption(QStringLiteral("from-list"),
                                         QStringLiteral("Slide files to build from, one path a line (- for standard input)."),
                                         QStringLiteral("FILE"));

const Registration build(QStringLiteral("build"),
                         {QStringLiteral("build LIBRARY SLIDE... [--from-list FILE]"),
                          QStringLiteral("a slide library from slide files, in the order given"), commandBuild,
                          {kFromListOption, kEncodingOption},
                          {QStringLiteral("lvimages build house.slb door.sld wall.sld"),
                           QStringLiteral("ls slides/*.sld | sort > order.txt && lvimages build house.slb --from-list order.txt")}});

} // namespace

} // namespace tool
