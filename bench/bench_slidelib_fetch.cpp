// Fetching the last slide by name from a slide library, through the host's
// entry point and through the core, beside the least that any reader must do:
// read the directory in one read and the slide in another. Libraries of 1,000,
// 10,000 and 100,000 entries show how the cost grows with the directory. A
// library of Big5 names shows what a name outside ASCII costs the core, which
// must then tell the names' encoding from all of them first.
#include "LvImagesCore.h"
#include "benchratio.h"
#include "librarybuilder.h"
#include "namewords.h"
#include "slidebuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// A small slide: header, a handful of vectors and the end record.
QByteArray slideBytes(int seed)
{
    SlideBuilder builder(1000, 750);
    for (int i = 0; i < 6; ++i)
        builder.vector((seed + i * 37) % 1000, i * 100, 999 - i * 50, (seed * 7 + i) % 750);
    return builder.end().build();
}

enum class Names { Ascii, Big5 };

// Big5 names are the test kit's Traditional Chinese words, each with a number.
QByteArray entryName(Names names, int index)
{
    const QByteArray stem = names == Names::Ascii
                                ? QByteArray("SLIDE_")
                                : NameWords::encodedWords(NameWords::Language::TraditionalChinese, 1, index).first();
    return stem + QByteArray::number(index).rightJustified(6, '0');
}

struct Library {
    QString path;
    QString lastName;
    qint64 directoryBytes = 0;
    qint64 lastPosition = 0;
    qint64 lastSize = 0;
};

// Each library is written once per run, in a directory that goes with it.
const Library &libraryOf(int entries, Names names = Names::Ascii)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, Names>, Library> libraries;
    auto found = libraries.find({entries, names});
    if (found != libraries.end())
        return found->second;

    Library library;
    library.path = dir.filePath(QStringLiteral("bench%1-%2.slb").arg(entries).arg(int(names)));
    library.lastName = QTextCodec::codecForName("Big5")->toUnicode(entryName(names, entries - 1));
    SlideLibraryBuilder builder;
    for (int i = 0; i < entries; ++i)
        builder.slide(entryName(names, i), slideBytes(i));
    library.directoryBytes = builder.positionOf(0);
    library.lastPosition = builder.positionOf(entries - 1);
    library.lastSize = slideBytes(entries - 1).size();
    const QByteArray bytes = builder.build();
    QFile file(library.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the benchmark library");
    return libraries.emplace(std::make_pair(entries, names), library).first->second;
}

void BM_HostFetchLast(benchmark::State &state)
{
    const Library &library = libraryOf(int(state.range(0)));
    for (auto _ : state) {
        C_SLD sld;
        if (!CLvImages::LVLB_GetSLD(sld, library.path, library.lastName))
            state.SkipWithError("the last slide was not found");
        benchmark::DoNotOptimize(sld.slide.data);
    }
    state.SetComplexityN(state.range(0));
}

void BM_CoreFetchLast(benchmark::State &state)
{
    const Library &library = libraryOf(int(state.range(0)));
    for (auto _ : state) {
        C_SLD sld;
        if (!lv::fetchLibrarySlide(library.path, library.lastName, lv::NameEncoding::automatic(), &sld.slide, nullptr))
            state.SkipWithError("the last slide was not found");
        benchmark::DoNotOptimize(sld.slide.data);
    }
    state.SetComplexityN(state.range(0));
}

void BM_CoreFetchLastBig5(benchmark::State &state)
{
    const Library &library = libraryOf(int(state.range(0)), Names::Big5);
    for (auto _ : state) {
        C_SLD sld;
        if (!lv::fetchLibrarySlide(library.path, library.lastName, lv::NameEncoding::automatic(), &sld.slide, nullptr))
            state.SkipWithError("the last slide was not found");
        benchmark::DoNotOptimize(sld.slide.data);
    }
}

// Open, the directory in one read, the slide in another, close.
void BM_TwoReads(benchmark::State &state)
{
    const Library &library = libraryOf(int(state.range(0)));
    QByteArray directory(int(library.directoryBytes), Qt::Uninitialized);
    QByteArray slide(int(library.lastSize), Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(library.path);
        if (!file.open(QIODevice::ReadOnly) || file.read(directory.data(), directory.size()) != directory.size()
            || !file.seek(library.lastPosition) || file.read(slide.data(), slide.size()) != slide.size())
            state.SkipWithError("the library cannot be read");
        benchmark::DoNotOptimize(directory.data());
        benchmark::DoNotOptimize(slide.data());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_HostFetchLast)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_CoreFetchLast)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_CoreFetchLastBig5)->Arg(10000);
BENCHMARK(BM_TwoReads)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

const lvbench::Ratio kHostRatio("host fetch of the last of 10,000 / two reads", "BM_HostFetchLast/10000",
                                "BM_TwoReads/10000", 3.0);
const lvbench::Ratio kCoreRatio("core fetch of the last of 10,000 / two reads", "BM_CoreFetchLast/10000",
                                "BM_TwoReads/10000", 3.0);
const lvbench::Ratio kBig5Ratio("core fetch of the last of 10,000 Big5 names / two reads",
                                "BM_CoreFetchLastBig5/10000", "BM_TwoReads/10000");
// How each grows with the directory, beside how the least work grows: past
// the caches, reading alone grows faster than the entries.
const lvbench::Ratio kHostGrowth("host fetch: 100,000 entries / 1,000", "BM_HostFetchLast/100000",
                                 "BM_HostFetchLast/1000");
const lvbench::Ratio kCoreGrowth("core fetch: 100,000 entries / 1,000", "BM_CoreFetchLast/100000",
                                 "BM_CoreFetchLast/1000");
const lvbench::Ratio kReadGrowth("two reads: 100,000 entries / 1,000", "BM_TwoReads/100000", "BM_TwoReads/1000");

} // namespace
