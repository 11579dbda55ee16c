// Building a slide library from many small slide files, against the least any
// program must do to put the same files into one file: open, read and close
// each, and write its bytes on. How building grows with the number of slides.
#include "benchratio.h"
#include "slidebuilder.h"

#include "LvImagesCore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kSlideSize = 2048;

// A slide file of kSlideSize bytes: the 31-byte header, vector records and an
// end record, padded with zeros. Only its size matters to building; it is a
// real slide all the same.
QByteArray slideFile(int seed)
{
    SlideBuilder builder(1000, 800);
    while (builder.size() + 8 + 2 <= kSlideSize)
        builder.vector(seed % 1000, 0, 999, (builder.size() + 6) % 800);
    return builder.end().build().leftJustified(kSlideSize, '\0');
}

// count slide files, made once per count and kept for the whole run.
const QStringList &slideFiles(int count)
{
    static QTemporaryDir root;
    static std::map<int, QStringList> made;
    QStringList &files = made[count];
    if (files.isEmpty()) {
        const QString dir = root.filePath(QString::number(count));
        QDir().mkpath(dir);
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/s%2.sld").arg(dir).arg(i, 6, 10, QLatin1Char('0'));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(slideFile(i)) != kSlideSize)
                qFatal("cannot make %s", qPrintable(path));
            files << path;
        }
    }
    return files;
}

QString outputPath(const char *name)
{
    static QTemporaryDir out;
    return out.filePath(QLatin1String(name));
}

void BM_BuildLibrary(benchmark::State &state)
{
    const QStringList &files = slideFiles(int(state.range(0)));
    const QString library = outputPath("built.slb");
    for (auto _ : state) {
        if (CLvImages::createSlideLibrary(files, library, nullptr) != 1)
            state.SkipWithError("the library was not built");
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * kSlideSize);
}

// The build lvimages runs: every file is read as a slide and every name
// checked before the library is written, which the host's build does not do.
void BM_BuildLibraryChecked(benchmark::State &state)
{
    const QStringList &files = slideFiles(int(state.range(0)));
    const QString library = outputPath("checked.slb");
    const lv::NameCodec names(lv::localeEncoding());
    for (auto _ : state) {
        if (!lv::buildSlideLibrary(files, library, lv::ChangeOptions{names}, lv::ProgressSink(), nullptr))
            state.SkipWithError("the library was not built");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * kSlideSize);
}

// Plain reads and writes: one open, one read and one close per file, writes
// of 64 KiB, nothing checked beyond the byte counts.
void BM_ConcatenateFiles(benchmark::State &state)
{
    const QStringList &files = slideFiles(int(state.range(0)));
    std::vector<QByteArray> paths;
    for (const QString &file : files)
        paths.push_back(QFile::encodeName(file));
    const QByteArray target = QFile::encodeName(outputPath("concatenated.bin"));
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int used = 0;
        for (const QByteArray &path : paths) {
            const int in = ::open(path.constData(), O_RDONLY);
            const ssize_t got = ::read(in, buffer.data() + used, kSlideSize);
            ::close(in);
            if (got != kSlideSize)
                state.SkipWithError("a slide file could not be read");
            used += kSlideSize;
            if (used + kSlideSize > int(buffer.size())) {
                if (::write(out, buffer.data(), size_t(used)) != used)
                    state.SkipWithError("the copy could not be written");
                used = 0;
            }
        }
        if (::write(out, buffer.data(), size_t(used)) != used)
            state.SkipWithError("the copy could not be written");
        ::close(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * kSlideSize);
}

BENCHMARK(BM_BuildLibrary)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLibraryChecked)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConcatenateFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

const lvbench::Ratio kBuild("build / concatenate, 10,000 x 2 KB", "BM_BuildLibrary/10000",
                            "BM_ConcatenateFiles/10000", 2.0);
const lvbench::Ratio kChecked("checked build / host's build, 10,000 x 2 KB", "BM_BuildLibraryChecked/10000",
                              "BM_BuildLibrary/10000", 1.5);

} // namespace
