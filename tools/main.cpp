// lvimages: slides, slide libraries and image libraries from the command line.
// A thin layer over the library: each command parses its arguments, calls the
// library and prints; failures are one line on standard error.
#include "command.h"

#include <QGuiApplication>
#include <QTextCodec>

#include <set>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt's own notices (missing runtime directories and the like) would break the
// promise of one line on standard error per failure.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << "lvimages: " << message << '\n';
}

// An argument that is not clean text in the locale's encoding (the stored
// bytes of a Big5 name typed on a UTF-8 terminal, say) would reach the
// commands with U+FFFD in place of its bytes. It is taken instead in the form
// names are typed in: \xHH for every byte past ASCII and \\ for a backslash,
// so that a name keeps its exact bytes.
QStringList argumentsAsTyped(int argc, char *argv[])
{
    const lv::NameCodec locale(lv::localeEncoding());
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (locale.decodesCleanly(bytes)) {
            arguments << locale.codec()->toUnicode(bytes);
            continue;
        }
        arguments << lv::NameCodec::typedBytes(bytes);
    }
    return arguments;
}

QString optionLines(const QList<QCommandLineOption> &options)
{
    QString text;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        text += QStringLiteral("  %1 %2\n").arg(left.leftJustified(24), option.description());
    }
    return text;
}

QString helpText(const QList<QCommandLineOption> &options)
{
    QString text = QStringLiteral("Usage: lvimages COMMAND [ARGUMENTS]\n\n"
                                  "Vector slides, slide libraries and image libraries.\n"
                                  "lvimages help COMMAND (or lvimages COMMAND --help) shows one command's options "
                                  "and examples.\n\nCommands:\n");
    for (const auto &entry : tool::commandTable())
        text += QStringLiteral("  %1\n      %2\n").arg(entry.second.usage, entry.second.summary);
    text += QStringLiteral("\nOptions:\n") + optionLines(options);
    return text;
}

// One command's usage, its own options (and -o where it writes a file) and
// its examples.
QString commandHelpText(const tool::Command &command, const QCommandLineOption &outputOption)
{
    QString summary = command.summary;
    if (!summary.isEmpty())
        summary[0] = summary.at(0).toUpper();
    QString text = QStringLiteral("Usage: lvimages %1\n\n%2.\n").arg(command.usage, summary);
    QList<QCommandLineOption> options;
    if (command.usage.contains(QLatin1String(" -o ")))
        options << outputOption;
    options << command.options;
    if (!options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + optionLines(options);
    if (!command.examples.isEmpty()) {
        text += QStringLiteral("\nExamples:\n");
        for (const QString &example : command.examples)
            text += QStringLiteral("  %1\n").arg(example);
    }
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    tool::keepProgramArguments(argv);
    qInstallMessageHandler(quietQtMessages);
    // Drawing needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(__SANITIZE_ADDRESS__)
    // Qt's offscreen platform keeps the screens it makes here until the
    // process ends. LeakSanitizer is told so where they are made, instead of
    // matching them against its suppressions at every exit: the symbols that
    // takes cost a fifth of a second a run, most of the sanitized tests' time.
    __lsan_disable();
#endif
    QGuiApplication app(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    // Arguments, file names and what is printed follow the locale's encoding,
    // which Qt alone may take for UTF-8 (see lv::localeEncoding).
    QTextCodec::setCodecForLocale(lv::localeEncoding());
    QCoreApplication::setApplicationName(QStringLiteral("lvimages"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LVIMAGES_VERSION));

    QList<QCommandLineOption> options = {
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Where to write."), QStringLiteral("FILE")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("The version.")},
        tool::quietOption(),
        tool::waitOption(),
    };
    std::set<QString> seen = {QStringLiteral("output"), QStringLiteral("help"), QStringLiteral("version"),
                              QStringLiteral("quiet"), QStringLiteral("wait")};
    for (const auto &entry : tool::commandTable())
        for (const QCommandLineOption &option : entry.second.options)
            if (seen.insert(option.names().constLast()).second)
                options << option;

    QCommandLineParser parser;
    parser.addOptions(options);
    QTextStream err(stderr);
    if (!parser.parse(argumentsAsTyped(argc, argv))) {
        err << "lvimages: " << parser.errorText() << " (see lvimages --help)\n";
        return 2;
    }
    const QStringList args = parser.positionalArguments();
    // lvimages help [COMMAND], and lvimages COMMAND --help.
    const bool helpCommand = !args.isEmpty() && args.at(0) == QLatin1String("help");
    if (helpCommand || parser.isSet(QStringLiteral("help"))) {
        const QStringList asked = args.mid(helpCommand ? 1 : 0);
        if (asked.isEmpty()) {
            tool::out() << helpText(options);
            return 0;
        }
        const auto command = tool::commandTable().find(asked.at(0));
        if (command == tool::commandTable().end()) {
            err << "lvimages: unknown command \"" << asked.at(0) << "\" (see lvimages --help)\n";
            return 2;
        }
        tool::out() << commandHelpText(command->second, options.at(0));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        tool::out() << "lvimages " << LVIMAGES_VERSION << '\n';
        return 0;
    }
    if (args.isEmpty()) {
        err << "lvimages: no command given (see lvimages --help)\n";
        return 2;
    }
    const auto found = tool::commandTable().find(args.at(0));
    if (found == tool::commandTable().end()) {
        err << "lvimages: unknown command \"" << args.at(0) << "\" (see lvimages --help)\n";
        return 2;
    }
    const QStringList common = {QStringLiteral("o"), QStringLiteral("output"), QStringLiteral("quiet"),
                                QStringLiteral("wait")};
    for (const QString &name : parser.optionNames()) {
        bool known = common.contains(name);
        for (const QCommandLineOption &option : found->second.options)
            known = known || option.names().contains(name);
        if (!known) {
            err << "lvimages: " << args.at(0) << " does not take --" << name << " (see lvimages --help)\n";
            return 2;
        }
    }
    tool::setQuiet(parser.isSet(tool::quietOption()));
    try {
        tool::applyWaitOrFail(parser);
        return found->second.run(parser);
    } catch (const tool::CommandError &e) {
        err << "lvimages: ";
        if (!e.subject.isEmpty())
            err << e.subject << ": ";
        err << e.reason << '\n';
        return 1;
    }
}
