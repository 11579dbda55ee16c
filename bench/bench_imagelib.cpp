// Adding a 1 MiB entry to a 512 MiB image library and deleting it again, each
// beside copying the library once with plain reads and writes: the least that
// any change must do which keeps the old library whole until the new one is.
//
// Peak memory is measured apart from the timings, in a child process per
// operation: the child resets its resident high-water mark (VmHWM), runs the
// operation once and reports the mark, so the figure is the operation's own
// peak on top of what the process already held.
#include "LvImagesCore.h"
#include "benchpeak.h"
#include "benchratio.h"
#include "librarybuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>


namespace {

constexpr int kLibraryEntries = 512;
constexpr qint64 kEntryBytes = qint64(1) << 20;
constexpr qint64 kAddedBytes = qint64(1) << 20;
constexpr qint64 kCopyPiece = qint64(1) << 20;
constexpr qint64 kLibraryBytes = ImageLibraryFormat::entryAt(kLibraryEntries) + kEntryBytes * kLibraryEntries;

QByteArray filledBlock(qint64 size, int seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i >> 3) * 13 + seed);
    return bytes;
}

// The library (512 entries of 1 MiB each, written once for the whole run), the
// file added to it, and the directory the copies go to.
class Workspace
{
public:
    Workspace()
    {
        m_ok = m_dir.isValid() && writeLibrary() && writeAddedFile();
    }

    bool ok() const { return m_ok; }
    QString library() const { return m_dir.filePath(QStringLiteral("images.ilb")); }
    QString added() const { return m_dir.filePath(QStringLiteral("added.bin")); }
    QString copy() const { return m_dir.filePath(QStringLiteral("copy.ilb")); }

private:
    bool writeLibrary() const
    {
        QFile file(library());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The blocks are written apart, one after another, so that the
        // library never stands whole in memory.
        ImageLibraryBuilder builder;
        for (int i = 0; i < kLibraryEntries; ++i)
            builder.entryClaiming("entry" + QByteArray::number(i), 0, quint32(kEntryBytes));
        const QByteArray head = builder.directory();
        if (file.write(head) != head.size())
            return false;
        const QByteArray data = filledBlock(kEntryBytes, 1);
        for (int i = 0; i < kLibraryEntries; ++i) {
            if (file.write(data) != data.size())
                return false;
        }
        return file.size() == kLibraryBytes;
    }

    bool writeAddedFile() const
    {
        QFile file(added());
        const QByteArray data = filledBlock(kAddedBytes, 2);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

Workspace &workspace()
{
    static Workspace space;
    return space;
}

bool addEntry()
{
    return CLvImages::LVLB_AddImageLib(workspace().library(), QStringLiteral("added"), workspace().added(),
                                       quint16(lv::ImageType::Bitmap)) == 1;
}

bool deleteEntry()
{
    return CLvImages::LVLB_DelImageLib(workspace().library(), QStringLiteral("added")) == 1;
}

// The baseline: the library copied once through one buffer with read(2) and
// write(2).
bool copyLibrary()
{
    return lvbench::copyPlainly(workspace().library(), workspace().copy(), kCopyPiece);
}

bool librarySizeIs(qint64 bytes)
{
    return QFile(workspace().library()).size() == bytes;
}

void BM_AddEntry(benchmark::State &state)
{
    if (!workspace().ok())
        return state.SkipWithError("the 512 MiB library cannot be written");
    for (auto _ : state) {
        if (!addEntry() || !librarySizeIs(kLibraryBytes + ImageLibraryFormat::kEntrySize + kAddedBytes))
            return state.SkipWithError("adding failed");
        state.PauseTiming();
        const bool restored = deleteEntry();
        state.ResumeTiming();
        if (!restored)
            return state.SkipWithError("deleting failed");
    }
    state.SetBytesProcessed(state.iterations() * kLibraryBytes);
}

void BM_DeleteEntry(benchmark::State &state)
{
    if (!workspace().ok())
        return state.SkipWithError("the 512 MiB library cannot be written");
    for (auto _ : state) {
        state.PauseTiming();
        const bool added = addEntry();
        state.ResumeTiming();
        if (!added)
            return state.SkipWithError("adding failed");
        if (!deleteEntry() || !librarySizeIs(kLibraryBytes))
            return state.SkipWithError("deleting failed");
    }
    state.SetBytesProcessed(state.iterations() * kLibraryBytes);
}

void BM_CopyLibrary(benchmark::State &state)
{
    if (!workspace().ok())
        return state.SkipWithError("the 512 MiB library cannot be written");
    for (auto _ : state) {
        if (!copyLibrary())
            return state.SkipWithError("copying failed");
        state.PauseTiming();
        QFile::remove(workspace().copy());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLibraryBytes);
}

enum class Operation { Add, Delete, Copy };

void BM_PeakMemory(benchmark::State &state, Operation operation)
{
    if (!workspace().ok())
        return state.SkipWithError("the 512 MiB library cannot be written");
    for (auto _ : state) {
        if (operation == Operation::Delete && !addEntry())
            return state.SkipWithError("adding failed");
        const lvbench::Peak peak = lvbench::peakOfChild(operation == Operation::Add      ? addEntry
                                      : operation == Operation::Delete ? deleteEntry
                                                                        : copyLibrary);
        if (operation == Operation::Add)
            deleteEntry();
        QFile::remove(workspace().copy());
        if (!peak.ok || !librarySizeIs(kLibraryBytes))
            return state.SkipWithError("the operation failed in the child process");
        state.counters["start_MiB"] = peak.startKiB / 1024.0;
        state.counters["peak_MiB"] = peak.peakKiB / 1024.0;
        state.counters["growth_MiB"] = (peak.peakKiB - peak.startKiB) / 1024.0;
    }
}

} // namespace

BENCHMARK(BM_AddEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_PeakMemory, add, Operation::Add)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, delete, Operation::Delete)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, copy, Operation::Copy)->Unit(benchmark::kMillisecond)->Iterations(1);

static const lvbench::Ratio kAdd("512 MiB: add 1 MiB entry / plain copy", "BM_AddEntry/iterations:3",
                                 "BM_CopyLibrary/iterations:3", 1.3);
static const lvbench::Ratio kDelete("512 MiB: delete 1 MiB entry / plain copy", "BM_DeleteEntry/iterations:3",
                                    "BM_CopyLibrary/iterations:3", 1.3);
