// The device and inode of a file, asked of a path or of an open handle, and
// the test of two paths for one file.
#include "fileidentity_p.h"

#include "files.h"

#include <QFile>

#include <sys/stat.h>

namespace lv {
inline namespace v2 {

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

std::optional<FileIdentity> fileIdentity(const QFile &file)
{
    struct stat status = {};
    if (file.handle() < 0 || ::fstat(file.handle(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

// Two spellings of one file (a relative and an absolute path, a symbolic
// link, a second hard link) have one device and inode; a path that names no
// file is no file at all, so it is the same as nothing.
bool sameFile(const QString &first, const QString &second)
{
    const std::optional<FileIdentity> a = fileIdentity(first);
    return a && a == fileIdentity(second);
}

} // namespace v2
} // namespace lv
