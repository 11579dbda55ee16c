// lvimages build: a slide library from slide files named on the command line
// or listed in a file. Progress goes to standard error: a bar while the
// library's reports come on a terminal, a one-line summary at the end
// otherwise; nothing under --quiet.
#include "command.h"

#include <QFile>
#include <QFileInfo>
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

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int terminalWidth()
{
    winsize size = {};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultTerminalWidth;
}

class ProgressDisplay
{
public:
    explicit ProgressDisplay(int fileCount)
        : m_fileCount(qMax(fileCount, 1)), m_onTerminal(isatty(fileno(stderr)))
    {
    }

    // Refusals and failures are not shown: the command's one line of failure
    // says the same, with its file first.
    void show(const lv::BuildProgress &report)
    {
        if (report.kind == lv::BuildProgress::Kind::Notice) {
            notice(report.file, report.message);
            return;
        }
        const bool perFile = report.kind == lv::BuildProgress::Kind::Slide;
        if (perFile)
            ++m_filesDone;
        if (report.kind != lv::BuildProgress::Kind::Stage && !perFile)
            return;
        if (m_onTerminal && !isQuiet() && (!perFile || step() != m_stepShown))
            drawBar(reportLine(report.message));
    }

    void finish(bool built, const QString &library)
    {
        if (isQuiet())
            return;
        if (!m_onTerminal) {
            if (built)
                err() << "built " << library << ": " << m_fileCount << (m_fileCount == 1 ? " slide, " : " slides, ")
                      << QFileInfo(library).size() << " bytes" << Qt::endl;
            return;
        }
        if (m_stepShown < 0)
            return;
        if (built) {
            m_filesDone = m_fileCount;
            drawBar(QString());
        }
        err() << Qt::endl;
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
        err() << '\r' << line << "\x1b[K" << Qt::flush;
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
        throwCommandError(QString(), QStringLiteral("expected a library file, then slide files (or --from-list FILE)"));
    const QString library = args.takeFirst();
    if (parser.isSet(QStringLiteral("from-list"))) {
        refuseOverInputs(library, {parser.value(QStringLiteral("from-list"))});
        args << readSlideList(parser.value(QStringLiteral("from-list")));
    }
    // A rebuild replaces a slide library; any other file is refused, so
    // that a forgotten library name (build door.sld wall.sld) cannot turn a
    // slide into a library. The slides themselves are never replaced: the
    // library's build refuses a list that holds the library.
    const QFileInfo target(library);
    if ((target.exists() || target.isSymLink()) && !parser.isSet(forceOption())) {
        QFile file(library);
        if (target.isDir() || !file.open(QIODevice::ReadOnly) || lv::libraryKind(file) != lv::LibraryKind::SlideLibrary)
            throwCommandError(library, QStringLiteral("it exists and is not a slide library; give --force to replace it"));
    }

    const lv::NameCodec names = lv::chooseNameCodec(nameEncoding(parser, lv::NameEncoding::locale()), {});
    ProgressDisplay display(args.size());
    QString why;
    const bool built = lv::buildSlideLibrary(
        args, library, changeOptions(names), [&display](const lv::BuildProgress &report) { display.show(report); }, &why);
    display.finish(built, library);
    if (!built)
        throwCommandError(QString(), why);
    return 0;
}

const QCommandLineOption kFromListOption(QStringLiteral("from-list"),
                                         QStringLiteral("Slide files to build from, one path a line (- for standard input)."),
                                         QStringLiteral("FILE"));

const Registration build(QStringLiteral("build"),
                         {QStringLiteral("build LIBRARY SLIDE... [--from-list FILE] [--force]"),
                          QStringLiteral("a slide library from slide files, in the order given"), commandBuild,
                          {kFromListOption, encodingOption(), forceOption()},
                          {QStringLiteral("lvimages build house.slb door.sld wall.sld"),
                           QStringLiteral("ls slides/*.sld | sort > order.txt && lvimages build house.slb --from-list order.txt")}});

} // namespace

} // namespace tool
