// lvimages killed with SIGKILL at random moments while it adds to an image
// library, deletes from one, builds a slide library, or adds to, deletes
// from, renames in or moves in a slide library. Whenever it dies, the
// library's path holds exactly the old library or exactly the new one. An
// image library change that dies leaves its backup behind; the next change
// then refuses with the sentence that tells a person what to do, and once the
// backup is gone the library takes changes again. It may also leave its lock
// (LIBRARY.lock, or the LIBRARY.lock.rmlock of a takeover) naming a process
// that is gone: the next change takes it over.
//
// The moments are drawn from a seeded generator as fractions of the span in
// which the tool works on the files, watched from outside in a few whole runs
// first: from the first file it holds open there to the moment a new file
// takes the library's name. So the kills fall before, during and just after
// the work on a slow machine as on a fast one, whatever the tool spends on
// starting and exiting (a sanitizer's leak scan takes longer than the work),
// and a failure can be run again with the same draws.
#include "librarybuilder.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using lvtest::operator<<;

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kKillsPerOperation = 100;
constexpr unsigned kSeed = 20240517;
constexpr int kCalibrationRuns = 3;
// Kills also fall this share of the work's length before it and after it.
constexpr double kMargin = 0.2;
// Each state a kill can leave with a backup (old library or new) is shown to
// the next change this many times: it is the same state every time.
constexpr int kRefusalsChecked = 5;
constexpr Milliseconds kPollInterval{0.2};

QByteArray block(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + seed * 31 + 1);
    return bytes;
}

// Big enough that a change takes tens of milliseconds beyond the tool's start.
constexpr int kBlockSize = 6 << 20;
constexpr int kDataSize = 3 << 20;
constexpr int kSlideCount = 48;
constexpr int kSlideSize = 200 << 10;

QByteArray dataBytes()
{
    return block(kDataSize, 3);
}

QByteArray images()
{
    return ImageLibraryBuilder().entry("a", 0, block(kBlockSize, 1)).entry("b", 0, block(kBlockSize, 2)).build();
}

QByteArray imagesAdded()
{
    return ImageLibraryBuilder()
        .entry("a", 0, block(kBlockSize, 1))
        .entry("b", 0, block(kBlockSize, 2))
        .entry("c", 0, dataBytes())
        .build();
}

QByteArray imagesDeleted()
{
    return ImageLibraryBuilder().entry("b", 0, block(kBlockSize, 2)).build();
}

// The writer copies slide files without reading their records; a header and
// an end record in front of filler make each one a slide all the same.
QByteArray slide(int index)
{
    const QByteArray start = SlideBuilder().vector(index, 0, 999, 499).end().build();
    return start + block(kSlideSize - start.size(), index);
}

QString slideName(int index)
{
    return QStringLiteral("s%1.sld").arg(index, 2, 10, QLatin1Char('0'));
}

QByteArray oldSlideLibrary()
{
    return SlideLibraryBuilder().slide("S00", slide(0)).build();
}

QByteArray slideLibrary()
{
    SlideLibraryBuilder builder;
    for (int i = 0; i < kSlideCount; ++i)
        builder.slide(QFileInfo(slideName(i)).completeBaseName().toUpper().toLatin1(), slide(i));
    return builder.build();
}

// The slide library above changed by one edit, slides and their order
// otherwise kept.
QByteArray slideLibraryEdited(const std::function<void(std::vector<std::pair<QByteArray, QByteArray>> &)> &edit)
{
    std::vector<std::pair<QByteArray, QByteArray>> slides;
    for (int i = 0; i < kSlideCount; ++i)
        slides.emplace_back(QFileInfo(slideName(i)).completeBaseName().toUpper().toLatin1(), slide(i));
    edit(slides);
    SlideLibraryBuilder builder;
    for (const auto &named : slides)
        builder.slide(named.first, named.second);
    return builder.build();
}

QByteArray slidesAdded()
{
    return slideLibraryEdited([](auto &slides) { slides.emplace_back("NEW", slide(0)); });
}

QByteArray slidesDeleted()
{
    return slideLibraryEdited([](auto &slides) { slides.erase(slides.begin()); });
}

QByteArray slidesRenamed()
{
    return slideLibraryEdited([](auto &slides) { slides.front().first = "FIRST"; });
}

QByteArray slidesMoved()
{
    return slideLibraryEdited([](auto &slides) { std::rotate(slides.begin(), slides.begin() + 1, slides.end()); });
}

QStringList slideLibraryEdit(const QString &dir, const QStringList &words)
{
    return QStringList{words.front(), dir + QStringLiteral("/plan.slb")} + words.mid(1);
}

struct KillRow {
    const char *name;
    const char *library;
    std::function<QByteArray()> before;
    std::function<QByteArray()> after;
    std::function<QStringList(const QString &dir)> arguments;
    const char *backup; // kept beside the library while the change runs; null: none
};

const KillRow kOperations[] = {
    {"add", "images.ilb", images, imagesAdded,
     [](const QString &dir) {
         return QStringList{QStringLiteral("add"), dir + QStringLiteral("/images.ilb"), QStringLiteral("c"),
                            dir + QStringLiteral("/input/data.bin"), QStringLiteral("--type"), QStringLiteral("bitmap"),
                            QStringLiteral("--force")}; // the block is no picture: stored as one all the same
     },
     "images.bak"},
    {"delete", "images.ilb", images, imagesDeleted,
     [](const QString &dir) {
         return QStringList{QStringLiteral("delete"), dir + QStringLiteral("/images.ilb"), QStringLiteral("a")};
     },
     "images.bak"},
    {"build", "plan.slb", oldSlideLibrary, slideLibrary,
     [](const QString &dir) {
         QStringList arguments{QStringLiteral("build"), dir + QStringLiteral("/plan.slb")};
         for (int i = 0; i < kSlideCount; ++i)
             arguments << dir + QStringLiteral("/input/") + slideName(i);
         return arguments;
     },
     nullptr},
    {"slides_add", "plan.slb", slideLibrary, slidesAdded,
     [](const QString &dir) {
         return slideLibraryEdit(dir, {QStringLiteral("add"), QStringLiteral("NEW"), dir + QStringLiteral("/input/s00.sld")});
     },
     nullptr},
    {"slides_delete", "plan.slb", slideLibrary, slidesDeleted,
     [](const QString &dir) { return slideLibraryEdit(dir, {QStringLiteral("delete"), QStringLiteral("S00")}); },
     nullptr},
    {"slides_rename", "plan.slb", slideLibrary, slidesRenamed,
     [](const QString &dir) {
         return slideLibraryEdit(dir, {QStringLiteral("rename"), QStringLiteral("S00"), QStringLiteral("FIRST")});
     },
     nullptr},
    {"slides_move", "plan.slb", slideLibrary, slidesMoved,
     [](const QString &dir) {
         return slideLibraryEdit(dir, {QStringLiteral("move"), QStringLiteral("S00"), QStringLiteral("last")});
     },
     nullptr},
};

// The tool, started with its output thrown away.
pid_t startTool(const QStringList &arguments)
{
    std::vector<std::string> words{LVIMAGES_TOOL};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int started = posix_spawn(&child, LVIMAGES_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? child : -1;
}

int waitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs the tool to its end; answers its wait status.
int runTool(const QStringList &arguments)
{
    const pid_t child = startTool(arguments);
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << LVIMAGES_TOOL;
        return -1;
    }
    return waitFor(child);
}

// Whether the process holds a file under dir open.
bool holdsFileUnder(pid_t process, const QByteArray &dir)
{
    const QByteArray descriptors = "/proc/" + QByteArray::number(process) + "/fd";
    DIR *listing = ::opendir(descriptors.constData());
    if (!listing)
        return false;
    bool holds = false;
    while (const dirent *entry = ::readdir(listing)) {
        char target[PATH_MAX];
        const QByteArray link = descriptors + '/' + entry->d_name;
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, int(length)).startsWith(dir + '/')) {
            holds = true;
            break;
        }
    }
    ::closedir(listing);
    return holds;
}

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Milliseconds median(std::vector<Milliseconds> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Tally {
    int kills = 0;            // the tool died of the signal
    int finishedFirst = 0;    // the tool was done before the signal came
    int oldLibrary = 0;
    int newLibrary = 0;
    int backupsLeft = 0;
    int temporariesLeft = 0;
    int locksLeft = 0;
    int refusalsChecked[2] = {0, 0}; // with the new library, with the old
};

// When the tool works on the files, counted from its start.
struct WorkSpan {
    Milliseconds begin{};
    Milliseconds end{};
};

class KillTest : public ::testing::TestWithParam<KillRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("input")));
        writeTestFile(input(QStringLiteral("data.bin")), dataBytes());
        for (int i = 0; i < kSlideCount; ++i)
            writeTestFile(input(slideName(i)), slide(i));
        m_before = GetParam().before();
        m_after = GetParam().after();
    }

    QString dir() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString input(const QString &name) const { return dir() + QStringLiteral("/input/") + name; }
    QString library() const { return dir() + QLatin1Char('/') + QLatin1String(GetParam().library); }
    QString backup() const { return dir() + QLatin1Char('/') + QLatin1String(GetParam().backup); }
    QStringList arguments() const { return GetParam().arguments(dir()); }

    void resetLibrary() const
    {
        if (readTestFile(library()) != m_before)
            writeTestFile(library(), m_before);
    }

    // What a dead change left beside the library, apart from the library.
    QStringList leftovers() const
    {
        QStringList names = QDir(dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("input"));
        names.removeAll(QLatin1String(GetParam().library));
        return names;
    }

    // One whole run, watched: when the tool first holds a file under the
    // directory open, and when the library's name first stands for a new file.
    void watchRun(WorkSpan *span) const
    {
        resetLibrary();
        const ino_t oldFile = inodeOf(library());
        const QByteArray watched = QFile::encodeName(dir());
        const Clock::time_point start = Clock::now();
        const pid_t child = startTool(arguments());
        ASSERT_GT(child, 0);
        bool begun = false, ended = false;
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            const Milliseconds at = Clock::now() - start;
            if (!begun && holdsFileUnder(child, watched)) {
                span->begin = at;
                begun = true;
            }
            if (!ended && inodeOf(library()) != oldFile) {
                span->end = at;
                ended = true;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        // The rename may fall between the last look and the exit.
        if (!ended && inodeOf(library()) != oldFile) {
            span->end = Clock::now() - start;
            ended = true;
        }
        ASSERT_TRUE(exitedCleanly(status)) << "wait status " << status;
        ASSERT_TRUE(readTestFile(library()) == m_after);
        ASSERT_TRUE(ended) << "the library was not replaced";
        if (!begun)
            span->begin = Milliseconds(0);
    }

    // The span over which kills are spread. The first run is not counted:
    // its sync to the disk also writes out the inputs just made.
    void calibrate(Milliseconds *from, Milliseconds *to) const
    {
        WorkSpan span;
        ASSERT_NO_FATAL_FAILURE(watchRun(&span));
        std::vector<Milliseconds> begins, ends;
        for (int i = 0; i < kCalibrationRuns; ++i) {
            ASSERT_NO_FATAL_FAILURE(watchRun(&span));
            begins.push_back(span.begin);
            ends.push_back(span.end);
        }
        resetLibrary();
        const Milliseconds begin = median(begins), end = std::max(median(ends), begin + Milliseconds(1));
        *from = std::max(Milliseconds(0), begin - (end - begin) * kMargin);
        *to = end + (end - begin) * kMargin;
    }

    // A backup was left: the next change must refuse, naming it and any
    // finished replacement that was never put in place, and leave everything
    // as it is. With those gone, a library still holding the old content
    // takes the change.
    void expectRefusalThenRecovery(bool libraryIsOld, const QStringList &unplaced)
    {
        QString sentence = QStringLiteral("lvimages: %1: a backup from an earlier change is in the way: %2; compare "
                                          "it with the library, keep the right one, and remove %2")
                               .arg(library(), backup());
        if (!unplaced.isEmpty())
            sentence += QStringLiteral("; that change also left its finished new library, never put in place: %1")
                            .arg(unplaced.join(QStringLiteral(", ")));
        QProcess tool;
        tool.start(QStringLiteral(LVIMAGES_TOOL), arguments());
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(tool.readAllStandardError()), sentence + QLatin1Char('\n'));
        EXPECT_TRUE(readTestFile(library()) == (libraryIsOld ? m_before : m_after));
        EXPECT_TRUE(readTestFile(backup()) == m_before);

        ASSERT_TRUE(QFile::remove(backup()));
        for (const QString &path : unplaced)
            ASSERT_TRUE(QFile::remove(path));
        if (libraryIsOld) {
            ASSERT_TRUE(exitedCleanly(runTool(arguments())));
            EXPECT_TRUE(readTestFile(library()) == m_after);
            EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        }
    }

    // The lock a change of the library takes, and the ones QLockFile takes
    // while it removes a lock whose process is gone (LOCK.rmlock, and
    // LOCK.rmlock.rmlock for that one).
    bool isLock(const QString &name) const
    {
        QString rest = name;
        while (rest.endsWith(QLatin1String(".rmlock")))
            rest.chop(7);
        return rest == QLatin1String(GetParam().library) + QStringLiteral(".lock");
    }

    // A lock left behind names a process that no longer runs, or none at all
    // when the change died between making the file and writing it.
    void expectDeadHolder(const QString &name) const
    {
        QLockFile lock(dir() + QLatin1Char('/') + name);
        qint64 pid = 0;
        QString host, program;
        if (!lock.getLockInfo(&pid, &host, &program))
            return;
        EXPECT_EQ(program, QStringLiteral("lvimages"));
        errno = 0;
        EXPECT_TRUE(::kill(pid_t(pid), 0) == -1 && errno == ESRCH) << name.toStdString() << " names process " << pid;
    }

    QByteArray m_before;
    QByteArray m_after;

private:
    QTemporaryDir m_dir;
};

TEST_P(KillTest, LeavesTheOldLibraryOrTheNewOne)
{
    Milliseconds from {}, to {};
    ASSERT_NO_FATAL_FAILURE(calibrate(&from, &to));
    std::mt19937 generator(kSeed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    // The temporary file that replaces the library is named there just
    // before it is renamed over it: LIBRARY.XXXXXX.
    const QRegularExpression temporaryName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(QLatin1String(GetParam().library)) + QStringLiteral("\\.[A-Za-z0-9]{6}")));

    Tally tally;
    for (int kill = 0; kill < kKillsPerOperation; ++kill) {
        const Milliseconds delay = from + (to - from) * fraction(generator);
        SCOPED_TRACE(testing::Message() << "kill " << kill << " after " << delay.count() << " ms");
        resetLibrary();

        const Clock::time_point start = Clock::now();
        const pid_t child = startTool(arguments());
        ASSERT_GT(child, 0);
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(delay));
        ::kill(child, SIGKILL);
        const int status = waitFor(child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++tally.kills;
        } else {
            ASSERT_TRUE(exitedCleanly(status)) << "wait status " << status;
            ++tally.finishedFirst;
        }

        const QByteArray now = readTestFile(library());
        const bool isOld = now == m_before;
        ASSERT_TRUE(isOld || now == m_after) << "the library holds " << now.size() << " bytes, neither the old "
                                             << m_before.size() << " nor the new " << m_after.size();
        ++(isOld ? tally.oldLibrary : tally.newLibrary);

        bool backupLeft = false, lockLeft = false;
        QStringList unplaced;
        for (const QString &name : leftovers()) {
            if (GetParam().backup && name == QLatin1String(GetParam().backup)) {
                backupLeft = true;
                continue;
            }
            // Every change takes the lock, a build replacing a library too.
            if (isLock(name)) {
                ASSERT_NO_FATAL_FAILURE(expectDeadHolder(name));
                lockLeft = true;
                continue;
            }
            // Killed between naming the finished replacement and renaming it.
            const QString path = dir() + QLatin1Char('/') + name;
            ASSERT_TRUE(temporaryName.match(name).hasMatch()) << "left behind: " << name.toStdString();
            ASSERT_TRUE(readTestFile(path) == m_after) << name.toStdString();
            unplaced << path;
            ++tally.temporariesLeft;
        }
        tally.locksLeft += lockLeft;
        if (backupLeft) {
            ++tally.backupsLeft;
            // Every finished replacement left is shown as well: that state is rare.
            if (tally.refusalsChecked[isOld] < kRefusalsChecked || !unplaced.isEmpty()) {
                ++tally.refusalsChecked[isOld];
                ASSERT_NO_FATAL_FAILURE(expectRefusalThenRecovery(isOld, unplaced));
                continue;
            }
            ASSERT_TRUE(readTestFile(backup()) == m_before);
            ASSERT_TRUE(QFile::remove(backup()));
        }
        // No change is refused after a build; a replacement it left stays
        // until a person removes it.
        for (const QString &path : unplaced)
            ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_GT(tally.kills, 0);
    // Whatever the last kill left, lock included, the next change takes it over.
    if (GetParam().backup && QFileInfo::exists(backup())) {
        ASSERT_TRUE(QFile::remove(backup()));
    }
    resetLibrary();
    ASSERT_TRUE(exitedCleanly(runTool(arguments())));
    EXPECT_TRUE(readTestFile(library()) == m_after);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    std::printf("%s: kills spread over %.0f-%.0f ms: %d killed, %d finished first; %d old library, %d new; "
                "%d backups left (%d shown to the next change) and %d temporary files; a lock of a dead "
                "process stood beside the library after %d kills (taken over by the next change)\n",
                GetParam().name, from.count(), to.count(), tally.kills, tally.finishedFirst, tally.oldLibrary,
                tally.newLibrary, tally.backupsLeft, tally.refusalsChecked[0] + tally.refusalsChecked[1],
                tally.temporariesLeft, tally.locksLeft);
}

INSTANTIATE_TEST_SUITE_P(Operations, KillTest, ::testing::ValuesIn(kOperations),
                         lvtest::RowName());

// The state a kill between naming the finished replacement and renaming it
// leaves, which the random kills above reach only now and then: the old
// library, its backup, and the new library under a temporary name. A file
// whose name only comes close to that one is not mentioned.
TEST(LeftoverFiles, TheRefusalNamesTheBackupAndTheReplacementNeverPutInPlace)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString dir = QFileInfo(temporary.path()).canonicalFilePath();
    const QByteArray old = ImageLibraryBuilder().entry("a", 0, block(100, 1)).build();
    const QByteArray added = ImageLibraryBuilder().entry("a", 0, block(100, 1)).entry("b", 0, block(50, 2)).build();
    const QString library = dir + QStringLiteral("/images.ilb");
    const QString backup = dir + QStringLiteral("/images.bak");
    const QString replacement = dir + QStringLiteral("/images.ilb.q7XbZ2");
    writeTestFile(library, old);
    writeTestFile(backup, old);
    writeTestFile(replacement, added);
    writeTestFile(dir + QStringLiteral("/images.ilb.old-v1"), "kept by hand");
    writeTestFile(dir + QStringLiteral("/data.bin"), block(50, 2));
    const QStringList before = QDir(dir).entryList(QDir::Files);

    QProcess tool;
    tool.start(QStringLiteral(LVIMAGES_TOOL), {QStringLiteral("add"), library, QStringLiteral("b"),
                                               dir + QStringLiteral("/data.bin"), QStringLiteral("--type"),
                                               QStringLiteral("bitmap"), QStringLiteral("--force")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(tool.readAllStandardError()),
              QStringLiteral("lvimages: %1: a backup from an earlier change is in the way: %2; compare it with the "
                             "library, keep the right one, and remove %2; that change also left its finished new "
                             "library, never put in place: %3\n")
                  .arg(library, backup, replacement));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);
    EXPECT_TRUE(readTestFile(library) == old);
    EXPECT_TRUE(readTestFile(replacement) == added);
}

} // namespace
