// The lock that makes changes of one library exclude each other: a QLockFile
// at the library's path with ".lock" appended, which holds the process id,
// the program's name and the host of the change that has it.
//
// A lock is never taken as stale for its age. QLockFile would take over a
// lock older than its stale time (30 s by default) even from a live process
// on another machine, where it cannot ask whether the process still runs, and
// a change of a library of some GiB runs for minutes. So the stale time is 0
// and a lock is taken over only when it is plainly left over: its process is
// gone from this machine. A lock of another machine is waited for, and the
// failure then says where it is from.
//
// Such a lock is removed here, before QLockFile is asked: QLockFile's own
// takeover makes a second lock file (LOCK.rmlock) while it removes the first,
// and a change killed in between leaves that one behind too. The removal is
// safe against a change that takes the lock meanwhile: a live holder keeps a
// flock() on its lock file for as long as it holds it, and the file is
// removed only under a flock() of our own, and only while the name still
// stands for the file that was locked and that file still names a process
// that is gone.
//
// One more kind of lock is left over: a file that names no process, left by
// a change killed between making it and writing its lines into it (a live
// change writes them at once). It is removed the same way once it is
// kUnnamedLeftOverMilliseconds old.
#include "LvImagesCore.h"
#include "librarylock_p.h"
#include "fileio/failure_p.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace lv {
inline namespace v2 {

namespace {

// Long enough for any live change to have written its lock's lines.
constexpr int kUnnamedLeftOverMilliseconds = 5 * 1000;
// QLockFile's own takeover names its lock LOCK.rmlock, and a takeover of
// that one LOCK.rmlock.rmlock; deeper ones would take several kills in a row
// at the same instants.
constexpr int kRemovalLockDepth = 4;
// Between two tries: short at first, so that a change that waits for a short
// one starts soon after it, and never so long that a freed lock stands idle.
constexpr int kFirstPauseMilliseconds = 5;
constexpr int kLongestPauseMilliseconds = 200;

// A span in seconds as a person reads it: "60 s", "0.5 s".
QString seconds(qint64 milliseconds)
{
    return QStringLiteral("%1 s").arg(QString::number(milliseconds / 1000.0, 'g', 10));
}

// Why a directory takes no new file, as the system says it.
QString whyNotWritable(const QString &lockPath)
{
    const QByteArray directory = QFile::encodeName(QFileInfo(lockPath).absolutePath());
    if (::access(directory.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("permission denied");
}

// The change a lock file names.
struct Holder {
    qint64 pid = 0;
    QString host;
    QString program;

    bool onAnotherMachine() const { return !host.isEmpty() && host != QSysInfo::machineHostName(); }
    // Its process is gone from this machine.
    bool isGone() const
    {
        if (pid <= 0 || pid > INT_MAX || onAnotherMachine())
            return false;
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    }
};

std::optional<Holder> holderOf(const QLockFile &file)
{
    Holder holder;
    if (!file.getLockInfo(&holder.pid, &holder.host, &holder.program))
        return std::nullopt;
    return holder;
}

qint64 millisecondsSince(const struct timespec &then)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// Whether the lock file at path, of the given status, is left over (see
// above).
bool isLeftOver(const QString &path, const struct stat &status)
{
    const std::optional<Holder> holder = holderOf(QLockFile(path));
    return holder ? holder->isGone() : millisecondsSince(status.st_mtim) > kUnnamedLeftOverMilliseconds;
}

// Removes the lock file at path when it is left over; answers whether it did.
bool removeLeftOver(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {}, locked {};
    // Judged first from what it says, without a flock(): one taken on a file
    // that a change has just made would keep that change from taking its own.
    if (::stat(name.constData(), &named) != 0 || !isLeftOver(path, named))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && ::stat(name.constData(), &named) == 0
        && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino && isLeftOver(path, locked))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

LibraryLock::LibraryLock(const QString &canonicalLibraryPath, std::chrono::milliseconds wait)
    : m_path(canonicalLibraryPath + QStringLiteral(".lock")), m_wait(std::max<qint64>(wait.count(), 0)), m_file(m_path)
{
    m_file.setStaleLockTime(0);
}

bool LibraryLock::acquire(QString *error)
{
    const qint64 wait = m_wait;
    const QDeadlineTimer deadline(wait);
    int pause = kFirstPauseMilliseconds;
    bool lastTry = false;
    for (;;) {
        removeLeftOver(m_path);
        errno = 0;
        if (m_file.tryLock(0))
            break;
        const int tryError = errno;
        switch (m_file.error()) {
        case QLockFile::NoError:
        case QLockFile::LockFailedError:
            break;
        case QLockFile::PermissionError:
            return failBecause(error, QStringLiteral("its lock %1 cannot be made: %2")
                                          .arg(m_path, whyNotWritable(m_path)));
        case QLockFile::UnknownError:
            return failBecause(error, QStringLiteral("its lock %1 cannot be made%2")
                                          .arg(m_path,
                                               tryError != 0 ? QStringLiteral(": ")
                                                                   + QString::fromLocal8Bit(std::strerror(tryError))
                                                             : QString()));
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            const std::optional<Holder> holder = holderOf(m_file);
            // Let go of just now: one more try, rather than a holder unknown.
            if (!holder && !lastTry && !QFileInfo::exists(m_path)) {
                lastTry = true;
                continue;
            }
            if (!holder)
                return failBecause(error, QStringLiteral("another change of it is still running (its lock %1 does not "
                                                         "name its process yet); tried for %2")
                                              .arg(m_path, seconds(wait)));
            QString why = QStringLiteral("another change of it is still running (process %1 \"%2\" on host \"%3\"); "
                                         "tried for %4")
                              .arg(holder->pid)
                              .arg(holder->program, holder->host, seconds(wait));
            if (holder->onAnotherMachine())
                why += QStringLiteral("; a lock of another machine is never taken over: if that process has ended, "
                                      "remove %1")
                           .arg(m_path);
            return failBecause(error, why);
        }
        QThread::msleep(ulong(std::min<qint64>(pause, left)));
        pause = std::min(pause * 2, kLongestPauseMilliseconds);
    }
    // A change killed while QLockFile took over a lock for it leaves the lock
    // of that takeover; whoever holds the library's lock clears such ones.
    QString removal = m_path;
    for (int depth = 0; depth < kRemovalLockDepth; ++depth) {
        removal += QStringLiteral(".rmlock");
        removeLeftOver(removal);
    }
    return true;
}

QString libraryLockTarget(const QString &library)
{
    const QFileInfo info(library);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

} // namespace v2
} // namespace lv
