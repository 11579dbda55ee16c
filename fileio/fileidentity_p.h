// What makes a file itself, however a path spells it: its device and inode,
// asked of a path or of an open handle. Writers compare identities to refuse
// an output that is one of their inputs, and the lock to know its own file.
#ifndef LV_FILEIDENTITY_P_H
#define LV_FILEIDENTITY_P_H

#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;

namespace lv {
inline namespace v2 {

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

} // namespace v2
} // namespace lv

#endif
