// The lock that makes changes of one library exclude each other, across
// processes: a QLockFile beside the library, waited for a bounded time.
#ifndef LV_LIBRARYLOCK_P_H
#define LV_LIBRARYLOCK_P_H

#include <QLockFile>
#include <QString>

#include <chrono>

namespace lv {
inline namespace v2 {

// The path a library's lock is named for: its canonical path, or for a
// library not made yet, its folder's canonical path and its name; empty when
// the folder does not exist.
QString libraryLockTarget(const QString &library);

class LibraryLock
{
public:
    // The lock of the library whose canonical path is given: that path with
    // ".lock" appended, waited for up to wait (none or less: one try).
    LibraryLock(const QString &canonicalLibraryPath, std::chrono::milliseconds wait);

    // Takes the lock, waiting for another change to release it; a lock left by a process that is gone is taken
    // over. On failure *error says why in one sentence, naming the process
    // that holds it. Released when the object goes.
    [[nodiscard]] bool acquire(QString *error);

private:
    QString m_path; // of the lock file, which Qt 5's QLockFile does not tell
    qint64 m_wait;  // milliseconds
    QLockFile m_file;
};

} // namespace v2
} // namespace lv

#endif
