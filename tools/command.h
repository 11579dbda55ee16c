// The pieces every lvimages command is made of: its entry in the command
// table, the one-line failure it reports, and the shared ways of reading
// slides and writing files.
#ifndef LVIMAGES_TOOL_COMMAND_H
#define LVIMAGES_TOOL_COMMAND_H

#include "LvImagesCore.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QTextStream>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tool {

struct Command {
    QString usage;   // e.g. "render SLIDE -o OUT.png"
    QString summary; // one line for --help
    std::function<int(const QCommandLineParser &)> run;
    QList<QCommandLineOption> options; // options only this command takes
    QStringList examples;              // whole command lines, for its --help
};

// Commands register themselves at start-up, one static Registration each.
std::map<QString, Command> &commandTable();
struct Registration {
    Registration(const QString &name, Command command);
};

// A failure: one line on standard error, "lvimages: SUBJECT: REASON", and a
// non-zero exit status.
class CommandError
{
public:
    CommandError(QString subject, QString reason);
    QString subject;
    QString reason;
};
[[noreturn]] void throwCommandError(const QString &subject, const QString &reason);

QTextStream &out();
// A notice on standard error, "lvimages: SUBJECT: TEXT"; the command goes on.
// Nothing is shown under --quiet.
void notice(const QString &subject, const QString &text);
// --quiet: no progress and no notices, for every command.
QCommandLineOption quietOption();
void setQuiet(bool quiet);
bool isQuiet();
// --wait SECONDS: how long a change waits for another change of the same
// library, for every command.
QCommandLineOption waitOption();
// Takes the wait from --wait, when given, for changeOptions(); fails on a
// value that is not a number of seconds.
void applyWaitOrFail(const QCommandLineParser &parser);
// What a change of a library (or a build) is made with: the names' encoding
// given, and the wait --wait gave (a minute without it).
lv::ChangeOptions changeOptions(const lv::NameCodec &names);

// Whether path names a directory: it ends in "/" or is one.
bool isDirectoryPath(const QString &path);

// -j N: how many files a command works on at once; jobCount gives the
// number asked for, or one per core.
QCommandLineOption jobsOption(const QString &what);
int jobCount(const QCommandLineParser &parser);

// What the workers of a command on many files report, one file at a time:
// failures and notices as lines on standard error, and on a terminal a bar
// that they are printed above. Safe to call from several threads.
class BatchReport
{
public:
    explicit BatchReport(int total);
    // One file done; line, when not empty, is printed after "lvimages: ".
    void done(const QString &line);
    // The bar goes.
    void finish();

private:
    int step() const;
    void drawBar();
    void eraseBar();

    std::mutex m_mutex;
    const int m_total;
    const bool m_onTerminal;
    int m_done = 0;
    int m_stepShown = -1; // none yet
};

// --force: replace files that exist (never an input of the command).
QCommandLineOption forceOption();
// Fails when output is one of inputs, however either is spelt (a link
// included): no command writes over its own input, --force or not.
void refuseOverInputs(const QString &output, const QStringList &inputs);
// Fails when output is one of inputs, or is a file that exists (a regular
// file, a directory or a dangling link, not a pipe, a device or a socket,
// which are written in place) and --force is not given. Standard output is
// neither.
void checkOutputOrFail(const QCommandLineParser &parser, const QString &output, const QStringList &inputs);
// For commands that write many files into directory: fails, in one line, when
// any of outputs is a file that exists, as checkOutputOrFail tells it, and
// --force is not given.
void refuseReplacingOrFail(const QCommandLineParser &parser, const QString &directory, const QStringList &outputs);

// --encoding NAME: the encoding of a library's entry names.
QCommandLineOption encodingOption();
// The encoding --encoding asks for, or fallback when it is not given.
lv::NameEncoding nameEncoding(const QCommandLineParser &parser, const lv::NameEncoding &fallback);
// The library's listing, its names read in the encoding --encoding asks for
// (auto by default).
lv::LibraryListing readListingOrFail(const QCommandLineParser &parser, const QString &library);
// The same for a library already open.
lv::LibraryListing readListingOrFail(const QCommandLineParser &parser, QFile &library);
// The index of the entry a typed selector (NAME, =NAME or #N) picks; when a
// name picks several, the first, after a notice naming the others.
int pickEntryOrFail(const QString &library, const lv::LibraryListing &listing, const QString &typed);

// The indexes of the entries typed selectors pick, each once, in the order
// typed: a name picks its first entry (as pickEntryOrFail), a pattern with *
// or ? every entry it matches (lv::parseEntryPattern).
std::vector<int> pickEntriesOrFail(const QString &library, const lv::LibraryListing &listing, const QStringList &typed);

// A notice that entry index of library is written as name, not ownName, which
// an earlier entry took; nothing when the two are the same.
void noticeRenamedEntry(const QString &library, const lv::LibraryListing &listing, int index, const QString &name,
                        const QString &ownName);
// The file name for entry index of library: ownName made distinct, with a
// notice when it had to be changed.
QString entryFileName(const QString &library, const lv::LibraryListing &listing, int index, const QString &ownName,
                      QSet<QString> &taken);

// The arguments the program was started with, kept for runAgainWithSse2Drawing.
void keepProgramArguments(char *argv[]);
// Qt 5 chooses its drawing routines once, while its library loads, from the
// CPU and the variable QT_NO_CPU_FEATURE, so that setting the variable in the
// program is too late. Where Qt would draw with AVX2 and the user has not set
// the variable (even empty), the program is run again, with the same
// arguments, with Qt's AVX2 routines turned off; otherwise this returns.
void runAgainWithSse2Drawing();

// Arguments after the command name.
QStringList commandArguments(const QCommandLineParser &parser);
// The -o value; failing when there is none.
QString outputPath(const QCommandLineParser &parser);
// Written whole and durably through the core, or not at all.
void writeFileOrFail(const QString &path, const QByteArray &bytes);
// "-" reads standard input.
QByteArray readFileOrFail(const QString &path);

// A slide read whole, or a bitmap entry decoded; the holder releases its block.
struct LoadedSlide {
    C_SLD holder;
    QImage bitmap;  // the decoded bitmap, when the arguments name one
    QString source; // how the slide is named in messages
};
enum class Bitmaps {
    Refused, // a bitmap entry fails: the command works on slides alone
    Decoded, // a bitmap entry is decoded into LoadedSlide::bitmap
};
// Reads entry of the library open in file (named library in messages) as
// loadSlide does.
void loadLibraryEntry(QFile &file, const QString &library, const lv::LibraryEntry &entry, LoadedSlide &slide,
                      Bitmaps bitmaps);
// Reads the slide that the arguments name: a slide file (FILE), or a slide
// library or image library and the name of an entry in it (LIBRARY NAME). The
// kinds are told apart by their content, never by their extension. Metafile
// entries fail: nothing here draws them.
void loadSlide(const QCommandLineParser &parser, LoadedSlide &slide, Bitmaps bitmaps = Bitmaps::Refused);

// Written whole and durably through the core, in the format the suffix names.
void writePictureOrFail(const QString &path, const QImage &picture);

// The kind of library the file at path holds, told from its content;
// Neither for a file that cannot be opened.
lv::LibraryKind libraryKindOf(const QString &path);

// "-" as a file stands for standard input or standard output.
bool isStandardStream(const QString &path);
// An output that is standard output: "-", or a path naming the file standard
// output is (/dev/stdout), which is written as "-" is.
bool isStandardOutput(const QString &path);
// Written into the file at path in place, for a program that made it and
// holds it open; a failure may leave it truncated.
void writeInPlaceOrFail(const QString &path, const QByteArray &bytes);
// A library is read where it lies, never from standard input: fails with one
// line when path is "-".
void refuseLibraryFromStandardInput(const QString &path);
// As writeFileOrFail, standard output ("-" or /dev/stdout) not being a
// terminal: the bytes are not text.
void writeBinaryOrFail(const QString &path, const QByteArray &bytes);
// --format FORMAT: a picture's format where the output's name has no suffix
// (a function: commands register it while static objects are being made).
QCommandLineOption formatOption();
// --page and --orientation, for a PDF; byDefault says how the page is
// turned without the option.
QCommandLineOption pageOption();
QCommandLineOption orientationOption(const QString &byDefault);
// The page --page, --orientation and --background give (A4, turned as the
// picture's shape says, on white, for those not given).
lv::PdfPage pdfPageOrFail(const QCommandLineParser &parser);
// Whether format is one the slide is written in as shapes: svg, pdf, dxf.
bool isVectorFormat(const QByteArray &format);
// The format a picture is written in: --format, else the output's suffix,
// else (standard output) PNG; lower case.
QByteArray pictureFormat(const QCommandLineParser &parser, const QString &path);
// The picture written in that format; "-" writes it to standard output.
void writePictureOrFail(const QString &path, const QImage &picture, const QByteArray &format);
// The picture's bytes in format, for path (named in a failure).
QByteArray encodedPictureOrFail(const QString &path, const QImage &picture, const QByteArray &format);
// WxH and a colour as options take them; a failure names the option.
QSize parseSizeOrFail(const QString &option, const QString &text, int maxSide);
QColor parseColourOrFail(const QString &text);

} // namespace tool

#endif
