// What the benchmarks of library changes share: the plain copy they are
// measured against, and the peak memory of one operation, taken in a child
// process: the child resets its resident high-water mark (VmHWM), runs the
// operation once and reports the mark, so the figure is the operation's own
// peak on top of what the process already held.
#ifndef LV_BENCH_BENCHPEAK_H
#define LV_BENCH_BENCHPEAK_H

#include <QString>

#include <functional>

namespace lvbench {

// Copies the file from into to (made anew) through one buffer of piece
// bytes with read(2) and write(2): the least any change must do that keeps
// the old file whole until the new one is.
bool copyPlainly(const QString &from, const QString &to, long piece);
// The same, then to taken down to the disk (fsync) before it is closed, and
// renamed over replaced: the least any change must do that also keeps its
// new library through a crash and puts it in the old one's place.
bool replaceDurably(const QString &from, const QString &to, const QString &replaced, long piece);

struct Peak {
    long startKiB = -1; // resident when the operation began
    long peakKiB = -1;  // the most resident while it ran
    bool ok = false;    // what the operation answered
};

Peak peakOfChild(const std::function<bool()> &operation);

} // namespace lvbench

#endif
