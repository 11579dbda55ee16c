// Taking a library's lock: a QLockFile beside it.
#include "librarylock_p.h"

#include "LvImagesCore.h"
#include "plumbing_p.h"

namespace lv {
inline namespace v1 {

namespace {
int g_waitMilliseconds = 60000;
} // namespace

int libraryLockWaitMilliseconds()
{
    return g_waitMilliseconds;
}

void setLibraryLockWaitMilliseconds(int milliseconds)
{
    g_waitMilliseconds = milliseconds;
}

LibraryLock::LibraryLock(const QString &canonicalLibraryPath) : m_file(canonicalLibraryPath + QStringLiteral(".lock"))
{
    m_file.setStaleLockTime(0);
}

bool LibraryLock::acquire(QString *error)
{
    if (m_file.tryLock(libraryLockWaitMilliseconds()))
        return true;
    return failWith(error, QStringLiteral("its lock cannot be taken"));
}

} // namespace v1
} // namespace lv
