// Carrying out a library change's plan: the order its data is written in.
#include "libraryplan_p.h"

namespace lv {
inline namespace v2 {

bool writePlannedData(const std::vector<PlannedEntry> &plan, const LibraryListing &old,
                      const std::function<bool(qint64 position, qint64 size)> &copyOld,
                      const std::function<bool(size_t index)> &copyNew)
{
    qint64 runStart = 0, runSize = 0;
    int runNext = -1; // the old entry that would extend the run
    const auto endRun = [&] { return runSize == 0 || copyOld(runStart, runSize); };
    for (size_t i = 0; i < plan.size(); ++i) {
        const PlannedEntry &planned = plan[i];
        const bool newData = !planned.dataFile.isEmpty();
        if (!newData && planned.source == runNext) {
            runSize += old.entries[size_t(planned.source)].size;
            ++runNext;
            continue;
        }
        if (!endRun())
            return false;
        runSize = 0;
        runNext = -1;
        if (newData) {
            if (!copyNew(i))
                return false;
            continue;
        }
        const LibraryEntry &entry = old.entries[size_t(planned.source)];
        runStart = entry.position;
        runSize = entry.size;
        runNext = planned.source + 1;
    }
    return endRun();
}

} // namespace v2
} // namespace lv
