// Changing a slide library in place of rebuilding it.
#ifndef LV_SLIDELIBEDITOR_P_H
#define LV_SLIDELIBEDITOR_P_H

#include "base/libraryplan_p.h"

namespace lv {
inline namespace v2 {

// Takes the library's lock (waiting up to options.lockWait), reads its
// directory (its names in options.names), asks planner for the new directory
// and writes the library that plan describes beside the old one, renamed over
// it once whole. False leaves the library as it was, with why in *error.
bool rewriteSlideLibrary(const QString &library, const ChangeOptions &options, const LibraryPlanner &planner,
                         QString *error);

} // namespace v2
} // namespace lv

#endif
