// lvview: a window onto slide files, slide libraries and image libraries.
//   lvview [--encoding NAME] [FILE [ENTRY]]
// Exits 0 when the window is closed (and after --help or --version, which
// need no display), 2 for a usage error (printed on standard error, before
// any window). A file that cannot be shown opens to its message in the
// window; it is not a usage error.
#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <clocale>

namespace {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("LvImages"));
    QCoreApplication::setApplicationName(QStringLiteral("lvview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LVIMAGES_VERSION));
}

struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption encoding;
};

Options describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Shows slide files, slide libraries and image libraries. ENTRY picks the entry shown first:\n"
        "NAME (ASCII letters in either case), =NAME (exactly) or #N (by position, from 1)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption encoding(
        QStringLiteral("encoding"),
        QStringLiteral("Encoding of the library's names: auto, locale, big5, gbk, shift_jis, euc-kr, "
                       "windows-1252, utf-8 (default: the one chosen last, else auto)."),
        QStringLiteral("NAME"));
    parser.addOption(encoding);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A slide file, slide library or image library."),
                                 QStringLiteral("[FILE"));
    parser.addPositionalArgument(QStringLiteral("ENTRY"), QStringLiteral("The entry of a library to show first."),
                                 QStringLiteral("[ENTRY]]"));
    return Options{help, version, encoding};
}

// --help and --version answer without a display: they are looked for before
// the application connects to one.
void answerHelpWithoutDisplay(int argc, char *argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        asked = asked || arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all" || arg == "--version"
                || arg == "-v";
    }
    if (!asked)
        return;
    int count = argc;
    QCoreApplication core(count, argv);
    nameApplication();
    QCommandLineParser parser;
    const Options options = describe(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(options.version))
        parser.showVersion();
    parser.showHelp(0);
}

} // namespace

int main(int argc, char *argv[])
{
    answerHelpWithoutDisplay(argc, argv);
    // The locale's 8-bit encoding reads names in "locale" mode, as the tool does.
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options = describe(parser);
    QTextStream err(stderr);
    // Every usage error exits 2, an unknown option too (process() would exit 1).
    if (!parser.parse(QCoreApplication::arguments())) {
        err << "lvview: " << parser.errorText() << "; see lvview --help\n";
        return 2;
    }
    const QCommandLineOption &encoding = options.encoding;

    const QStringList args = parser.positionalArguments();
    if (args.size() > 2) {
        err << "lvview: expected at most a file and an entry; see lvview --help\n";
        return 2;
    }
    if (args.size() == 2 && args.at(0).isEmpty()) {
        err << "lvview: an entry needs a file before it\n";
        return 2;
    }
    QString encodingName;
    if (parser.isSet(encoding)) {
        encodingName = parser.value(encoding);
        QString why;
        if (!lv::NameEncoding::fromName(encodingName, &why)) {
            err << "lvview: " << why << '\n';
            return 2;
        }
    }

    lvview::MainWindow window;
    if (!encodingName.isEmpty())
        window.setNameEncoding(encodingName);
    window.show();
    if (!args.isEmpty())
        window.openFile(args.at(0), args.value(1));
    return app.exec();
}
