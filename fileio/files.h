// Writing output files whole or in place, telling whether two paths name one
// file, and naming the files of one run apart: what the library's writers,
// lvimages and lvview share, linked into each from this one static library
// (lvfileio). None of it is part of the library's API or exported from it.
#ifndef LV_FILEIO_FILES_H
#define LV_FILEIO_FILES_H

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>

class QIODevice;

namespace lv {
inline namespace v2 {

// Writes a whole file at path through a temporary file beside it, taken down
// to the disk and renamed over path only when every byte is written, so that
// path holds either what it held or the whole new file. What is not ours to
// replace is written in place instead, never renamed over nor synced: a path
// (symbolic links followed) that names a named pipe, a character device such
// as /dev/null, or a socket (connected to); a block device is refused. On
// failure answers false with "it cannot be written: WHY" in *error.
[[nodiscard]] bool writeFileDurably(const QString &path, const QByteArray &bytes, QString *error);
// The same for a file whose bytes a writer streams into the device; the
// writer answers false on failure, with the reason in *why when it knows one
// (else the device's error is taken).
using DeviceWriter = std::function<bool(QIODevice &device, QString *why)>;
[[nodiscard]] bool writeFileDurably(const QString &path, const DeviceWriter &write, QString *error);
// Writes bytes into the file at path in place, for a file another program
// made and holds open to read back (a thumbnail service's output): a regular
// file is truncated, written through, flushed and taken down to the disk (made
// anew where path names no file); a pipe, a device or a socket is written
// through as writeFileDurably writes it. On failure answers false with "it
// cannot be written: WHY" in *error, and the file may be left truncated or
// partly written.
[[nodiscard]] bool writeFileInPlace(const QString &path, const QByteArray &bytes, QString *error);

// Whether two paths name one existing file, however they are spelt: the
// same device and inode once symbolic links are followed, so a hard link or a
// symbolic link to a file is that file. False when either names no file.
bool sameFile(const QString &first, const QString &second);

// name, or, when an earlier file of the same run took it (case ignored, for
// file systems that ignore it), name with "~" and index + 1 before its
// extension (DOOR~7.sld), more tildes should even that be taken; taken then
// holds it.
QString distinctFileName(const QString &name, int index, QSet<QString> &taken);

} // namespace v2
} // namespace lv

#endif
