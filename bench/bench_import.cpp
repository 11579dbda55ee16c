// Slides from drawings. A DXF of about 50 MB in the shape of real work
// (hundreds of thousands of lines and arcs, thousands of inserts of a few
// blocks) imported beside two baselines of the same file: a bare walk of its
// group codes (every code parsed, every value found), the least any reader
// does; and ezdxf reading it (python3-ezdxf, a whole process), where it is
// installed. And a folder of 1,000 small drawings made into a slide library
// on one thread and on two, beside the same drawings converted in memory on
// one and two.
#include "LvImagesCore.h"
#include "benchratio.h"
#include "dxfbuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// About 50 MB of groups.
constexpr int kLines = 540000;
constexpr int kArcs = 80000;
constexpr int kInserts = 5000;
constexpr int kSmallDrawings = 1000;

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 4);
}

// The groups of one entity, in the text form: "CODE\nVALUE\n" a group.
void entity(QByteArray &out, std::initializer_list<std::pair<int, QByteArray>> groups)
{
    for (const auto &[code, value] : groups) {
        out += QByteArray::number(code);
        out += '\n';
        out += value;
        out += '\n';
    }
}

QByteArray largeDrawing()
{
    QByteArray out;
    out.reserve(56 << 20);
    entity(out, {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}});
    entity(out, {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
    for (const char *layer : {"0", "WALLS", "DOORS", "FURNITURE", "TEXT"})
        entity(out, {{0, "LAYER"}, {2, layer}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}});
    entity(out, {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}});
    for (int b = 0; b < 8; ++b) {
        entity(out, {{0, "BLOCK"}, {8, "0"}, {2, "SYMBOL" + QByteArray::number(b)}, {70, "0"}, {10, "0"}, {20, "0"}});
        for (int i = 0; i < 12; ++i)
            entity(out, {{0, "LINE"}, {8, "0"}, {10, number(i)}, {20, "0"}, {11, number(i + 1)}, {21, number(b + 1)}});
        entity(out, {{0, "CIRCLE"}, {8, "0"}, {10, "2"}, {20, "2"}, {40, "1.5"}, {0, "ENDBLK"}});
    }
    entity(out, {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < kLines; ++i) {
        const double x = (i % 1000) * 3.5, y = (i / 1000) * 2.25;
        entity(out, {{0, "LINE"}, {5, QByteArray::number(0x100 + i, 16)}, {8, "WALLS"}, {10, number(x)},
                     {20, number(y)}, {30, "0"}, {11, number(x + 3.1)}, {21, number(y + 1.7)}, {31, "0"}});
    }
    for (int i = 0; i < kArcs; ++i)
        entity(out, {{0, "ARC"}, {8, "DOORS"}, {10, number((i % 300) * 11.0)}, {20, number((i / 300) * 4.0)},
                     {40, "1.75"}, {50, "0"}, {51, "90"}});
    for (int i = 0; i < kInserts; ++i)
        entity(out, {{0, "INSERT"}, {8, "FURNITURE"}, {2, "SYMBOL" + QByteArray::number(i % 8)},
                     {10, number((i % 100) * 35.0)}, {20, number((i / 100) * 22.0)}, {41, "1.5"}, {42, "1.5"},
                     {50, number(i % 360)}});
    entity(out, {{0, "ENDSEC"}, {0, "EOF"}});
    return out;
}

// The workspace: the large drawing, and the folder of small ones.
class Workspace
{
public:
    Workspace()
    {
        QFile file(large());
        if (!file.open(QIODevice::WriteOnly) || file.write(largeDrawing()) < 0)
            qFatal("cannot write the large drawing");
        file.close();
        QDir().mkpath(m_dir.filePath(QStringLiteral("small")));
        for (int i = 0; i < kSmallDrawings; ++i) {
            QByteArray body;
            for (int k = 0; k < 40; ++k)
                body += "<path d=\"M " + QByteArray::number(k) + " 0 C 20 " + QByteArray::number(k * 3)
                        + " 60 80 100 " + QByteArray::number(100 - k) + "\" stroke=\"#ffffff\" fill=\"none\"/>";
            QFile small(m_dir.filePath(QStringLiteral("small/symbol%1.svg").arg(i)));
            if (!small.open(QIODevice::WriteOnly)
                || small.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body
                               + "</svg>")
                       < 0)
                qFatal("cannot write a small drawing");
            m_small << small.fileName();
        }
    }
    QString large() const { return m_dir.filePath(QStringLiteral("plan.dxf")); }
    QStringList small() const { return m_small; }
    QString library() const { return m_dir.filePath(QStringLiteral("symbols.slb")); }

private:
    QTemporaryDir m_dir;
    QStringList m_small;
};

Workspace &workspace()
{
    static Workspace space;
    return space;
}

void BM_ImportLargeDxf(benchmark::State &state)
{
    state.counters["MB"] = double(QFileInfo(workspace().large()).size()) / (1 << 20);
    for (auto _ : state) {
        QString why;
        const std::optional<lv::ImportedSlide> made = lv::importDrawingFile(workspace().large(), {}, &why);
        if (!made)
            state.SkipWithError(qPrintable(why));
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_ImportLargeDxf)->Unit(benchmark::kMillisecond);

// Every group code parsed and every value found, nothing kept.
void BM_BareGroupCodes(benchmark::State &state)
{
    for (auto _ : state) {
        QFile file(workspace().large());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the drawing");
        const QByteArray bytes = file.readAll();
        qint64 sum = 0;
        const char *p = bytes.constData(), *end = p + bytes.size();
        while (p < end) {
            int code = 0;
            while (p < end && *p != '\n')
                code = code * 10 + (*p++ - '0');
            const char *value = ++p;
            while (p < end && *p != '\n')
                ++p;
            sum += code + (p - value);
            ++p;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareGroupCodes)->Unit(benchmark::kMillisecond);

// ezdxf reading the file, as a whole process, with Debian's Python, where
// python3-ezdxf puts it; skipped where it is missing.
void BM_EzdxfRead(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("import sys, ezdxf; ezdxf.readfile(sys.argv[1])"),
                      workspace().large()});
        if (!python.waitForFinished(-1) || python.exitCode() != 0) {
            state.SkipWithError("ezdxf cannot read the drawing here (is python3-ezdxf installed?)");
            break;
        }
    }
}
BENCHMARK(BM_EzdxfRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SmallDrawingsIntoLibrary(benchmark::State &state)
{
    const int jobs = int(state.range(0));
    for (auto _ : state) {
        QFile::remove(workspace().library());
        QString why;
        const auto done = lv::importDrawingsIntoLibrary(workspace().library(), workspace().small(), {},
                                                        {lv::NameCodec(lv::localeEncoding())},
                                                        lv::ExistingName::Refused, jobs, {}, &why);
        if (!done)
            state.SkipWithError(qPrintable(why));
    }
}
BENCHMARK(BM_SmallDrawingsIntoLibrary)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1,000 drawings converted in memory, no file read or written,
// each thread taking its share: how far conversion alone gains from a second
// core on this machine, the ceiling for the library's figure above.
void BM_SmallDrawingsInMemory(benchmark::State &state)
{
    const int threads = int(state.range(0));
    std::vector<QByteArray> drawings;
    for (const QString &path : workspace().small()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read a small drawing");
        drawings.push_back(file.readAll());
    }
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t i = next++; i < drawings.size(); i = next++) {
                QBuffer buffer(&drawings[i]);
                buffer.open(QIODevice::ReadOnly);
                benchmark::DoNotOptimize(lv::importDrawing(buffer, {}, nullptr));
            }
        };
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back(work);
        for (std::thread &worker : workers)
            worker.join();
    }
}
BENCHMARK(BM_SmallDrawingsInMemory)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

const lvbench::Ratio kAgainstBare("50 MB DXF: import / bare group codes", "BM_ImportLargeDxf",
                                  "BM_BareGroupCodes", 3.0);
const lvbench::Ratio kAgainstEzdxf("50 MB DXF: import / ezdxf reading it (wall)", "BM_ImportLargeDxf",
                                   "BM_EzdxfRead/iterations:1/real_time", 0.05, lvbench::Clock::Wall);
const lvbench::Ratio kTwoCores("1,000 drawings into a library: 2 threads / 1 (wall)",
                               "BM_SmallDrawingsIntoLibrary/2/real_time", "BM_SmallDrawingsIntoLibrary/1/real_time",
                               1 / 1.8, lvbench::Clock::Wall);
const lvbench::Ratio kTwoCoresInMemory("1,000 drawings converted in memory: 2 threads / 1 (wall)",
                                       "BM_SmallDrawingsInMemory/2/real_time",
                                       "BM_SmallDrawingsInMemory/1/real_time", 0, lvbench::Clock::Wall);

} // namespace
