// A change of a library told as the directory it leaves: each entry of the
// new library, in order, is an old entry kept (renamed, its data replaced, or
// as it was) or a new one. Both library writers carry out such a plan, and
// every kind-neutral change (add, replace, delete, rename, move) is written
// once as the plan it makes from the directory it finds.
#ifndef LV_LIBRARYPLAN_P_H
#define LV_LIBRARYPLAN_P_H

#include "LvImagesCore.h"

#include <functional>
#include <optional>
#include <vector>

namespace lv {
inline namespace v2 {

struct PlannedEntry {
    int source = -1;                // index of the old entry kept; -1 for a new entry
    std::optional<QByteArray> name; // the stored name, where it is new
    QString dataFile;               // the whole of this file is the entry's data; empty: the old data
    std::optional<ImageType> type;  // an image library's entry type, where it is new
};

// Makes the plan from the library as it is once the change holds its lock
// (its listing's names read in the codec the change was given). False
// refuses the change, with why in *error.
using LibraryPlanner =
    std::function<bool(const LibraryListing &listing, std::vector<PlannedEntry> *plan, QString *error)>;

// Writes the data of the library a plan describes, in its order, through
// two callbacks: copyOld for bytes of the old library (a run of entries kept
// in their old order, one after the other, is one call) and copyNew for the
// planned entry at an index whose data comes from its file. Positions and
// sizes are the old listing's. Stops at the first callback that fails.
bool writePlannedData(const std::vector<PlannedEntry> &plan, const LibraryListing &old,
                      const std::function<bool(qint64 position, qint64 size)> &copyOld,
                      const std::function<bool(size_t index)> &copyNew);

} // namespace v2
} // namespace lv

#endif
