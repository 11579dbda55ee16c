// The durable commit of a QSaveFile, and the writing of output files for
// lvimages and lvview: a regular file replaced whole, or written in place where
// another program holds it open, and a pipe, a device or a socket always
// written through where it stands.
#include "durablewrite_p.h"
#include "exactio_p.h"
#include "failure_p.h"

#include "files.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lv {
inline namespace v2 {

namespace {

// Cancels the writing after the reason is taken: cancelWriting() replaces the
// file's error string with its own.
bool cancelWith(QSaveFile &file, QString *why, const QString &reason)
{
    file.cancelWriting();
    return failBecause(why, reason);
}

} // namespace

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
        return failBecause(why, file.errorString());
    return true;
}

namespace {

// What an output path names, symbolic links followed.
enum class OutputKind {
    Missing,
    Regular,
    Stream,      // a named pipe or a character device: opened and written through
    Socket,      // a listening socket: connected to and written through
    BlockDevice, // a disk: never written
    Other,       // a directory, say: left to the opening to refuse
};

OutputKind outputKind(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return OutputKind::Missing;
    if (S_ISREG(status.st_mode))
        return OutputKind::Regular;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))
        return OutputKind::Stream;
    if (S_ISSOCK(status.st_mode))
        return OutputKind::Socket;
    if (S_ISBLK(status.st_mode))
        return OutputKind::BlockDevice;
    return OutputKind::Other;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A socket at a path takes no open(): it is connected to, as a stream.
bool openSocket(QFile &file, const QString &path, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return failBecause(why, QStringLiteral("the socket's path is too long to connect to"));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return failBecause(why, systemError());
    if (::connect(handle, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const QString reason = systemError();
        ::close(handle);
        return failBecause(why, reason);
    }
    if (!file.open(handle, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return failBecause(why, file.errorString());
    }
    return true;
}

// Opens what path names for writing in place: a regular file truncated (made
// when missing), a pipe or a device as it stands.
bool openInPlace(QFile &file, const QString &path, OutputKind kind, QString *why)
{
    if (kind == OutputKind::BlockDevice)
        return failBecause(why, QStringLiteral("it is a block device, which is never written"));
    if (kind == OutputKind::Socket)
        return openSocket(file, path, why);
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failBecause(why, file.errorString());
    return true;
}

// Writes through the open file; a regular file's bytes are then taken down to
// the disk, which a pipe or a device has none of.
bool writeThrough(QFile &file, const DeviceWriter &write, bool sync, QString *why)
{
    if (!write(file, why)) {
        if (why->isEmpty())
            *why = file.errorString();
        return false;
    }
    if (!file.flush())
        return failBecause(why, file.errorString());
    if (sync && ::fsync(file.handle()) != 0)
        return failBecause(why, systemError());
    return true;
}

bool writeInPlace(const QString &path, const DeviceWriter &write, OutputKind kind, QString *error)
{
    QFile file;
    QString why;
    if (openInPlace(file, path, kind, &why)
        && writeThrough(file, write, kind == OutputKind::Regular || kind == OutputKind::Missing, &why))
        return true;
    return failBecause(error, QStringLiteral("it cannot be written: %1").arg(why));
}

bool writeAllOf(const QByteArray &bytes, QIODevice &device)
{
    return writeAll(device, bytes.constData(), bytes.size());
}

} // namespace

bool writeFileDurably(const QString &path, const DeviceWriter &write, QString *error)
{
    const OutputKind kind = outputKind(path);
    if (kind != OutputKind::Missing && kind != OutputKind::Regular && kind != OutputKind::Other)
        return writeInPlace(path, write, kind, error);
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (!write(file, &why))
        cancelWith(file, &why, why.isEmpty() ? file.errorString() : why);
    else if (commitDurably(file, &why))
        return true;
    return failBecause(error, QStringLiteral("it cannot be written: %1").arg(why));
}

bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileDurably(
        path, [&bytes](QIODevice &device, QString *) { return writeAllOf(bytes, device); }, error);
}

bool writeFileInPlace(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeInPlace(
        path, [&bytes](QIODevice &device, QString *) { return writeAllOf(bytes, device); }, outputKind(path), error);
}

} // namespace v2
} // namespace lv
