// The lock that changes of one library take (LIBRARY.lock): a change waits
// for one that runs, gives up after --wait seconds naming the process that
// holds it, takes over a lock whose process is gone, and reports a backup as
// left over only when no live change holds the lock. The lock is held by a
// child process of the test, forked so that it is a process of its own.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "qtprinters.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <map>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using lvtest::operator<<;

const QByteArray kData = varyingBytes(3000, 3);
const QByteArray kImages =
    ImageLibraryBuilder().entry("a", 0, varyingBytes(100, 1)).entry("b", 0, varyingBytes(200, 2)).build();
const QByteArray kImagesAdded =
    ImageLibraryBuilder()
        .entry("a", 0, varyingBytes(100, 1))
        .entry("b", 0, varyingBytes(200, 2))
        .entry("c", 0, kData)
        .build();
const QByteArray kImagesDeleted = ImageLibraryBuilder().entry("b", 0, varyingBytes(200, 2)).build();

// A process that takes a lock file and holds it until it is told to let it
// go, to leave it behind as a dead process does, or is killed.
class LockHolder
{
public:
    ~LockHolder()
    {
        if (m_pid > 0)
            release();
    }

    // Answers once the child holds the lock.
    [[nodiscard]] bool take(const QString &lockPath)
    {
        int taken[2], told[2];
        if (::pipe(taken) != 0 || ::pipe(told) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(taken[0]);
            ::close(told[1]);
            QLockFile lock(lockPath);
            lock.setStaleLockTime(0);
            const char answer = lock.tryLock(0) ? '1' : '0';
            if (::write(taken[1], &answer, 1) != 1)
                ::_exit(2);
            char order = 0;
            if (::read(told[0], &order, 1) == 1 && order == 'r')
                lock.unlock();
            // Leaves without destructors: what is not unlocked stays.
            ::_exit(0);
        }
        ::close(taken[1]);
        ::close(told[0]);
        m_told = told[1];
        char answer = 0;
        const bool held = m_pid > 0 && ::read(taken[0], &answer, 1) == 1 && answer == '1';
        ::close(taken[0]);
        return held;
    }

    qint64 pid() const { return m_pid; }

    // The child unlocks and exits.
    void release() { end('r'); }
    // The child exits holding the lock: its file stays, naming a dead process.
    void leave() { end('l'); }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        end('k');
    }

private:
    void end(char order)
    {
        if (m_pid <= 0)
            return;
        if (order != 'k' && ::write(m_told, &order, 1) != 1)
            ADD_FAILURE() << "the lock holder cannot be told to end";
        ::close(m_told);
        int status = 0;
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }

    qint64 m_pid = 0;
    int m_told = -1;
};

// Every file in a directory with its bytes.
using Files = std::map<QString, QByteArray>;

class LockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeTestFile(path("images.ilb"), kImages);
        writeTestFile(path("data.bin"), kData);
    }

    QString dir() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString path(const char *name) const { return dir() + QLatin1Char('/') + QLatin1String(name); }
    QString library() const { return path("images.ilb"); }
    QString lock() const { return path("images.ilb.lock"); }
    QString backup() const { return path("images.bak"); }

    QStringList add(const char *wait = nullptr) const
    {
        QStringList arguments{QStringLiteral("add"), library(), QStringLiteral("c"), path("data.bin"),
                              QStringLiteral("--type"), QStringLiteral("bitmap"), QStringLiteral("--force")};
        if (wait)
            arguments << QStringLiteral("--wait") << QLatin1String(wait);
        return arguments;
    }

    Files files() const
    {
        Files found;
        const QDir directory(dir());
        const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString &name : directory.entryList(all))
            found[name] = readTestFile(directory.filePath(name));
        return found;
    }

    // The sentence of a change that gave up on a lock the holder has.
    QString stillRunning(const LockHolder &holder, const char *seconds) const
    {
        return QStringLiteral("another change of it is still running (process %1 \"%2\" on host \"%3\"); "
                              "tried for %4 s")
            .arg(holder.pid())
            .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QSysInfo::machineHostName(),
                 QLatin1String(seconds));
    }

    QTemporaryDir m_dir;
};

TEST_F(LockTest, AChangeWaitsForTheLockAndProceedsOnceItIsReleased)
{
    LockHolder holder;
    ASSERT_TRUE(holder.take(lock()));
    QProcess tool;
    tool.start(QStringLiteral(LVIMAGES_TOOL), add());
    ASSERT_TRUE(tool.waitForStarted());
    // However long this lasts, the change cannot end while the lock is held.
    EXPECT_FALSE(tool.waitForFinished(700));
    EXPECT_TRUE(readTestFile(library()) == kImages);
    EXPECT_FALSE(QFileInfo::exists(backup()));

    holder.release();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(tool.readAllStandardError()), QString());
    EXPECT_EQ(files(), (Files{{QStringLiteral("images.ilb"), kImagesAdded}, {QStringLiteral("data.bin"), kData}}));
}

// The host's entry points go through the same change, and so wait as well:
// each waits while the lock is held (up to the default minute) and goes on
// once it is let go.
TEST_F(LockTest, TheHostsEntryPointsTakeTheLock)
{
    const std::function<int()> hostChanges[] = {
        [&] { return CLvImages::LVLB_AddImageLib(library(), QStringLiteral("c"), path("data.bin"), 0); },
        [&] { return CLvImages::LVLB_DelImageLib(library(), QStringLiteral("a")); },
    };
    for (const std::function<int()> &change : hostChanges) {
        LockHolder holder;
        ASSERT_TRUE(holder.take(lock()));
        const QByteArray before = readTestFile(library());
        std::future<int> result = std::async(std::launch::async, change);
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "the host's change waits for the lock";
        EXPECT_TRUE(readTestFile(library()) == before);
        holder.release();
        EXPECT_EQ(result.get(), 1);
    }
    const QByteArray expected = ImageLibraryBuilder().entry("b", 0, varyingBytes(200, 2)).entry("c", 0, kData).build();
    EXPECT_EQ(files(), (Files{{QStringLiteral("images.ilb"), expected}, {QStringLiteral("data.bin"), kData}}));
}

// A library being created takes the lock its changes will take.
TEST_F(LockTest, ACreationWaitsForTheLockOfTheLibraryItMakes)
{
    const QString created = path("new.ilb");
    const QStringList create{QStringLiteral("create"), created, QStringLiteral("a"), path("data.bin"),
                             QStringLiteral("--type"), QStringLiteral("bitmap"), QStringLiteral("--force"),
                             QStringLiteral("--wait"), QStringLiteral("0.3")};
    LockHolder holder;
    ASSERT_TRUE(holder.take(created + QStringLiteral(".lock")));
    const ToolResult refused = runLvImages(create);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, QStringLiteral("lvimages: %1: %2\n").arg(created, stillRunning(holder, "0.3")));
    EXPECT_FALSE(QFileInfo::exists(created));

    holder.release();
    const ToolResult made = runLvImages(create);
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.err, QString());
    EXPECT_EQ(files(), (Files{{QStringLiteral("images.ilb"), kImages},
                              {QStringLiteral("data.bin"), kData},
                              {QStringLiteral("new.ilb"), ImageLibraryBuilder().entry("a", 0, kData).build()}}));
}

// lvimages build replacing a slide library waits for its changes as they
// wait for each other, so that a change never puts an older library back
// over the one built.
TEST_F(LockTest, TheToolsBuildWaitsForTheLockOfTheLibraryItReplaces)
{
    const QString slides = path("plan.slb");
    const QByteArray old = SlideLibraryBuilder().slide("OLD", SlideBuilder().end().build()).build();
    const QByteArray door = SlideBuilder().vector(0, 0, 10, 10).end().build();
    writeTestFile(slides, old);
    writeTestFile(path("door.sld"), door);
    const QStringList build{QStringLiteral("build"), slides, path("door.sld"), QStringLiteral("--wait"),
                            QStringLiteral("0.3"), QStringLiteral("--quiet")};
    LockHolder holder;
    ASSERT_TRUE(holder.take(slides + QStringLiteral(".lock")));
    const ToolResult refused = runLvImages(build);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, QStringLiteral("lvimages: %1: %2\n").arg(slides, stillRunning(holder, "0.3")));
    EXPECT_TRUE(readTestFile(slides) == old);

    holder.release();
    const ToolResult built = runLvImages(build);
    EXPECT_EQ(built.status, 0) << built.err.toStdString();
    EXPECT_TRUE(readTestFile(slides) == SlideLibraryBuilder().slide("DOOR", door).build());
    EXPECT_FALSE(QFileInfo::exists(slides + QStringLiteral(".lock")));
}

// A change waits a minute unless its options say otherwise; a wait below
// nothing is one try, as nothing is.
TEST_F(LockTest, TheWaitIsAMinuteUnlessGivenAndNeverLessThanNothing)
{
    EXPECT_EQ(lv::ChangeOptions{lv::NameCodec(lv::localeEncoding())}.lockWait, std::chrono::minutes(1));
    LockHolder holder;
    ASSERT_TRUE(holder.take(lock()));
    for (const auto &[wait, shown] : {std::pair{200, "0.2"}, std::pair{0, "0"}, std::pair{-5, "0"}}) {
        SCOPED_TRACE(wait);
        QString why;
        EXPECT_FALSE(lv::deleteLibraryEntries(library(), QStringLiteral("a"),
                                              {lv::NameCodec(lv::localeEncoding()), std::chrono::milliseconds(wait)},
                                              &why));
        EXPECT_EQ(why, stillRunning(holder, shown));
    }
    EXPECT_TRUE(readTestFile(library()) == kImages);
}

// A lock that cannot be made fails with the system's reason. The user must
// not be allowed to write the folder: root is, so as root the change runs in
// a child that has become nobody.
TEST_F(LockTest, AFolderThatTakesNoNewFileFailsWithItsReason)
{
    const QString folder = path("shut");
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("shut")));
    const QString shutLibrary = folder + QStringLiteral("/images.ilb");
    writeTestFile(shutLibrary, kImages);
    ASSERT_EQ(::chmod(QFile::encodeName(shutLibrary).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0755), 0);

    int reason[2];
    ASSERT_EQ(::pipe(reason), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(reason[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        QString why;
        const bool added = lv::addLibraryEntries(shutLibrary, {{QStringLiteral("c"), path("data.bin"), lv::ImageType::Bitmap}},
                                                 0, {lv::NameCodec(lv::localeEncoding())}, lv::ExistingName::Refused,
                                                 &why);
        const QByteArray text = why.toUtf8();
        const bool told = ::write(reason[1], text.constData(), size_t(text.size())) == text.size();
        ::_exit(added ? 1 : told ? 0 : 2);
    }
    ::close(reason[1]);
    QByteArray told;
    char piece[256];
    for (ssize_t got; (got = ::read(reason[0], piece, sizeof piece)) > 0;)
        told.append(piece, int(got));
    ::close(reason[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(::chmod(QFile::encodeName(folder).constData(), 0755), -1);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(QString::fromUtf8(told),
              QStringLiteral("its lock %1.lock cannot be made: Permission denied").arg(shutLibrary));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("images.ilb")});
    EXPECT_TRUE(readTestFile(shutLibrary) == kImages);
}

// Where the lock stands when the command runs.
enum class Holder {
    None,
    Live,        // a live process holds it
    Exited,      // its process ended without letting it go
    Killed,      // its process was killed holding it
    NamesNone,     // a file that names no process, just made
    OldNamesNone,  // the same, an hour old
    OtherMachine,  // a file that names a process of another machine
    KilledRemoval, // the lock of a takeover (LOCK.rmlock), its process killed
};

// A command run against a lock in some state: its exit status, the one line
// on standard error ({library}, {lock}, {backup} and {holder} stand for the
// paths and the holder's sentence) and the files afterwards.
struct LockRow {
    const char *name;
    Holder holder;
    bool backup; // an interrupted change's backup stands beside the library
    const char *command;
    const char *wait; // the --wait value; null: none given
    int status;
    const char *err;
    QByteArray libraryAfter;
    bool lockAfter; // the holder's lock file is still there
};

const char kBackupAdvice[] = "lvimages: {library}: a backup from an earlier change is in the way: {backup}; compare "
                             "it with the library, keep the right one, and remove {backup}\n";

const LockRow kLockRows[] = {
    {"held_by_a_live_process", Holder::Live, false, "add", "0.3", 1, "lvimages: {library}: {holder}\n", kImages, true},
    {"held_by_a_live_process_delete", Holder::Live, false, "delete", "0.3", 1, "lvimages: {library}: {holder}\n",
     kImages, true},
    {"held_by_a_live_process_wait_0", Holder::Live, false, "add", "0", 1, "lvimages: {library}: {holder}\n", kImages,
     true},
    // The backup belongs to the running change: no advice to remove it.
    {"held_by_a_live_process_beside_its_backup", Holder::Live, true, "add", "0.3", 1,
     "lvimages: {library}: {holder}\n", kImages, true},
    {"left_by_a_process_that_exited", Holder::Exited, false, "add", nullptr, 0, "", kImagesAdded, false},
    {"left_by_a_process_that_exited_delete", Holder::Exited, false, "delete", nullptr, 0, "", kImagesDeleted, false},
    {"left_by_a_killed_process", Holder::Killed, false, "add", nullptr, 0, "", kImagesAdded, false},
    // An interrupted change: its lock taken over, its backup reported.
    {"left_by_a_killed_process_beside_its_backup", Holder::Killed, true, "add", nullptr, 1, kBackupAdvice, kImages,
     false},
    {"free_beside_a_backup", Holder::None, true, "add", nullptr, 1, kBackupAdvice, kImages, false},
    {"free_beside_a_backup_delete", Holder::None, true, "delete", nullptr, 1, kBackupAdvice, kImages, false},
    {"naming_no_process_just_made", Holder::NamesNone, false, "add", "0.3", 1,
     "lvimages: {library}: another change of it is still running (its lock {lock} does not name its process "
     "yet); tried for 0.3 s\n",
     kImages, true},
    {"naming_no_process_an_hour_old", Holder::OldNamesNone, false, "add", nullptr, 0, "", kImagesAdded, false},
    {"held_on_another_machine", Holder::OtherMachine, false, "add", "0.3", 1,
     "lvimages: {library}: another change of it is still running (process 4242 \"lvimages\" on host "
     "\"elsewhere.example\"); tried for 0.3 s; a lock of another machine is never taken over: if that process has "
     "ended, remove {lock}\n",
     kImages, true},
    {"takeover_left_by_a_killed_process", Holder::KilledRemoval, false, "add", nullptr, 0, "", kImagesAdded, false},
};

class LockState : public LockTest, public ::testing::WithParamInterface<LockRow>
{
};

TEST_P(LockState, DecidesWhatTheChangeDoes)
{
    const LockRow &row = GetParam();
    LockHolder holder;
    switch (row.holder) {
    case Holder::None:
        break;
    case Holder::Live:
    case Holder::Exited:
    case Holder::Killed:
        ASSERT_TRUE(holder.take(lock()));
        if (row.holder == Holder::Exited)
            holder.leave();
        if (row.holder == Holder::Killed)
            holder.kill();
        break;
    case Holder::KilledRemoval:
        ASSERT_TRUE(holder.take(lock() + QStringLiteral(".rmlock")));
        holder.kill();
        break;
    case Holder::OtherMachine:
        // QLockFile's lines: process id, program, host.
        writeTestFile(lock(), "4242\nlvimages\nelsewhere.example\n");
        break;
    case Holder::NamesNone:
    case Holder::OldNamesNone: {
        writeTestFile(lock(), QByteArray());
        if (row.holder == Holder::OldNamesNone) {
            QFile file(lock());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                         QFileDevice::FileModificationTime));
        }
        break;
    }
    }
    if (row.backup)
        writeTestFile(backup(), kImages);
    const QByteArray lockBefore = QFileInfo::exists(lock()) ? readTestFile(lock()) : QByteArray();

    QStringList arguments = QLatin1String(row.command) == QLatin1String("add")
                                ? add(row.wait)
                                : QStringList{QStringLiteral("delete"), library(), QStringLiteral("a")};
    if (row.wait && QLatin1String(row.command) != QLatin1String("add"))
        arguments << QStringLiteral("--wait") << QLatin1String(row.wait);
    const ToolResult run = runLvImages(arguments);

    EXPECT_EQ(run.status, row.status);
    const QString err = QString::fromUtf8(row.err)
                            .replace(QStringLiteral("{holder}"), stillRunning(holder, row.wait ? row.wait : ""))
                            .replace(QStringLiteral("{library}"), library())
                            .replace(QStringLiteral("{backup}"), backup())
                            .replace(QStringLiteral("{lock}"), lock());
    EXPECT_EQ(run.err, err);
    Files expected{{QStringLiteral("images.ilb"), row.libraryAfter}, {QStringLiteral("data.bin"), kData}};
    if (row.backup)
        expected[QStringLiteral("images.bak")] = kImages;
    if (row.lockAfter)
        expected[QStringLiteral("images.ilb.lock")] = lockBefore;
    EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LockState, ::testing::ValuesIn(kLockRows), lvtest::RowName());

// --wait, which every command takes, and the values it refuses.
struct WaitRow {
    const char *name;
    QStringList arguments; // after the command's own
    int status;
    const char *err;
};

const WaitRow kWaitRows[] = {
    {"list_takes_it",
     {QStringLiteral("list"), QStringLiteral("{library}"), QStringLiteral("--wait"), QStringLiteral("5")},
     0, ""},
    {"add_takes_seconds_with_a_fraction",
     {QStringLiteral("add"), QStringLiteral("{library}"), QStringLiteral("c"), QStringLiteral("{data}"),
      QStringLiteral("--type"), QStringLiteral("bitmap"), QStringLiteral("--force"), QStringLiteral("--wait"),
      QStringLiteral("2.5")},
     0, ""},
    {"not_a_number",
     {QStringLiteral("delete"), QStringLiteral("{library}"), QStringLiteral("a"), QStringLiteral("--wait"),
      QStringLiteral("soon")},
     1, "lvimages: --wait takes a number of seconds from 0 to 2147483, not \"soon\"\n"},
    {"negative",
     {QStringLiteral("delete"), QStringLiteral("{library}"), QStringLiteral("a"), QStringLiteral("--wait"),
      QStringLiteral("-1")},
     1, "lvimages: --wait takes a number of seconds from 0 to 2147483, not \"-1\"\n"},
    {"more_than_it_holds",
     {QStringLiteral("delete"), QStringLiteral("{library}"), QStringLiteral("a"), QStringLiteral("--wait"),
      QStringLiteral("2147484")},
     1, "lvimages: --wait takes a number of seconds from 0 to 2147483, not \"2147484\"\n"},
};

class WaitOption : public LockTest, public ::testing::WithParamInterface<WaitRow>
{
};

TEST_P(WaitOption, IsTakenByEveryCommand)
{
    QStringList arguments;
    for (const QString &argument : GetParam().arguments)
        arguments << QString(argument)
                         .replace(QStringLiteral("{library}"), library())
                         .replace(QStringLiteral("{data}"), path("data.bin"));
    const ToolResult run = runLvImages(arguments);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, QString::fromUtf8(GetParam().err));
    if (GetParam().status != 0) {
        EXPECT_EQ(files(), (Files{{QStringLiteral("images.ilb"), kImages}, {QStringLiteral("data.bin"), kData}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WaitOption, ::testing::ValuesIn(kWaitRows), lvtest::RowName());

} // namespace
