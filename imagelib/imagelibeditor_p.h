// Changing an image library as a plan says.
#ifndef LV_IMAGELIBEDITOR_P_H
#define LV_IMAGELIBEDITOR_P_H

#include "base/libraryplan_p.h"

namespace lv {
inline namespace v2 {

// Takes the library's lock (waiting up to options.lockWait), makes the
// backup, reads the directory (its names in options.names), asks planner for
// the new one and writes the library it describes beside the old one,
// renamed over it once whole. A library with no entries (count 0) is taken.
// False leaves the library as it was, with why in *error.
bool rewriteImageLibrary(const QString &library, const ChangeOptions &options, const LibraryPlanner &planner,
                         QString *error);

// Writes a new image library holding entries, in order, their names typed
// and written in options.names (cut to fit); refuses to replace a file, and
// takes the lock the library's changes will take.
bool createImageLibrary(const QString &library, const std::vector<NewLibraryEntry> &entries,
                        const ChangeOptions &options, QString *error);

// The host's add and delete. Adding appends the whole of dataFile as an
// entry named name exactly (case included, in the locale's encoding; must be
// new) of the given type, and refuses an empty name, one longer than the
// field, an unknown type, a data file that cannot be read or of 4 GiB or
// more, and a library that holds no entries. Deleting removes the first
// entry named name exactly. Both wait for the lock up to kDefaultLockWait and
// answer only whether the change was made: the host is told nothing more.
bool hostAddImageEntry(const QString &library, const QString &name, const QString &dataFile, ImageType type);
bool hostDeleteImageEntry(const QString &library, const QString &name);

} // namespace v2
} // namespace lv

#endif
