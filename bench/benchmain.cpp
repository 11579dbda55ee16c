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

void printRatios(const TimeRecorder &recorder)
{
    if (registeredRatios().empty())
        return;
    std::printf("\nRatios (median CPU time per iteration):\n");
    for (const RatioSpec &ratio : registeredRatios()) {
        double measured = 0, baseline = 0;
        if (!recorder.medianSeconds(ratio.measured, &measured)
            || !recorder.medianSeconds(ratio.baseline, &baseline) || baseline <= 0) {
            std::printf("  %-44s not run\n", ratio.label.c_str());
            continue;
        }
        const double value = measured / baseline;
        std::printf("  %-44s %6.2fx  (%.3f ms / %.3f ms)", ratio.label.c_str(), value,
                    measured * 1e3, baseline * 1e3);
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
