// Adding one 2 KiB slide to a slide library of 2 KiB slides, in the middle of
// its directory, and deleting it again, each beside copying the library once
// with plain reads and writes: the least that any change must do which keeps
// the old library whole until the new one is. Libraries of 1,000, 10,000 and
// 100,000 entries show how the cost grows with the library.
//
// Peak memory is measured apart from the timings, in a child process per
// operation, as bench_imagelib measures it: the child resets its resident
// high-water mark (VmHWM), runs the operation once and reports the mark, so
// the figure is the operation's own peak on top of what the process held.
#include "LvImagesCore.h"
#include "benchpeak.h"
#include "benchratio.h"
#include "formatkit.h"
#include "slidebuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>


namespace {

constexpr int kSlideSize = 2048;
constexpr qint64 kCopyPiece = qint64(1) << 20;

// A slide of kSlideSize bytes: vectors, an end record, zero padding.
QByteArray slideFile(int seed)
{
    SlideBuilder builder(1000, 800);
    while (builder.size() + 8 + 2 <= kSlideSize)
        builder.vector(seed % 1000, 0, 999, (builder.size() + 6) % 800);
    return builder.end().build().leftJustified(kSlideSize, '\0');
}

// One library of entries slides, written once for the whole run: header,
// directory, then the slides one after another, so that it never stands
// whole in memory; the slide file that is added; where the copies go.
class Workspace
{
public:
    explicit Workspace(int entries)
        : m_entries(entries)
    {
        m_ok = m_dir.isValid() && writeLibrary() && writeAddedFile();
    }

    bool ok() const { return m_ok; }
    int entries() const { return m_entries; }
    qint64 librarySize() const
    {
        return SlideLibraryFormat::entryAt(m_entries + 1) + qint64(kSlideSize) * m_entries;
    }
    QString library() const { return m_dir.filePath(QStringLiteral("plan.slb")); }
    QString added() const { return m_dir.filePath(QStringLiteral("added.sld")); }
    QString copy() const { return m_dir.filePath(QStringLiteral("copy.slb")); }

private:
    bool writeLibrary() const
    {
        QFile file(library());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const quint32 dataStart = quint32(SlideLibraryFormat::entryAt(m_entries + 1));
        QByteArray directory = SlideLibraryFormat::signature() + SlideLibraryFormat::headerTail();
        for (int i = 0; i < m_entries; ++i) {
            directory += fixedField("SLIDE_" + QByteArray::number(i).rightJustified(6, '0'),
                                    SlideLibraryFormat::kNameSize);
            directory += le32(dataStart + quint32(i) * kSlideSize);
        }
        directory += fixedField(QByteArray(), SlideLibraryFormat::kNameSize) + le32(dataStart);
        if (file.write(directory) != directory.size())
            return false;
        for (int i = 0; i < m_entries; ++i) {
            const QByteArray slide = slideFile(i);
            if (file.write(slide) != slide.size())
                return false;
        }
        return file.size() == librarySize();
    }

    bool writeAddedFile() const
    {
        QFile file(added());
        const QByteArray slide = slideFile(7);
        return file.open(QIODevice::WriteOnly) && file.write(slide) == slide.size();
    }

    QTemporaryDir m_dir;
    const int m_entries;
    bool m_ok = false;
};

Workspace &workspace(int entries)
{
    static std::map<int, std::unique_ptr<Workspace>> spaces;
    std::unique_ptr<Workspace> &space = spaces[entries];
    if (!space)
        space = std::make_unique<Workspace>(entries);
    return *space;
}

const lv::NameCodec &names()
{
    static const lv::NameCodec codec(lv::localeEncoding());
    return codec;
}

// The slide goes in the middle of the directory, so that the change moves
// half the entries on either side.
bool addSlide(const Workspace &space)
{
    return lv::addLibraryEntries(space.library(), {{QStringLiteral("ADDED"), space.added()}},
                                 space.entries() / 2 + 1, lv::ChangeOptions{names()}, lv::ExistingName::Refused, nullptr);
}

bool deleteSlide(const Workspace &space)
{
    return lv::deleteLibraryEntries(space.library(), QStringLiteral("ADDED"), lv::ChangeOptions{names()}, nullptr).has_value();
}

// The baseline: the library copied once through one buffer with read(2) and
// write(2).
bool copyLibrary(const Workspace &space)
{
    return lvbench::copyPlainly(space.library(), space.copy(), kCopyPiece);
}

// The floor of a crash-proof change: the library copied as above, taken down
// to the disk and renamed over itself, so that its old pages go as a
// change's old library's do.
bool replaceLibrary(const Workspace &space)
{
    return lvbench::replaceDurably(space.library(), space.copy(), space.library(), kCopyPiece);
}

bool librarySizeIs(const Workspace &space, qint64 bytes)
{
    return QFile(space.library()).size() == bytes;
}

qint64 grownSize(const Workspace &space)
{
    return space.librarySize() + SlideLibraryFormat::kEntrySize + kSlideSize;
}

void BM_AddSlide(benchmark::State &state)
{
    Workspace &space = workspace(int(state.range(0)));
    if (!space.ok())
        return state.SkipWithError("the library cannot be written");
    for (auto _ : state) {
        if (!addSlide(space) || !librarySizeIs(space, grownSize(space)))
            return state.SkipWithError("adding failed");
        state.PauseTiming();
        const bool restored = deleteSlide(space);
        state.ResumeTiming();
        if (!restored)
            return state.SkipWithError("deleting failed");
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * space.librarySize());
}

void BM_DeleteSlide(benchmark::State &state)
{
    Workspace &space = workspace(int(state.range(0)));
    if (!space.ok())
        return state.SkipWithError("the library cannot be written");
    for (auto _ : state) {
        state.PauseTiming();
        const bool added = addSlide(space);
        state.ResumeTiming();
        if (!added)
            return state.SkipWithError("adding failed");
        if (!deleteSlide(space) || !librarySizeIs(space, space.librarySize()))
            return state.SkipWithError("deleting failed");
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * space.librarySize());
}

void BM_CopyLibrary(benchmark::State &state)
{
    Workspace &space = workspace(int(state.range(0)));
    if (!space.ok())
        return state.SkipWithError("the library cannot be written");
    for (auto _ : state) {
        if (!copyLibrary(space))
            return state.SkipWithError("copying failed");
        state.PauseTiming();
        QFile::remove(space.copy());
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * space.librarySize());
}

void BM_ReplaceLibraryDurably(benchmark::State &state)
{
    Workspace &space = workspace(int(state.range(0)));
    if (!space.ok())
        return state.SkipWithError("the library cannot be written");
    for (auto _ : state) {
        if (!replaceLibrary(space) || !librarySizeIs(space, space.librarySize()))
            return state.SkipWithError("replacing failed");
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * space.librarySize());
}

enum class Operation { Add, Delete, Copy };

void BM_PeakMemory(benchmark::State &state, Operation operation)
{
    Workspace &space = workspace(int(state.range(0)));
    if (!space.ok())
        return state.SkipWithError("the library cannot be written");
    for (auto _ : state) {
        if (operation == Operation::Delete && !addSlide(space))
            return state.SkipWithError("adding failed");
        const lvbench::Peak peak = lvbench::peakOfChild([&space, operation] {
            return operation == Operation::Add      ? addSlide(space)
                   : operation == Operation::Delete ? deleteSlide(space)
                                                     : copyLibrary(space);
        });
        if (operation == Operation::Add)
            deleteSlide(space);
        QFile::remove(space.copy());
        if (!peak.ok || !librarySizeIs(space, space.librarySize()))
            return state.SkipWithError("the operation failed in the child process");
        state.counters["start_MiB"] = peak.startKiB / 1024.0;
        state.counters["peak_MiB"] = peak.peakKiB / 1024.0;
        state.counters["growth_MiB"] = (peak.peakKiB - peak.startKiB) / 1024.0;
    }
}

} // namespace

BENCHMARK(BM_AddSlide)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSlide)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLibrary)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceLibraryDurably)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, add, Operation::Add)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, delete, Operation::Delete)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, copy, Operation::Copy)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

static const lvbench::Ratio kAdd("10,000 x 2 KiB: add one slide / plain copy", "BM_AddSlide/10000",
                                 "BM_CopyLibrary/10000", 1.3);
static const lvbench::Ratio kDelete("10,000 x 2 KiB: delete one slide / plain copy", "BM_DeleteSlide/10000",
                                    "BM_CopyLibrary/10000", 1.3);
static const lvbench::Ratio kAddLarge("100,000 x 2 KiB: add one slide / plain copy", "BM_AddSlide/100000",
                                      "BM_CopyLibrary/100000", 1.3);
static const lvbench::Ratio kDeleteLarge("100,000 x 2 KiB: delete one slide / plain copy", "BM_DeleteSlide/100000",
                                         "BM_CopyLibrary/100000", 1.3);
static const lvbench::Ratio kAddDurable("10,000 x 2 KiB: add one slide / durable replacement", "BM_AddSlide/10000",
                                        "BM_ReplaceLibraryDurably/10000", 1.3);
static const lvbench::Ratio kDeleteDurable("10,000 x 2 KiB: delete one slide / durable replacement",
                                           "BM_DeleteSlide/10000", "BM_ReplaceLibraryDurably/10000", 1.3);
