// Reading and writing exact counts of bytes between devices: a short read or
// write is a failure, never a smaller result, and a range moves in pieces of
// one bounded size however long it is. Both library writers copy through here.
#ifndef LV_EXACTIO_P_H
#define LV_EXACTIO_P_H

#include <QtGlobal>

class QIODevice;

namespace lv {
inline namespace v2 {

// Data is copied through a buffer of at most this size, however much there is
// to copy: large pieces keep the calls few on a library of hundreds of MiB,
// and one piece stays far below what a change may hold in memory.
constexpr qint64 kCopyPieceSize = qint64(1) << 20;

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

} // namespace v2
} // namespace lv

#endif
