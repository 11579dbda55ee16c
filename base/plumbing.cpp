// Checked reads and writes, copying in pieces, and the durable commit of a
// QSaveFile; the core's writing of whole output files for the tool.
#include "plumbing_p.h"

#include "LvImagesCore.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lv {
inline namespace v1 {

namespace {

// Cancels the writing after the reason is taken: cancelWriting() replaces the
// file's error string with its own.
bool cancelWith(QSaveFile &file, QString *why, const QString &reason)
{
    file.cancelWriting();
    return failWith(why, reason);
}

} // namespace

bool readExactly(QIODevice &from, void *to, qint64 count)
{
    return from.read(static_cast<char *>(to), count) == count;
}

bool writeAll(QIODevice &to, const void *from, qint64 count)
{
    return to.write(static_cast<const char *>(from), count) == count;
}

CopyOutcome copyRange(QIODevice &from, QIODevice &to, qint64 count)
{
    QByteArray buffer(int(qMin(count, kCopyPieceSize)), Qt::Uninitialized);
    while (count > 0) {
        const qint64 piece = qMin(count, kCopyPieceSize);
        if (!readExactly(from, buffer.data(), piece))
            return CopyOutcome::ReadShort;
        if (!writeAll(to, buffer.constData(), piece))
            return CopyOutcome::WriteShort;
        count -= piece;
    }
    return CopyOutcome::Copied;
}

// Qt 5's QSaveFile::commit() writes out its last buffered bytes without
// noticing when that write fails (a full disk), and then puts the cut-short
// file in place; it ignores a failed sync to the disk too. So both are done,
// and checked, first.
bool commitDurably(QSaveFile &file, QString *why)
{
    if (!file.flush())
        return cancelWith(file, why, file.errorString());
    if (::fsync(file.handle()) != 0)
        return cancelWith(file, why, QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return failWith(why, file.errorString());
    return true;
}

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

bool writeFileDurably(const QString &path, const DeviceWriter &write, QString *error)
{
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (!write(file, &why))
        cancelWith(file, &why, why.isEmpty() ? file.errorString() : why);
    else if (commitDurably(file, &why))
        return true;
    return failWith(error, QStringLiteral("it cannot be written: %1").arg(why));
}

bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileDurably(
        path,
        [&bytes](QIODevice &device, QString *) { return writeAll(device, bytes.constData(), bytes.size()); },
        error);
}

} // namespace v1
} // namespace lv
