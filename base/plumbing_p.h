// The plumbing every reader and writer shares: the one way a failure's reason
// is handed up, and writing files so that they survive: every byte checked,
// data copied between devices in pieces of one size, a QSaveFile taken down
// to the disk before it is renamed into place. Both library writers and the
// tool's output files go through here.
#ifndef LV_PLUMBING_P_H
#define LV_PLUMBING_P_H

#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;
class QIODevice;
class QSaveFile;

namespace lv {
inline namespace v1 {

// Data is copied through a buffer of at most this size, however much there is
// to copy: large pieces keep the calls few on a library of hundreds of MiB,
// and one piece stays far below what a change may hold in memory.
constexpr qint64 kCopyPieceSize = qint64(1) << 20;

// Puts why into *error, when there is an error to fill, and answers false, so
// that a failure site reads `return failWith(error, ...)`.
inline bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// What makes a file itself, however a path spells it: its device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};
// The identity of the file at path, symbolic links followed; none when there
// is no such file.
std::optional<FileIdentity> fileIdentity(const QString &path);
// The identity of an open file, asked of its handle.
std::optional<FileIdentity> fileIdentity(const QFile &file);

// Exactly count bytes, or false: a short read or write is a failure.
[[nodiscard]] bool readExactly(QIODevice &from, void *to, qint64 count);
[[nodiscard]] bool writeAll(QIODevice &to, const void *from, qint64 count);

enum class CopyOutcome {
    Copied,
    ReadShort,  // the source gave fewer bytes than asked for
    WriteShort, // the target took fewer bytes than given
};

// Moves exactly count bytes from from's position to to's, a piece at a time.
[[nodiscard]] CopyOutcome copyRange(QIODevice &from, QIODevice &to, qint64 count);

// Flushes file, takes its bytes down to the disk and renames it into place.
// On failure the writing is cancelled, nothing is renamed, and *why holds what
// the system said.
[[nodiscard]] bool commitDurably(QSaveFile &file, QString *why);

} // namespace v1
} // namespace lv

#endif
