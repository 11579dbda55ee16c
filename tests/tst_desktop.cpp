// The desktop files as a desktop reads them: cmake --install puts them in
// share/mime/packages, share/applications and share/thumbnailers, where
// desktops look; the MIME package, made into a database by
// update-mime-database, names the three kinds of file by content and by
// extension for Qt's MIME database; the application entry passes
// desktop-file-validate; and the thumbnailer entry, run as a file manager
// runs it, writes the thumbnail the core makes, and run by a real thumbnail
// service (tumbler, which Xfce's file manager asks) gives a thumbnail of each
// kind of file in the service's cache.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using lvtest::operator<<;

const QString kSource = QStringLiteral(LVIMAGES_SOURCE_DIR "/desktop/");

// Builds kDoor, a 1000 by 500 slide holding a single vector across its whole area. kDoorBig is the
// same slide built with the builder's third argument set, which the MIME rows below call
// big-endian. Every file in these tests is built from this one slide, so each thumbnail below is
// expected at one size, 128 by 65.
const QByteArray kDoor = SlideBuilder(1000, 500).colour(1).vector(0, 0, 1000, 500).end().build();
const QByteArray kDoorBig = SlideBuilder(1000, 500, true).colour(1).vector(0, 0, 1000, 500).end().build();
// kHouse is a slide library holding kDoor under the name DOOR, and kIcons is an image library
// holding it the same way; the thumbnail tests draw both through that one slide.
const QByteArray kHouse = SlideLibraryBuilder().slide("DOOR", kDoor).build();
const QByteArray kIcons = ImageLibraryBuilder().entry("DOOR", 2, kDoor).build();

// A status of -1 means the program never started, ran past the time limit or did not exit
// normally; otherwise it is the exit code.
struct ProgramRun {
    int status = -1;
    QString output; // standard output and standard error together
};

// Runs a program to its end and waits at most two minutes for it. On a failed start or a timeout
// it returns status -1 with empty output, so callers need only compare the status with 0.
ProgramRun runProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merges the two channels so that a failing assertion can print everything the program said,
    // in the order it said it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return run;
    // A crash yields -1 rather than the meaningless exit code that comes with it, so a crash never
    // passes as status 0.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

// A program the set-up installs (scripts/run.sh); its absence fails the test
// that needs it, with the package to install.
QString requiredProgram(const char *name, const char *package)
{
    // EXPECT rather than ASSERT records the failure while returning normally; an empty result then
    // lets the caller stop with its own ASSERT.
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    EXPECT_FALSE(found.isEmpty()) << name << " is not installed: install the Debian package " << package
                                  << " (scripts/run.sh does)";
    return found;
}

// The keys of one group of a desktop entry file.
std::map<QString, QString> entryGroup(const QString &path, const QString &group)
{
    // Reads the file line by line, trimming each line. A group header switches reading on only for
    // the named group, and in that group each line holding '=' becomes a key. A duplicate key
    // keeps its last value, and a missing file yields an empty map.
    std::map<QString, QString> keys;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    bool inGroup = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Every header resets the flag, so keys in groups that follow the wanted one are not
        // taken.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys[line.section(QLatin1Char('='), 0, 0).trimmed()] = line.section(QLatin1Char('='), 1).trimmed();
    }
    return keys;
}

// The types the MIME package declares, in its order.
QStringList packageTypes()
{
    // Reads the MIME package from the source tree, not the installed copy, and collects the type
    // attribute of each mime-type element in document order.
    QFile file(kSource + QStringLiteral("lvimages.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList types;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("mime-type"))
            types << xml.attributes().value(QStringLiteral("type")).toString();
    }
    // Checked after the loop, so a malformed document fails the test while still returning
    // whatever types were read before the error.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return types;
}

QStringList mimeTypeList(const QString &value)
{
    // SkipEmptyParts drops the empty piece after a trailing ';', so "a;b;" gives [a, b] and the
    // list compares equal to packageTypes().
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// ----- installing ---------------------------------------------------------------------------

// The desktop component installed once into a prefix of its own, and the MIME
// database made from it as update-mime-database makes the system's.
class InstalledDesktop : public testing::Test
{
protected:
    // GoogleTest calls this once for each test suite whose fixture derives from this class. The
    // statics are shared, so each such suite gets its own fresh installation, and
    // TearDownTestSuite removes it in between.
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        // An ASSERT here leaves only this function; s_install and s_update then keep status -1,
        // and each test fails on its own status check.
        ASSERT_TRUE(s_prefix->isValid());
        s_install = runProgram(QStringLiteral(CMAKE_COMMAND_PATH),
                               {QStringLiteral("--install"), QStringLiteral(LVIMAGES_BUILD_DIR), QStringLiteral("--prefix"),
                                s_prefix->path(), QStringLiteral("--component"), QStringLiteral("desktop")});
        // When update-mime-database is missing, s_update keeps status -1, and only the tests that
        // need the database fail.
        const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (!updater.isEmpty())
            s_update = runProgram(updater, {s_prefix->filePath(QStringLiteral("share/mime"))});
    }

    // Removing the temporary directory removes the whole installation with it.
    static void TearDownTestSuite() { s_prefix.reset(); }

    static QString installed(const QString &path) { return s_prefix->filePath(path); }

    static std::unique_ptr<QTemporaryDir> s_prefix;
    static ProgramRun s_install;
    static ProgramRun s_update;
};

std::unique_ptr<QTemporaryDir> InstalledDesktop::s_prefix;
ProgramRun InstalledDesktop::s_install;
ProgramRun InstalledDesktop::s_update;

TEST_F(InstalledDesktop, PutsEachFileWhereTheDesktopLooks)
{
    // Compares each installed file byte for byte with its source, so the install must copy the
    // files unchanged and must not rename them.
    ASSERT_EQ(s_install.status, 0) << s_install.output.toStdString();
    const std::pair<const char *, const char *> files[] = {
        {"lvimages.xml", "share/mime/packages/lvimages.xml"},
        {"lvview.desktop", "share/applications/lvview.desktop"},
        {"lvimages.thumbnailer", "share/thumbnailers/lvimages.thumbnailer"},
    };
    for (const auto &file : files) {
        const QString source = kSource + QString::fromLatin1(file.first);
        const QString target = installed(QString::fromLatin1(file.second));
        ASSERT_TRUE(QFile::exists(target)) << target.toStdString();
        EXPECT_EQ(readTestFile(target), readTestFile(source)) << target.toStdString();
    }
}

// byContent and byName are the two types the probe must print, its first and second fields; a file
// name without an extension leaves the name check with nothing to go on.
struct MimeRow {
    const char *name;
    const char *fileName;
    QByteArray bytes;
    const char *byContent;
    const char *byName;
};

class MimeIdentification : public InstalledDesktop, public testing::WithParamInterface<MimeRow>
{
};

TEST_P(MimeIdentification, NamesTheKindByContentAndByName)
{
    const MimeRow &row = GetParam();
    // Records a failure when the program is missing; the ASSERT on s_update that follows is what
    // stops the test.
    requiredProgram("update-mime-database", "shared-mime-info");
    ASSERT_EQ(s_update.status, 0) << s_update.output.toStdString();
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString file = files.filePath(QString::fromUtf8(row.fileName));
    writeTestFile(file, row.bytes);
    // The installed package beside the system's database, which it must
    // stand out from; nothing of the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under the XDG base directory rules, XDG_DATA_HOME is searched before XDG_DATA_DIRS, so the
    // installed share/mime database is consulted alongside the system's.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), installed(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    const ProgramRun probe = runProgram(QStringLiteral(MIMEPROBE), {file}, environment);
    ASSERT_EQ(probe.status, 0) << probe.output.toStdString();
    // The whole output must match exactly, one line of two fields separated by a tab, so any extra
    // output, a warning for instance, fails the row.
    EXPECT_EQ(probe.output, QStringLiteral("%1\t%2\n").arg(QString::fromUtf8(row.byContent), QString::fromUtf8(row.byName)));
}

// An image library that differs only in its version number; the rows expect content detection to
// reject it.
const QByteArray kOtherVersion = ImageLibraryBuilder().version(2).entry("DOOR", 2, kDoor).build();
const QByteArray kWrongTestNumber = SlideBuilder().testNumberBytes(0x12, 0x12).end().build();
// Bytes that match none of the three kinds, so that only the extension can name the type.
const QByteArray kBinary = QByteArray::fromHex("00010203fffefdfc0001020304050607");

// Rows whose file names have no extension test detection by content alone. Rows with plain data
// test detection by extension alone. The DOOR.SLD row checks that the extension matches regardless
// of case.
const MimeRow kMimeRows[] = {
    {"slide_little_endian_by_content", "door", kDoor, "image/x-lvimages-slide", "application/octet-stream"},
    {"slide_big_endian_by_content", "door", kDoorBig, "image/x-lvimages-slide", "application/octet-stream"},
    {"slide_library_by_content", "house", kHouse, "application/x-lvimages-slide-library", "application/octet-stream"},
    {"image_library_by_content", "icons", kIcons, "application/x-lvimages-image-library", "application/octet-stream"},
    {"slide_with_a_wrong_test_number", "door", kWrongTestNumber, "application/octet-stream",
     "application/octet-stream"},
    {"image_library_of_another_version", "icons", kOtherVersion, "application/octet-stream",
     "application/octet-stream"},
    {"slide_by_both", "door.sld", kDoor, "image/x-lvimages-slide", "image/x-lvimages-slide"},
    {"slide_by_upper_case_extension", "DOOR.SLD", kDoorBig, "image/x-lvimages-slide", "image/x-lvimages-slide"},
    {"slide_library_by_both", "house.slb", kHouse, "application/x-lvimages-slide-library",
     "application/x-lvimages-slide-library"},
    {"image_library_by_both", "icons.ilb", kIcons, "application/x-lvimages-image-library",
     "application/x-lvimages-image-library"},
    {"slide_library_by_extension_alone", "house.slb", kBinary, "application/octet-stream",
     "application/x-lvimages-slide-library"},
    {"image_library_by_extension_alone", "icons.ilb", kBinary, "application/octet-stream",
     "application/x-lvimages-image-library"},
};
INSTANTIATE_TEST_SUITE_P(Files, MimeIdentification, testing::ValuesIn(kMimeRows), lvtest::RowName());

// ----- the entries --------------------------------------------------------------------------

TEST(DesktopEntry, PassesTheValidator)
{
    // A missing validator fails here instead of starting a process with an empty program name.
    const QString validator = requiredProgram("desktop-file-validate", "desktop-file-utils");
    ASSERT_FALSE(validator.isEmpty());
    const ProgramRun run = runProgram(validator, {kSource + QStringLiteral("lvview.desktop")});
    EXPECT_EQ(run.status, 0);
    // Empty output is required as well as exit status 0, so even messages that still exit with 0
    // fail the test.
    EXPECT_EQ(run.output, QString());
}

TEST(DesktopEntry, OpensTheThreeKindsWithTheViewer)
{
    // operator[] on a missing key yields an empty string, so a missing key shows up as a value
    // mismatch rather than a crash.
    std::map<QString, QString> entry = entryGroup(kSource + QStringLiteral("lvview.desktop"), QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry[QStringLiteral("Type")], QStringLiteral("Application"));
    EXPECT_EQ(entry[QStringLiteral("Exec")], QStringLiteral("lvview %f"));
    // The entry must list the package's types in the same order, not merely the same set.
    EXPECT_EQ(mimeTypeList(entry[QStringLiteral("MimeType")]), packageTypes());
    EXPECT_EQ(packageTypes().size(), 3);
}

// The file manager's side of the thumbnailer entry: %s the size, %i the
// input's path, %o the PNG to write; lvimages is the tool just built.
TEST(ThumbnailerEntry, WritesTheCoresThumbnailAsAFileManagerRunsIt)
{
    std::map<QString, QString> entry =
        entryGroup(kSource + QStringLiteral("lvimages.thumbnailer"), QStringLiteral("Thumbnailer Entry"));
    EXPECT_EQ(mimeTypeList(entry[QStringLiteral("MimeType")]), packageTypes());
    EXPECT_EQ(entry[QStringLiteral("TryExec")], QStringLiteral("lvimages"));
    // Splits Exec on spaces only, so the command's arguments cannot contain spaces; the first word
    // must be the program's name, and the rest become arguments.
    QStringList command = entry[QStringLiteral("Exec")].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_FALSE(command.isEmpty());
    ASSERT_EQ(command.takeFirst(), QStringLiteral("lvimages"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.filePath(QStringLiteral("house.slb"));
    const QString output = dir.filePath(QStringLiteral("thumbnail.png"));
    writeTestFile(input, kHouse);
    // A file manager hands over a temporary file it made for the picture.
    writeTestFile(output, QByteArray());
    // Only arguments that are exactly %s, %i or %o are replaced; a placeholder inside a longer
    // word is passed through unchanged.
    for (QString &argument : command) {
        if (argument == QLatin1String("%s"))
            argument = QStringLiteral("128");
        else if (argument == QLatin1String("%i"))
            argument = input;
        else if (argument == QLatin1String("%o"))
            argument = output;
    }
    // Runs the tool just built by its path, in place of the bare name from Exec.
    const ProgramRun run = runProgram(QStringLiteral(LVIMAGES_TOOL), command);
    ASSERT_EQ(run.status, 0) << run.output.toStdString();
    QString why;
    // The thumbnail the core renders for the same file at the same size; the PNG the tool wrote
    // must match it pixel for pixel.
    const std::optional<QImage> expected = lv::renderThumbnail(input, 128, &why);
    ASSERT_TRUE(expected) << why.toStdString();
    QImage written;
    ASSERT_TRUE(written.load(output, "PNG"));
    EXPECT_EQ(written.size(), QSize(128, 65));
    // Both images are converted to one format, so a difference in pixel format alone does not fail
    // the comparison.
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
}

// ----- a thumbnail service ------------------------------------------------------------------

const QString kService = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString kServicePath = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");

// What the service signals about the requests it was given.
class ServiceSignals : public QObject
{
    Q_OBJECT
public:
    // URIs from every Ready signal, collected across all requests, since the slot ignores the
    // handle.
    QStringList ready;
    QStringList errors;
    // The handles of finished requests, which the test polls for the handle its Queue call
    // returned.
    QList<uint> finished;

public Q_SLOTS:
    void onReady(uint, const QStringList &uris) { ready += uris; }
    void onError(uint, const QStringList &uris, int code, const QString &message)
    {
        errors << QStringLiteral("%1 (%2): %3").arg(uris.join(QLatin1Char(' '))).arg(code).arg(message);
    }
    void onFinished(uint handle) { finished << handle; }
};

// The service's program, where Debian's tumbler puts it.
QString tumblerProgram()
{
    // Looks for tumbler-1/tumblerd under each directory in /usr/lib, such as a multiarch one, and
    // returns the first executable found, or an empty string. The test only checks that the result
    // is not empty: the bus starts the service itself.
    const QStringList found = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : found) {
        const QString program = QStringLiteral("/usr/lib/%1/tumbler-1/tumblerd").arg(folder);
        if (QFileInfo(program).isExecutable())
            return program;
    }
    return QString();
}

// Where a missing service is a fault of the set-up, which installs it, the
// test fails; elsewhere it is skipped, saying why.
#define SKIP_OR_FAIL_WITHOUT(condition, why)                                                                          \
    if (!(condition)) {                                                                                                \
        if (qgetenv("CI") == "true")                                                                                   \
            FAIL() << why << " (the set-up, scripts/run.sh, installs it)";                                            \
        GTEST_SKIP() << why << ": install Debian's tumbler and dbus to run this test";                                \
    }

// A session bus of its own, with a home of its own: the bus starts the
// service when it is first asked, as a desktop session's bus does, and the
// service finds the thumbnailer entry in the installed prefix on
// XDG_DATA_DIRS and runs the lvimages just built from PATH.
class ThumbnailService : public InstalledDesktop
{
protected:
    // Drops the named connection before stopping the bus, then waits up to ten seconds for the bus
    // to exit.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("thumbnail-service"));
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(10000);
        }
    }

    // Starts the bus; answers its address, or an empty one.
    QString startBus(const QString &program)
    {
        // Links the built tool into bin as lvimages so that the service finds it on PATH; if any
        // step fails, no bus is started and the address is empty.
        if (!m_home.isValid() || !QDir().mkpath(m_home.filePath(QStringLiteral("bin")))
            || !QFile::link(QStringLiteral(LVIMAGES_TOOL), m_home.filePath(QStringLiteral("bin/lvimages"))))
            return QString();
        // A default QProcessEnvironment is empty, so the bus and the services it starts see only
        // the variables set here.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        // The installed prefix comes first, so the service finds the thumbnailer entry and the
        // MIME database there; /usr/share supplies the system's files.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("share")) + QStringLiteral(":/usr/share"));
        environment.insert(QStringLiteral("PATH"), m_home.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
        m_bus.setProcessEnvironment(environment);
        // --nofork keeps dbus-daemon as the child process that TearDown terminates;
        // --print-address=1 writes the address to standard output, which is read below.
        m_bus.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return QString();
        // The first line printed is the bus address, which connectToBus takes.
        return QString::fromUtf8(m_bus.readLine()).trimmed();
    }

    // The freedesktop thumbnail cache path: the hex MD5 of the URI, as a PNG in thumbnails/normal
    // under the home's .cache directory. The URI must be the same string passed to Queue.
    QString cached(const QString &uri) const
    {
        const QByteArray md5 = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
        return m_home.filePath(QStringLiteral(".cache/thumbnails/normal/%1.png").arg(QString::fromLatin1(md5)));
    }

    QTemporaryDir m_home;
    QProcess m_bus;
};

TEST_F(ThumbnailService, ShowsEveryKindAsAFileManagerAsksForIt)
{
    // The service needs both the installed entry and the MIME database, so a failed set-up stops
    // the test here.
    ASSERT_EQ(s_install.status, 0) << s_install.output.toStdString();
    ASSERT_EQ(s_update.status, 0) << s_update.output.toStdString();
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // The macro either fails or skips, and in both cases it returns from the test.
    SKIP_OR_FAIL_WITHOUT(!daemon.isEmpty(), "dbus-daemon is not installed");
    SKIP_OR_FAIL_WITHOUT(!tumblerProgram().isEmpty(), "the thumbnail service tumbler is not installed");
    const QString address = startBus(daemon);
    ASSERT_FALSE(address.isEmpty()) << "the session bus did not start";
    // The connection name matches the one TearDown disconnects.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("thumbnail-service"));
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ServiceSignals heard;
    const QString interface = kService;
    // An empty service name accepts signals from any sender on the path; each slot's parameter
    // types must match the signal's arguments, or connect returns false.
    ASSERT_TRUE(bus.connect(QString(), kServicePath, interface, QStringLiteral("Ready"), &heard,
                            SLOT(onReady(uint, QStringList))));
    ASSERT_TRUE(bus.connect(QString(), kServicePath, interface, QStringLiteral("Error"), &heard,
                            SLOT(onError(uint, QStringList, int, QString))));
    ASSERT_TRUE(bus.connect(QString(), kServicePath, interface, QStringLiteral("Finished"), &heard,
                            SLOT(onFinished(uint))));

    const struct {
        const char *file;
        QByteArray bytes;
        const char *type;
        QSize size;
    } files[] = {
        {"door.sld", kDoorBig, "image/x-lvimages-slide", QSize(128, 65)},
        {"house.slb", kHouse, "application/x-lvimages-slide-library", QSize(128, 65)},
        {"icons.ilb", kIcons, "application/x-lvimages-image-library", QSize(128, 65)},
    };
    QStringList uris, types;
    for (const auto &file : files) {
        const QString path = m_home.filePath(QString::fromLatin1(file.file));
        writeTestFile(path, file.bytes);
        uris << QUrl::fromLocalFile(path).toString();
        types << QString::fromLatin1(file.type);
    }
    QDBusMessage queue = QDBusMessage::createMethodCall(kService, kServicePath, interface, QStringLiteral("Queue"));
    // The Queue arguments of the freedesktop thumbnail D-Bus interface: URIs, MIME types, flavour,
    // scheduler, and 0 for no request to unqueue.
    queue << uris << types << QStringLiteral("normal") << QStringLiteral("default") << 0u;
    // The first call makes the bus start the service, so this waits up to a minute.
    const QDBusMessage reply = bus.call(queue, QDBus::Block, 60000);
    // ServiceUnknown means the bus has no way to start the service, which is treated as the
    // service missing, not as a test failure.
    SKIP_OR_FAIL_WITHOUT(reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"),
                         "the bus knows no thumbnail service");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.arguments().size(), 1);
    // The handle the service returned, used to recognise this request's Finished signal.
    const uint handle = reply.arguments().at(0).toUInt();
    QElapsedTimer waited;
    waited.start();
    // Signals arrive only while events are processed, so this loop polls in 100 ms steps for up to
    // a minute.
    while (!heard.finished.contains(handle) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    ASSERT_TRUE(heard.finished.contains(handle)) << "the service never finished the request";
    // No Error signal may arrive for any of the files.
    EXPECT_EQ(heard.errors, QStringList());
    // Each file must be reported Ready and cached as a PNG of its expected size that matches the
    // core's rendering pixel for pixel.
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].file);
        EXPECT_TRUE(heard.ready.contains(uris[int(i)]));
        const QByteArray thumbnail = readTestFile(cached(uris[int(i)]));
        // The eight-byte PNG signature, checked before decoding so that a non-PNG cache file fails
        // with a clear expectation.
        EXPECT_TRUE(thumbnail.startsWith("\x89PNG\r\n\x1a\n"));
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(thumbnail, "PNG"));
        EXPECT_EQ(picture.size(), files[i].size);
        QString why;
        const std::optional<QImage> expected =
            lv::renderThumbnail(m_home.filePath(QString::fromLatin1(files[i].file)), 128, &why);
        ASSERT_TRUE(expected) << why.toStdString();
        EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace

#include "tst_desktop.moc"
