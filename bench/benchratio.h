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
class Ratio
{
public:
    Ratio(const char *label, const char *measured, const char *baseline, double goal = 0);
};

} // namespace lvbench

#endif
