// The main() of every benchmark program. Pixmaps need a QGuiApplication, and
// benchmarks run headless. After the runs, each registered ratio is printed
// from the median CPU time per iteration of the two benchmarks it names.
#include "benchratio.h"

#include <QGuiApplication>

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
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_seconds[run.benchmark_name()].push_back(run.cpu_accumulated_time
                                                          / double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over repetitions (--benchmark_repetitions), or the one run.
    bool medianSeconds(const std::string &name, double *seconds) const
    {
        const auto found = m_seconds.find(name);
        if (found == m_seconds.end())
            return false;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const size_t middle = times.size() / 2;
        *seconds = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
        return true;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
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
        if (recorder.medianSeconds(ratio.measured, &line.measured)
            && recorder.medianSeconds(ratio.baseline, &line.baseline) && line.baseline > 0) {
            lines.push_back(line);
            labelWidth = std::max(labelWidth, ratio.label.size());
        }
    }
    if (lines.empty())
        return;
    std::printf("\nRatios (median CPU time per iteration):\n");
    for (const Line &line : lines) {
        const RatioSpec &ratio = *line.ratio;
        const double value = line.measured / line.baseline;
        std::printf("  %-*s %6.2fx  (%.3f ms / %.3f ms)", int(labelWidth), ratio.label.c_str(),
                    value, line.measured * 1e3, line.baseline * 1e3);
        if (ratio.goal > 0)
            std::printf("  goal %.2fx: %s", ratio.goal, value <= ratio.goal ? "met" : "MISSED");
        std::printf("\n");
    }
}

} // namespace

Ratio::Ratio(const char *label, const char *measured, const char *baseline, double goal)
{
    registeredRatios().push_back({label, measured, baseline, goal});
}

} // namespace lvbench

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
