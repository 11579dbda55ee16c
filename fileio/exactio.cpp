// Exact reads and writes, and copying a range between devices in pieces.
#include "exactio_p.h"

#include <QByteArray>
#include <QIODevice>

namespace lv {
inline namespace v2 {

bool readExactly(QIODevice &from, void *to, qint64 count)
{
    // One read call, not repeated: a device that hands over fewer bytes at once, or answers -1 for
    // an error, counts as short.
    return from.read(static_cast<char *>(to), count) == count;
}

bool writeAll(QIODevice &to, const void *from, qint64 count)
{
    return to.write(static_cast<const char *>(from), count) == count;
}

CopyOutcome copyRange(QIODevice &from, QIODevice &to, qint64 count)
{
    // Sized to the first piece, which is the largest; with a count of 0 the loop never runs and
    // the copy answers Copied.
    QByteArray buffer(int(qMin(count, kCopyPieceSize)), Qt::Uninitialized);
    while (count > 0) {
        const qint64 piece = qMin(count, kCopyPieceSize);
        if (!readExactly(from, buffer.data(), piece))
            return CopyOutcome::ReadShort;
        if (!writeAll(to, buffer.constData(), piece))
            return CopyOutcome::WriteShort;
        // For 2.5 MiB the pieces are 1 MiB, 1 MiB, then 0.5 MiB.
        count -= piece;
    }
    return CopyOutcome::Copied;
}

} // namespace v2
} // namespace lv
