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
#include "benchratio.h"
#include "formatkit.h"
#include "slidebuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
                                 space.entries() / 2 + 1, names(), lv::ExistingName::Refused, nullptr);
}

bool deleteSlide(const Workspace &space)
{
    return lv::deleteLibraryEntries(space.library(), QStringLiteral("ADDED"), names(), nullptr, nullptr);
}

// The baseline: the library copied once through one buffer with read(2) and
// write(2).
bool copyLibrary(const Workspace &space)
{
    const int from = ::open(QFile::encodeName(space.library()).constData(), O_RDONLY);
    const int to = ::open(QFile::encodeName(space.copy()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(kCopyPiece);
    bool ok = from >= 0 && to >= 0;
    while (ok) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(to, buffer.data(), size_t(got)) == got;
    }
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ok = ::close(to) == 0 && ok;
    return ok;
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

// A "Vm...:" line of /proc/self/status, in KiB; -1 when it is not there.
long statusKiB(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kiB = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) {
            kiB = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kiB;
}

// Writing 5 to clear_refs sets the high-water mark to the present resident size.
bool resetHighWaterMark()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    const bool reset = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return reset;
}

struct Peak {
    long startKiB = -1; // resident when the operation began
    long peakKiB = -1;  // the most resident while it ran
    bool ok = false;
};

Peak peakOfChild(const std::function<bool()> &operation)
{
    Peak peak;
    int channel[2];
    if (::pipe(channel) != 0)
        return peak;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Peak measured;
        if (resetHighWaterMark()) {
            measured.startKiB = statusKiB("VmRSS:");
            measured.ok = operation();
            measured.peakKiB = statusKiB("VmHWM:");
        }
        const bool sent = ::write(channel[1], &measured, sizeof measured) == ssize_t(sizeof measured);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    if (child > 0) {
        if (::read(channel[0], &peak, sizeof peak) != ssize_t(sizeof peak))
            peak = Peak();
        ::waitpid(child, nullptr, 0);
    }
    ::close(channel[0]);
    return peak;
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
        const Peak peak = peakOfChild([&space, operation] {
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
