// Writing files so that they survive: a QSaveFile is flushed, taken down to
// the disk and only then renamed into place, each step checked. Both library
// writers commit through here, as lvimages' and lvview's output files do.
#ifndef LV_DURABLEWRITE_P_H
#define LV_DURABLEWRITE_P_H

#include <QString>

class QSaveFile;

namespace lv {
inline namespace v2 {

// Flushes file, takes its bytes down to the disk and renames it into place.
// On failure the writing is cancelled, nothing is renamed, and *why holds what
// the system said.
[[nodiscard]] bool commitDurably(QSaveFile &file, QString *why);

} // namespace v2
} // namespace lv

#endif
