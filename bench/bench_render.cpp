// lvimages render as whole processes, in wall time: every entry of a
// 300-entry slide library drawn to PNG on one thread and on two, and one
// slide drawn by lvimages against a bare QPainter program (barepainter.cpp)
// drawing the same lines and polygons into a QImage and saving the PNG. Each
// under three choices of Qt's drawing routines (QT_NO_CPU_FEATURE): not set,
// so that lvimages chooses; "avx2", Qt's SSE2 routines; and set empty, Qt's
// own choice, AVX2 on this machine. BM_ToolStart is what running lvimages
// again costs.
#include "LvImagesCore.h"
#include "benchratio.h"
#include "slidebuilder.h"

#include <QDir>
#include <QFile>
#include <QDataStream>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include <sys/resource.h>

namespace {

constexpr int kEntries = 300;
constexpr int kColours = 16;
constexpr int kStrokesPerColour = 250; // 4,000 short lines a slide
constexpr int kPolygonsPerColour = 2;  // 32 solid fills a slide

// A 4096 x 3000 slide drawn 1024 pixels wide (render's default) is 750 rows
// tall; fitted into (0, 0)-(1023, 749) it is height-bound: 1022 x 749 at
// scale min(1022 / 4096, 749 / 3000), its Y axis up from row 749.
constexpr int kSlideWidth = 4096;
constexpr int kSlideHeight = 3000;
constexpr int kPictureWidth = 1024;
constexpr int kPictureHeight = 750;
constexpr int kWindowWidth = 1022;
constexpr int kWindowHeight = 749;
const double kScale = std::min(double(kWindowWidth) / kSlideWidth, double(kWindowHeight) / kSlideHeight);

enum Dispatch {
    Unset, // lvimages chooses
    Sse2,  // QT_NO_CPU_FEATURE=avx2
    QtOwn, // QT_NO_CPU_FEATURE set empty
};

QRgb paletteRgb(int number)
{
    const uint32_t value = LVDR_ColorRef(short(number));
    return qRgb(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// The slide, and the same drawing as barepainter's operations.
struct Drawing {
    QByteArray slide;
    QByteArray operations;
};

// Short strokes (up to 64 dots each way) and small polygons of 3 to 6
// vertices, in 16 colours: the detail, hatching and fills of a drawing.
Drawing realisticDrawing(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(64, kSlideWidth - 65), y(64, kSlideHeight - 65), step(-64, 64), corners(3, 6);
    const auto scaled = [](int v) { return qint32(double(v) * kScale); };
    SlideBuilder slide(kSlideWidth, kSlideHeight);
    Drawing drawing;
    QDataStream ops(&drawing.operations, QIODevice::WriteOnly);
    ops.setVersion(QDataStream::Qt_5_15);
    ops << qint32(kPictureWidth) << qint32(kPictureHeight) << quint32(qRgb(0, 0, 0)) << qint32(kWindowWidth)
        << qint32(kWindowHeight) << qint32(0) << qint32(kWindowHeight);
    for (int c = 0; c < kColours; ++c) {
        const int number = c < 6 ? c + 1 : c + 2; // 1 to 17 without 7
        slide.colour(number);
        ops << qint32(0) << quint32(paletteRgb(number));
        for (int p = 0; p < kPolygonsPerColour; ++p) {
            const int count = corners(random);
            const int cx = x(random), cy = y(random);
            slide.fill(count, -1);
            ops << qint32(2) << qint32(count);
            for (int v = 0; v < count; ++v) {
                const int vx = cx + step(random), vy = cy + step(random);
                slide.fill(vx, vy);
                ops << scaled(vx) << scaled(vy);
            }
            slide.fill(0, -1);
        }
        for (int s = 0; s < kStrokesPerColour; ++s) {
            const int x1 = x(random), y1 = y(random), x2 = x1 + step(random), y2 = y1 + step(random);
            slide.vector(x1, y1, x2, y2);
            ops << qint32(1) << scaled(x1) << scaled(y1) << scaled(x2) << scaled(y2);
        }
    }
    drawing.slide = slide.end().build();
    return drawing;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// Built once: a slide, its operations, and a library of kEntries slides.
class Fixture
{
public:
    static const Fixture &get()
    {
        static const Fixture fixture;
        return fixture;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    Fixture()
    {
        const Drawing one = realisticDrawing(1);
        writeFile(path(QStringLiteral("one.sld")), one.slide);
        writeFile(path(QStringLiteral("one.ops")), one.operations);
        QStringList files;
        QDir().mkpath(path(QStringLiteral("slides")));
        for (int i = 0; i < kEntries; ++i) {
            files << path(QStringLiteral("slides/S%1.sld").arg(i, 3, 10, QLatin1Char('0')));
            writeFile(files.back(), realisticDrawing(100 + unsigned(i)).slide);
        }
        QString why;
        if (!lv::buildSlideLibrary(files, path(QStringLiteral("drawings.slb")), {}, &why))
            std::abort();
    }

    QTemporaryDir m_dir;
};

QProcessEnvironment environment(Dispatch dispatch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("QT_NO_CPU_FEATURE"));
    if (dispatch == Sse2)
        environment.insert(QStringLiteral("QT_NO_CPU_FEATURE"), QStringLiteral("avx2"));
    if (dispatch == QtOwn)
        environment.insert(QStringLiteral("QT_NO_CPU_FEATURE"), QString());
    return environment;
}

bool run(const QString &program, const QStringList &arguments, Dispatch dispatch)
{
    QProcess process;
    process.setProcessEnvironment(environment(dispatch));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The two pictures of one slide, lvimages' and the bare program's, compared
// once before the runs.
bool barePictureIsTheSame()
{
    const Fixture &f = Fixture::get();
    const QString tool = f.path(QStringLiteral("tool.png")), bare = f.path(QStringLiteral("bare.png"));
    return run(QStringLiteral(LVIMAGES_TOOL), {QStringLiteral("render"), f.path(QStringLiteral("one.sld")), QStringLiteral("-o"), tool,
                                                QStringLiteral("--force")},
               Sse2)
           && run(QStringLiteral(BAREPAINTER), {f.path(QStringLiteral("one.ops")), bare}, Sse2)
           && QImage(tool).convertToFormat(QImage::Format_RGB32) == QImage(bare).convertToFormat(QImage::Format_RGB32);
}

// CPU seconds that finished child processes have used so far.
double childCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// lvimages' own CPU time per picture, beside the wall time: on a machine
// shared with other work, two threads can be only as much faster as the
// second core is free.
void BM_ToolRenderLibrary(benchmark::State &state)
{
    const Fixture &f = Fixture::get();
    const QString out = f.path(QStringLiteral("library/"));
    const QStringList arguments{QStringLiteral("render"), QStringLiteral("--all"), f.path(QStringLiteral("drawings.slb")),
                                QStringLiteral("-o"), out, QStringLiteral("-j"), QString::number(state.range(0)),
                                QStringLiteral("--force")};
    const double cpuBefore = childCpuSeconds();
    for (auto _ : state) {
        if (!run(QStringLiteral(LVIMAGES_TOOL), arguments, Dispatch(state.range(1))))
            state.SkipWithError("lvimages render failed");
    }
    state.counters["pictures"] = double(QDir(out).entryList(QDir::Files).size());
    state.counters["tool_cpu_ms_per_picture"] = (childCpuSeconds() - cpuBefore) * 1e3 / kEntries / double(state.iterations());
}
BENCHMARK(BM_ToolRenderLibrary)
    ->ArgNames({"jobs", "dispatch"})
    ->ArgsProduct({{1, 2}, {Unset, Sse2, QtOwn}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ToolRenderOne(benchmark::State &state)
{
    const Fixture &f = Fixture::get();
    const QStringList arguments{QStringLiteral("render"), f.path(QStringLiteral("one.sld")), QStringLiteral("-o"),
                                f.path(QStringLiteral("tool.png")), QStringLiteral("--force")};
    for (auto _ : state) {
        if (!run(QStringLiteral(LVIMAGES_TOOL), arguments, Dispatch(state.range(0))))
            state.SkipWithError("lvimages render failed");
    }
}
BENCHMARK(BM_ToolRenderOne)->ArgName("dispatch")->DenseRange(Unset, QtOwn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BarePainterOne(benchmark::State &state)
{
    const Fixture &f = Fixture::get();
    const QStringList arguments{f.path(QStringLiteral("one.ops")), f.path(QStringLiteral("bare.png"))};
    for (auto _ : state) {
        if (!run(QStringLiteral(BAREPAINTER), arguments, Dispatch(state.range(0))))
            state.SkipWithError("barepainter failed");
    }
    static const bool same = barePictureIsTheSame();
    state.counters["same_pixels"] = same ? 1 : 0;
}
BENCHMARK(BM_BarePainterOne)->ArgName("dispatch")->DenseRange(Unset, QtOwn)->Unit(benchmark::kMillisecond)->UseRealTime();

// What running lvimages again costs: a process that starts Qt and stops.
void BM_ToolStart(benchmark::State &state)
{
    for (auto _ : state) {
        if (!run(QStringLiteral(LVIMAGES_TOOL), {QStringLiteral("--version")}, Sse2))
            state.SkipWithError("lvimages --version failed");
    }
}
BENCHMARK(BM_ToolStart)->Unit(benchmark::kMillisecond)->UseRealTime();

using lvbench::Clock;
using lvbench::Ratio;
// Two threads against one: at least 1.8 times as fast is 1 / 1.8 of the time.
const Ratio kThreads("library, 2 threads / 1 (lvimages' choice)", "BM_ToolRenderLibrary/jobs:2/dispatch:0/real_time",
                     "BM_ToolRenderLibrary/jobs:1/dispatch:0/real_time", 1 / 1.8, Clock::Wall);
const Ratio kThreadsSse2("library, 2 threads / 1 (SSE2)", "BM_ToolRenderLibrary/jobs:2/dispatch:1/real_time",
                         "BM_ToolRenderLibrary/jobs:1/dispatch:1/real_time", 1 / 1.8, Clock::Wall);
const Ratio kThreadsAvx2("library, 2 threads / 1 (AVX2)", "BM_ToolRenderLibrary/jobs:2/dispatch:2/real_time",
                         "BM_ToolRenderLibrary/jobs:1/dispatch:2/real_time", 1 / 1.8, Clock::Wall);
const Ratio kLibraryChoice("library, 2 threads, lvimages' choice / AVX2", "BM_ToolRenderLibrary/jobs:2/dispatch:0/real_time",
                           "BM_ToolRenderLibrary/jobs:2/dispatch:2/real_time", 0, Clock::Wall);
const Ratio kLibrarySse2("library, 2 threads, SSE2 / AVX2", "BM_ToolRenderLibrary/jobs:2/dispatch:1/real_time",
                         "BM_ToolRenderLibrary/jobs:2/dispatch:2/real_time", 0, Clock::Wall);
const Ratio kOne("one slide, lvimages / bare QPainter (lvimages' choice)", "BM_ToolRenderOne/dispatch:0/real_time",
                 "BM_BarePainterOne/dispatch:0/real_time", 0, Clock::Wall);
const Ratio kOneSse2("one slide, lvimages / bare QPainter (SSE2)", "BM_ToolRenderOne/dispatch:1/real_time",
                     "BM_BarePainterOne/dispatch:1/real_time", 0, Clock::Wall);
const Ratio kOneAvx2("one slide, lvimages / bare QPainter (AVX2)", "BM_ToolRenderOne/dispatch:2/real_time",
                     "BM_BarePainterOne/dispatch:2/real_time", 0, Clock::Wall);
const Ratio kOneChoice("one slide, lvimages' choice / AVX2", "BM_ToolRenderOne/dispatch:0/real_time",
                       "BM_ToolRenderOne/dispatch:2/real_time", 0, Clock::Wall);

} // namespace
