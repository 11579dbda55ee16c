// The command table, failures and the file handling shared by the commands.
#include "command.h"
#include "fileio/files.h"

#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImageWriter>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tool {

// The table is a function-local static, so it is built on first use; registrations that are static
// objects in other files can then add to it whatever order those files are initialised in.
std::map<QString, Command> &commandTable()
{
    static std::map<QString, Command> table;
    return table;
}

// emplace leaves an entry that is already there in place, so of two registrations under one name
// the one made first is kept, and which is first is not fixed.
Registration::Registration(const QString &name, Command command)
{
    commandTable().emplace(name, std::move(command));
}

// The subject is left empty for failures that concern no single file, such as a bad option value.
CommandError::CommandError(QString subject, QString reason)
    : subject(std::move(subject)), reason(std::move(reason))
{
}

void throwCommandError(const QString &subject, const QString &reason)
{
    throw CommandError(subject, reason);
}

// The one stream that commands share for standard output; writeStandardOutputOrFail flushes it
// before writing raw bytes so that earlier text comes first.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

namespace {
// Set once from --quiet through setQuiet, and read by notice and isQuiet.
bool g_quiet = false;
// What --wait gave, for every change the command makes.
std::chrono::milliseconds g_lockWait = lv::kDefaultLockWait;
}

// The options several commands share are made where they are asked for: the
// commands' registrations are static objects of other files, made in an
// order no one sets.
QCommandLineOption quietOption()
{
    return QCommandLineOption(QStringLiteral("quiet"), QStringLiteral("No progress and no notices."));
}

void setQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool isQuiet()
{
    return g_quiet;
}

QCommandLineOption waitOption()
{
    return QCommandLineOption(QStringLiteral("wait"),
                              QStringLiteral("How long a change waits for another change of the same library "
                                             "(default 60)."),
                              QStringLiteral("SECONDS"));
}

// Without --wait the default stays in g_lockWait. This must run before changeOptions is called, or
// a change uses the default wait.
void applyWaitOrFail(const QCommandLineParser &parser)
{
    if (!parser.isSet(waitOption()))
        return;
    // What a wait in milliseconds holds, as an int.
    constexpr int kMostSeconds = INT_MAX / 1000;
    const QString text = parser.value(waitOption());
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // NaN fails both comparisons and is refused with the negatives. Example: "1.5" passes and
    // becomes 1500 ms, while "-2" is refused.
    if (!ok || !(seconds >= 0 && seconds <= kMostSeconds))
        throwCommandError(QString(), QStringLiteral("--wait takes a number of seconds from 0 to %1, not \"%2\"")
                                         .arg(kMostSeconds)
                                         .arg(text));
    // Rounds to the nearest millisecond, so 0.0004 seconds becomes a wait of 0.
    g_lockWait = std::chrono::milliseconds(std::lround(seconds * 1000));
}

lv::ChangeOptions changeOptions(const lv::NameCodec &names)
{
    // Joins the name codec with the wait that applyWaitOrFail set, so every change a command makes
    // waits alike.
    return {names, g_lockWait};
}

QCommandLineOption forceOption()
{
    return QCommandLineOption(QStringLiteral("force"),
                              QStringLiteral("Replace files that exist (an input of the command never)."));
}

void refuseOverInputs(const QString &output, const QStringList &inputs)
{
    // Stops at the first input that lv::sameFile matches, and names that input in the message.
    for (const QString &input : inputs)
        if (lv::sameFile(output, input))
            throwCommandError(output, QStringLiteral("it is the input %1; nothing is ever written over an input").arg(input));
}

namespace {

// Whether writing output takes the place of a file: a regular file, a
// directory or a dangling link is replaced, while a pipe, a device or a
// socket is written through where it stands.
bool replacesAFile(const QString &output)
{
    const QFileInfo info(output);
    // A dangling link does not exist but still counts, because writing the output puts a file
    // where the link is.
    return info.isFile() || info.isDir() || (info.isSymLink() && !info.exists());
}

} // namespace

void checkOutputOrFail(const QCommandLineParser &parser, const QString &output, const QStringList &inputs)
{
    // Standard output replaces nothing; named by its path, it may still be
    // an input that the shell opened for it.
    if (isStandardStream(output))
        return;
    // Runs even for /dev/stdout, since the shell may have opened an input as standard output.
    refuseOverInputs(output, inputs);
    // For /dev/stdout only the existence check is skipped: writing goes through the stream and
    // replaces no file.
    if (!isStandardOutput(output) && replacesAFile(output) && !parser.isSet(forceOption()))
        throwCommandError(output, QStringLiteral("it exists; give --force to replace it"));
}

void refuseReplacingOrFail(const QCommandLineParser &parser, const QString &directory, const QStringList &outputs)
{
    // With --force nothing is checked, not even whether the outputs exist.
    if (parser.isSet(forceOption()))
        return;
    QStringList existing;
    for (const QString &output : outputs)
        if (replacesAFile(output))
            existing << output;
    if (!existing.isEmpty())
        throwCommandError(directory, QStringLiteral("%1 file%2 would be replaced, the first %3; give --force to replace %4")
                                         .arg(existing.size())
                                         .arg(existing.size() == 1 ? QString() : QStringLiteral("s"), existing.front(),
                                              existing.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

void notice(const QString &subject, const QString &text)
{
    if (g_quiet)
        return;
    // A fresh stream for each notice; it flushes when it goes out of scope, so each notice appears
    // whole and at once.
    QTextStream err(stderr);
    err << "lvimages: " << subject << ": " << text << '\n';
}

QCommandLineOption encodingOption()
{
    return QCommandLineOption(QStringLiteral("encoding"),
                              QStringLiteral("Encoding of entry names: auto, locale, or a name such as big5, gbk, "
                                             "shift_jis, euc-kr, windows-1252, utf-8 (default: auto when reading; the "
                                             "locale's for build and create; the library's own for the commands "
                                             "that change one)."),
                              QStringLiteral("NAME"));
}

lv::NameEncoding nameEncoding(const QCommandLineParser &parser, const lv::NameEncoding &fallback)
{
    // Without --encoding the caller's fallback is used: locale for build, automatic detection for
    // reading a listing.
    if (!parser.isSet(encodingOption()))
        return fallback;
    QString why;
    const std::optional<lv::NameEncoding> encoding = lv::NameEncoding::fromName(parser.value(encodingOption()), &why);
    // The reason from NameEncoding::fromName is passed on after the option's name.
    if (!encoding)
        throwCommandError(QString(), QStringLiteral("--encoding: %1").arg(why));
    return *encoding;
}

lv::LibraryListing readListingOrFail(const QCommandLineParser &parser, const QString &library)
{
    // A listing needs a named file, so "-" is refused before any open is tried.
    refuseLibraryFromStandardInput(library);
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        throwCommandError(library, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return readListingOrFail(parser, file);
}

lv::LibraryListing readListingOrFail(const QCommandLineParser &parser, QFile &library)
{
    // Reading defaults to automatic detection of the name encoding unless --encoding names one.
    const lv::NameEncoding encoding = nameEncoding(parser, lv::NameEncoding::automatic());
    QString why;
    std::optional<lv::LibraryListing> listing = lv::readLibraryListing(library, encoding, &why);
    if (!listing)
        throwCommandError(library.fileName(), why);
    return std::move(*listing);
}

int pickEntryOrFail(const QString &library, const lv::LibraryListing &listing, const QString &typed)
{
    QString why;
    const std::optional<lv::EntrySelector> selector = lv::parseEntrySelector(typed, listing.names, &why);
    // A selector that cannot be parsed fails with no subject; one that matches nothing fails
    // naming the library.
    if (!selector)
        throwCommandError(QString(), why);
    const std::vector<int> chosen = lv::selectLibraryEntries(listing, *selector);
    if (chosen.empty())
        throwCommandError(library, lv::noSuchEntry(listing, *selector));
    // Only the first match is used and the rest are reported. Example: "door" matching indices 2,
    // 5 and 7 gives the notice "also matches entries #6, #8; the first, #3, is used" and returns
    // 2. Numbers shown are 1-based.
    if (chosen.size() > 1) {
        QStringList others;
        for (size_t i = 1; i < chosen.size(); ++i)
            others << QStringLiteral("#%1").arg(chosen[i] + 1);
        notice(library, QStringLiteral("\"%1\" also matches entr%2 %3; the first, #%4, is used")
                            .arg(typed, others.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"),
                                 others.join(QStringLiteral(", ")))
                            .arg(chosen.front() + 1));
    }
    return chosen.front();
}

std::vector<int> pickEntriesOrFail(const QString &library, const lv::LibraryListing &listing, const QStringList &typed)
{
    std::vector<int> chosen;
    for (const QString &name : typed) {
        std::vector<int> picked;
        // A pattern takes every entry it matches and must match at least one; a plain name goes
        // through pickEntryOrFail and yields exactly one entry.
        if (lv::NameCodec::isPattern(name)) {
            QString why;
            const std::optional<lv::EntrySelector> selector = lv::parseEntryPattern(name, listing.names, &why);
            if (!selector)
                throwCommandError(QString(), why);
            picked = lv::selectLibraryEntries(listing, *selector);
            if (picked.empty())
                throwCommandError(library, lv::noSuchEntry(listing, *selector));
        } else {
            picked.push_back(pickEntryOrFail(library, listing, name));
        }
        // Duplicates are dropped and first-seen order is kept. Example: "a*" matching 0 and 3,
        // then "abc" matching 3, gives [0, 3].
        for (const int index : picked)
            if (std::find(chosen.begin(), chosen.end(), index) == chosen.end())
                chosen.push_back(index);
    }
    return chosen;
}

void noticeRenamedEntry(const QString &library, const lv::LibraryListing &listing, int index, const QString &name,
                        const QString &ownName)
{
    // Speaks only when the name written differs from the entry's own name; under --quiet it is
    // silent like any notice.
    if (name != ownName)
        notice(library, QStringLiteral("entry #%1 \"%2\" is written as %3: an earlier entry takes %4")
                            .arg(index + 1)
                            .arg(listing.names.display(listing.entries[size_t(index)].name, lv::localeEncoding()),
                                 name, ownName));
}

QString entryFileName(const QString &library, const lv::LibraryListing &listing, int index, const QString &ownName,
                      QSet<QString> &taken)
{
    // The name comes from lv::distinctFileName, given the entry's index and the set of names
    // passed in; any rename is reported.
    const QString name = lv::distinctFileName(ownName, index, taken);
    noticeRenamedEntry(library, listing, index, name, ownName);
    return name;
}

namespace {
// Stays null until keepProgramArguments runs, and runAgainWithSse2Drawing then does nothing.
char **programArguments = nullptr;
}

void keepProgramArguments(char *argv[])
{
    programArguments = argv;
}

void runAgainWithSse2Drawing()
{
#if defined(__x86_64__) || defined(__i386__)
    // Skipped if the variable is already set. This also stops the second run from starting a
    // third, because that run sees the variable this one set.
    if (!programArguments || std::getenv("QT_NO_CPU_FEATURE") || !__builtin_cpu_supports("avx2"))
        return;
    // On success execv starts this same program again with the same arguments, Qt's AVX2 feature
    // turned off.
    if (setenv("QT_NO_CPU_FEATURE", "avx2", 1) != 0)
        return;
    execv("/proc/self/exe", programArguments);
    // Not run again: Qt's own choice stands, and the variable is read by
    // nobody.
#endif
}

QStringList commandArguments(const QCommandLineParser &parser)
{
    // Drops the first positional argument, the command word, so a command sees only its own
    // operands.
    return parser.positionalArguments().mid(1);
}

QString outputPath(const QCommandLineParser &parser)
{
    const QString path = parser.value(QStringLiteral("output"));
    // An empty value covers both -o not given and -o given as an empty string.
    if (path.isEmpty())
        throwCommandError(QString(), QStringLiteral("no output file given (-o FILE)"));
    return path;
}

namespace {

void writeStandardOutputOrFail(const QByteArray &bytes)
{
    out().flush();
    QFile file;
    // A short write counts as failure, as does a failed open or flush.
    if (!file.open(stdout, QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throwCommandError(QStringLiteral("-"), QStringLiteral("standard output cannot be written: %1").arg(file.errorString()));
}

} // namespace

void writeFileOrFail(const QString &path, const QByteArray &bytes)
{
    // "-" and paths that name standard output are written through the stream; any other path goes
    // through lv::writeFileDurably.
    if (isStandardOutput(path)) {
        writeStandardOutputOrFail(bytes);
        return;
    }
    QString why;
    if (!lv::writeFileDurably(path, bytes, &why))
        throwCommandError(path, why);
}

bool isStandardStream(const QString &path)
{
    // Only the exact string "-" counts; "./-" is an ordinary file name.
    return path == QLatin1String("-");
}

// /dev/stdout names whatever standard output is, which a path cannot open
// when it is a socket, and which is no file to replace when it is a
// regular one.
bool isStandardOutput(const QString &path)
{
    return isStandardStream(path) || lv::sameFile(path, QStringLiteral("/dev/stdout"));
}

void writeInPlaceOrFail(const QString &path, const QByteArray &bytes)
{
    QString why;
    // Unlike writeFileOrFail, this has no standard-output case; the path is given as is to
    // lv::writeFileInPlace.
    if (!lv::writeFileInPlace(path, bytes, &why))
        throwCommandError(path, why);
}

void refuseLibraryFromStandardInput(const QString &path)
{
    if (isStandardStream(path))
        throwCommandError(path, QStringLiteral("a library cannot come from standard input: give its file"));
}

void writeBinaryOrFail(const QString &path, const QByteArray &bytes)
{
    // Binary bytes are refused on a terminal, whether standard output was named by "-" or by a
    // path such as /dev/stdout.
    if (isStandardOutput(path) && isatty(STDOUT_FILENO))
        throwCommandError(path, QStringLiteral("standard output is a terminal: redirect it to a file or a pipe"));
    writeFileOrFail(path, bytes);
}

QCommandLineOption formatOption()
{
    return QCommandLineOption(QStringLiteral("format"),
                              QStringLiteral("Picture format: png, jpg, bmp, ... (default: the output's suffix; "
                                             "png on standard output)."),
                              QStringLiteral("FORMAT"));
}

QCommandLineOption pageOption()
{
    return QCommandLineOption(QStringLiteral("page"), QStringLiteral("PDF: the paper, A4, A3, letter or WxHmm (default: A4)."),
                              QStringLiteral("PAGE"));
}

QCommandLineOption orientationOption(const QString &byDefault)
{
    return QCommandLineOption(QStringLiteral("orientation"),
                              QStringLiteral("PDF: portrait or landscape (default: %1).").arg(byDefault),
                              QStringLiteral("WAY"));
}

lv::PdfPage pdfPageOrFail(const QCommandLineParser &parser)
{
    lv::PdfPage page;
    // Each setting is kept from the lv::PdfPage defaults unless its option is given; a bad value
    // fails naming its option.
    if (parser.isSet(QStringLiteral("page"))) {
        QString why;
        const std::optional<QPageSize> size = lv::parsePageSize(parser.value(QStringLiteral("page")), &why);
        if (!size)
            throwCommandError(QString(), QStringLiteral("--page: ") + why);
        page.size = *size;
    }
    if (parser.isSet(QStringLiteral("orientation"))) {
        const QString way = parser.value(QStringLiteral("orientation"));
        if (way == QLatin1String("portrait"))
            page.orientation = lv::PageOrientation::Portrait;
        else if (way == QLatin1String("landscape"))
            page.orientation = lv::PageOrientation::Landscape;
        else
            throwCommandError(QString(), QStringLiteral("--orientation takes portrait or landscape, not \"%1\"").arg(way));
    }
    // --background is read here with the same colour rules as anywhere else.
    if (parser.isSet(QStringLiteral("background")))
        page.background = parseColourOrFail(parser.value(QStringLiteral("background")));
    return page;
}

bool isVectorFormat(const QByteArray &format)
{
    // These formats are not checked against QImageWriter, so pictureFormat accepts them as
    // suffixes.
    return format == "svg" || format == "pdf" || format == "dxf";
}

QByteArray pictureFormat(const QCommandLineParser &parser, const QString &path)
{
    // Lowercased, so "OUT.PNG" gives "png".
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (parser.isSet(QStringLiteral("format"))) {
        const QByteArray format = parser.value(QStringLiteral("format")).toLower().toLatin1();
        // A file named for one format is never written in another.
        const bool suffixIsAFormat = isVectorFormat(suffix) || QImageWriter::supportedImageFormats().contains(suffix);
        // Example: "out.png" with --format jpg is refused. "out.dat" with --format png is
        // accepted, because dat names no known format.
        if (!isStandardOutput(path) && suffixIsAFormat && suffix != format)
            throwCommandError(path, QStringLiteral("its suffix names %1, not %2 as --format asks")
                                        .arg(QString::fromLatin1(suffix), QString::fromLatin1(format)));
        return format;
    }
    // Without --format, standard output gets png, since it has no suffix to go by.
    if (isStandardOutput(path))
        return QByteArrayLiteral("png");
    return suffix;
}

void writePictureOrFail(const QString &path, const QImage &picture, const QByteArray &format)
{
    // When the format is the file's own suffix, the picture is encoded straight into the durable
    // write. Otherwise it is encoded in memory first and written by writeBinaryOrFail, which also
    // covers standard output and the terminal check.
    if (!isStandardOutput(path) && format == QFileInfo(path).suffix().toLower().toLatin1()) {
        writePictureOrFail(path, picture);
        return;
    }
    writeBinaryOrFail(path, encodedPictureOrFail(path, picture, format));
}

QByteArray encodedPictureOrFail(const QString &path, const QImage &picture, const QByteArray &format)
{
    // Only formats this Qt build can write are accepted, so svg, pdf and dxf are refused here.
    if (!QImageWriter::supportedImageFormats().contains(format))
        throwCommandError(path, QStringLiteral("\"%1\" is not a picture format lvimages writes (give --format png, jpg, "
                                               "bmp, ...)").arg(QString::fromLatin1(format)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The buffer owns its own byte array, and buffer.data() returns what the writer put there.
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        throwCommandError(path, QStringLiteral("it cannot be written: %1").arg(writer.errorString()));
    return buffer.data();
}

QSize parseSizeOrFail(const QString &option, const QString &text, int maxSide)
{
    const std::optional<QSize> size = lv::parsePictureSize(text, nullptr);
    // Example: "640x480" with maxSide 4096 passes; "0x10" or "5000x10" is refused. The parser's
    // own reason is not asked for.
    if (!size || size->width() < 1 || size->height() < 1 || size->width() > maxSide || size->height() > maxSide)
        throwCommandError(QString(), QStringLiteral("%1 takes WIDTHxHEIGHT, each 1 to %2, not \"%3\"").arg(option).arg(maxSide).arg(text));
    return *size;
}

QColor parseColourOrFail(const QString &text)
{
    // QColor accepts names such as "red" and hex forms such as "#ff8000"; anything else is invalid
    // and refused.
    const QColor colour(text);
    if (!colour.isValid())
        throwCommandError(QString(), QStringLiteral("\"%1\" is not a colour").arg(text));
    return colour;
}

QByteArray readFileOrFail(const QString &path)
{
    QFile file;
    bool opened = false;
    // "-" reads standard input to its end; any other path is read whole into memory.
    if (isStandardStream(path)) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        throwCommandError(path, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    return file.readAll();
}

lv::LibraryKind libraryKindOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened counts as Neither, so callers get their own message instead of
    // an open error.
    return file.open(QIODevice::ReadOnly) ? lv::libraryKind(file) : lv::LibraryKind::Neither;
}

namespace {

bool isSlideFile(const QString &path)
{
    // The slide is read into a holder that is then thrown away; only whether the read succeeds
    // matters.
    C_SLD probe;
    return lv::readSlideFile(path, &probe.slide, nullptr);
}

QString notASlide(const lv::LibraryEntry &entry, Bitmaps bitmaps)
{
    const QString name = lv::libraryEntryName(entry);
    // There are three cases: a bitmap points to render, a metafile met while decoding bitmaps
    // points to extract, and any other metafile is just refused.
    if (entry.type == lv::ImageType::Bitmap)
        return QStringLiteral("its entry \"%1\" is a bitmap, not a slide (lvimages render draws it)").arg(name);
    if (bitmaps == Bitmaps::Decoded)
        return QStringLiteral("its entry \"%1\" is a metafile, which lvimages cannot draw (lvimages extract "
                              "writes out its bytes)").arg(name);
    return QStringLiteral("its entry \"%1\" is a metafile, not a slide").arg(name);
}

} // namespace

void loadSlide(const QCommandLineParser &parser, LoadedSlide &slide, Bitmaps bitmaps)
{
    const QStringList args = commandArguments(parser);
    QString why;
    // A lone "-" is read whole into memory so it can be checked for a library before being read as
    // a slide; a library gets its own message there.
    if (args.size() == 1 && isStandardStream(args.at(0))) {
        slide.source = QStringLiteral("-");
        QByteArray bytes = readFileOrFail(slide.source);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (lv::libraryKind(buffer) != lv::LibraryKind::Neither)
            throwCommandError(slide.source, QStringLiteral("it is a library, and a library cannot come from standard input: "
                                                           "give its file and the name of a slide in it"));
        if (!lv::readSlide(buffer, bytes.size(), &slide.holder.slide, &why))
            throwCommandError(slide.source, why);
        return;
    }
    if (args.size() == 1) {
        slide.source = args.at(0);
        // A single path is first read as a slide. Only if that fails is it checked for a library,
        // so a real slide is never refused.
        if (lv::readSlideFile(slide.source, &slide.holder.slide, &why))
            return;
        if (libraryKindOf(slide.source) != lv::LibraryKind::Neither)
            throwCommandError(slide.source, QStringLiteral("it is a library: name one of its slides after it "
                                                           "(lvimages list shows them)"));
        throwCommandError(slide.source, why);
    }
    // Anything other than one or two operands is refused.
    if (args.size() != 2)
        throwCommandError(QString(), QStringLiteral("expected a slide file, or a library and the name of a slide in it"));
    const QString &library = args.at(0);
    refuseLibraryFromStandardInput(library);
    // The label reads "library(name)" and is used when reporting this slide.
    slide.source = QStringLiteral("%1(%2)").arg(library, args.at(1));
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        throwCommandError(library, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    // Only a file that is not a library but does read as a slide gets this message; other
    // non-libraries fail in readListingOrFail with its reason.
    if (lv::libraryKind(file) == lv::LibraryKind::Neither && isSlideFile(library))
        throwCommandError(library, QStringLiteral("it is a slide file, not a library: give it without a name"));
    const lv::LibraryListing listing = readListingOrFail(parser, file);
    loadLibraryEntry(file, library, listing.entries[size_t(pickEntryOrFail(library, listing, args.at(1)))], slide,
                     bitmaps);
}

void loadLibraryEntry(QFile &file, const QString &library, const lv::LibraryEntry &entry, LoadedSlide &slide,
                      Bitmaps bitmaps)
{
    QString why;
    // Bitmaps are decoded only when the caller asks with Bitmaps::Decoded; they then fill
    // slide.bitmap and the slide holder is left alone.
    if (entry.type == lv::ImageType::Bitmap && bitmaps == Bitmaps::Decoded) {
        std::optional<QImage> bitmap = lv::readLibraryBitmap(file, entry, &why);
        if (!bitmap)
            throwCommandError(library, why);
        slide.bitmap = std::move(*bitmap);
        return;
    }
    // Any other type is read as a slide, and the reader's reason is given if it fails.
    if (entry.type == lv::ImageType::Bitmap || entry.type == lv::ImageType::Metafile)
        throwCommandError(library, notASlide(entry, bitmaps));
    if (!lv::readLibrarySlide(file, entry, &slide.holder.slide, &why))
        throwCommandError(library, why);
}

void writePictureOrFail(const QString &path, const QImage &picture)
{
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    // Passed to lv::writeFileDurably as the thing that writes the bytes to its device. On failure
    // it fills the reason and returns false.
    const auto encode = [&](QIODevice &device, QString *why) {
        QImageWriter writer(&device, format);
        if (writer.write(picture))
            return true;
        *why = writer.errorString();
        return false;
    };
    QString why;
    if (!lv::writeFileDurably(path, encode, &why))
        throwCommandError(path, why);
}

bool isDirectoryPath(const QString &path)
{
    // A trailing slash counts even when the directory does not exist yet. Example: "out/" is a
    // directory path, while "out" is one only if it exists as a directory.
    return path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir();
}

QCommandLineOption jobsOption(const QString &what)
{
    // Both names belong to one option, so isSet("jobs") is true for -j as well.
    return QCommandLineOption({QStringLiteral("j"), QStringLiteral("jobs")},
                              QStringLiteral("%1 (default: one per core).").arg(what), QStringLiteral("N"));
}

int jobCount(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("jobs")))
        return qMax(QThread::idealThreadCount(), 1);
    bool ok = false;
    const int jobs = parser.value(QStringLiteral("jobs")).toInt(&ok);
    // Zero, negatives and text that is not a number are refused.
    if (!ok || jobs < 1)
        throwCommandError(QString(), QStringLiteral("-j takes a number of at least 1, not \"%1\"").arg(parser.value(QStringLiteral("jobs"))));
    return jobs;
}

namespace {

constexpr int kBatchBarWidth = 30;
constexpr int kBatchBarSteps = 200;

} // namespace

// A total of at least 1 keeps step and drawBar from dividing by zero when there are no files.
BatchReport::BatchReport(int total) : m_total(qMax(total, 1)), m_onTerminal(isatty(fileno(stderr))) {}

void BatchReport::done(const QString &line)
{
    // The mutex serialises calls from the jobs, so the count and the bar stay consistent.
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_done;
    if (!line.isEmpty()) {
        // The bar is wiped before a line is printed so that the line starts at column one.
        // Resetting m_stepShown makes the next check draw the bar again below it.
        eraseBar();
        QTextStream(stderr) << "lvimages: " << line << '\n';
        m_stepShown = -1;
    }
    // Off a terminal, lines are still printed, but no bar is drawn.
    if (m_onTerminal && step() != m_stepShown)
        drawBar();
}

void BatchReport::finish()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Leaves the cursor at the start of an empty line and prints no line feed.
    eraseBar();
}

// A terminal redraws the bar at most kBatchBarSteps times however many
// files there are.
int BatchReport::step() const
{
    // qint64 keeps the product from overflowing. Example: with 1000 files, 4 done gives step 0 and
    // 5 done gives 1, so the bar redraws every fifth file.
    return int(qint64(kBatchBarSteps) * m_done / m_total);
}

void BatchReport::drawBar()
{
    m_stepShown = step();
    // Example: 3 of 8 done fills 30 * 3 / 8 = 11 marks and leaves 19 dots.
    const int filled = kBatchBarWidth * m_done / m_total;
    // The carriage return goes back to the start of the line, and the escape clears what is left
    // of an older, longer line.
    QTextStream(stderr) << QStringLiteral("\r[%1%2] %3/%4\x1b[K")
                               .arg(QString(filled, QLatin1Char('#')), QString(kBatchBarWidth - filled, QLatin1Char('.')))
                               .arg(m_done)
                               .arg(m_total);
}

void BatchReport::eraseBar()
{
    // Only a terminal gets the escape, so redirected output holds no control codes.
    if (m_onTerminal)
        QTextStream(stderr) << "\r\x1b[K";
}

} // namespace tool
