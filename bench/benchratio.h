// Ratios between two benchmarks of one program, printed after all runs: how
// many times the measured code's time per iteration is the baseline's.
#ifndef LV_BENCH_BENCHRATIO_H
#define LV_BENCH_BENCHRATIO_H

namespace lvbench {

// Registers a ratio at static initialisation, e.g.
//   static const lvbench::Ratio kRender("renderer / bare QPainter",
//                                       "BM_Render/strokes", "BM_Baseline/strokes", 1.3);
// Names are the benchmarks' names as the console lists them. A goal above 0
// adds whether the ratio stays within it.
// Ratios compare CPU time; whole processes and work spread over threads are
// compared in wall time (the benchmarks then use UseRealTime()).
enum class Clock {
    Cpu,
    Wall,
};

class Ratio
{
public:
    Ratio(const char *label, const char *measured, const char *baseline, double goal = 0, Clock clock = Clock::Cpu);
};

} // namespace lvbench

#endif
