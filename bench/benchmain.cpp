// The main() of every benchmark program. Pixmaps need a QGuiApplication (the
// viewer's widgets a QApplication), and benchmarks run headless. After the
// runs, each registered ratio is printed from the median time per iteration
// of the two benchmarks it names.
#include "benchratio.h"

#ifdef LVBENCH_WIDGETS
#include <QApplication>
using Application = QApplication;
#else
#include <QGuiApplication>
using Application = QGuiApplication;
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace lvbench {

namespace {

struct RatioSpec {
    std::string label;
    std::string measured;
    std::string baseline;
    double goal;
    Clock clock;
};

std::vector<RatioSpec> &registeredRatios()
{
    static std::vector<RatioSpec> ratios;
    return ratios;
}

// CPU time rather than wall time: the machine is shared, and the time this
// process spends descheduled says nothing about the code. QPainter's raster
// engine and file reads from the page cache both run on this thread, so its
// CPU time is the whole cost.
class TimeRecorder : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                m_seconds[run.benchmark_name()].push_back(run.cpu_accumulated_time
                                                          / double(run.iterations));
                m_wallSeconds[run.benchmark_name()].push_back(run.real_accumulated_time
                                                              / double(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over repetitions (--benchmark_repetitions), or the one run.
    bool medianSeconds(const std::string &name, Clock clock, double *seconds) const
    {
        const auto &times = clock == Clock::Wall ? m_wallSeconds : m_seconds;
        const auto found = times.find(name);
        if (found == times.end())
            return false;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        *seconds = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
        return true;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::string, std::vector<double>> m_wallSeconds;
};

// Ratios whose benchmarks were filtered out are left out.
void printRatios(const TimeRecorder &recorder)
{
    struct Line {
        const RatioSpec *ratio;
        double measured;
        double baseline;
    };
    std::vector<Line> lines;
    size_t labelWidth = 0;
    for (const RatioSpec &ratio : registeredRatios()) {
        Line line{&ratio, 0, 0};
        if (recorder.medianSeconds(ratio.measured, ratio.clock, &line.measured)
            && recorder.medianSeconds(ratio.baseline, ratio.clock, &line.baseline) && line.baseline > 0) {
            lines.push_back(line);
            labelWidth = std::max(labelWidth, ratio.label.size());
        }
    }
    if (lines.empty())
        return;
    std::printf("\nRatios (median time per iteration; CPU time unless marked wall):\n");
    for (const Line &line : lines) {
        const RatioSpec &ratio = *line.ratio;
        const double value = line.measured / line.baseline;
        std::printf("  %-*s %6.2fx  (%.3f ms / %.3f ms%s)", int(labelWidth), ratio.label.c_str(),
                    value, line.measured * 1e3, line.baseline * 1e3, ratio.clock == Clock::Wall ? ", wall" : "");
        if (ratio.goal > 0)
            std::printf("  goal %.2fx: %s", ratio.goal, value <= ratio.goal ? "met" : "MISSED");
        std::printf("\n");
    }
}

} // namespace

Ratio::Ratio(const char *label, const char *measured, const char *baseline, double goal, Clock clock)
{
    registeredRatios().push_back({label, measured, baseline, goal, clock});
}

} // namespace lvbench

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    lvbench::TimeRecorder recorder(isatty(fileno(stdout))
                                       ? benchmark::ConsoleReporter::OO_ColorTabular
                                       : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    lvbench::printRatios(recorder);
    return 0;
}
