// The build's own first pass over a list of slide files: which of them go into
// the library, under what name, and how many bytes each brings, found by
// asking the file system for each file's status alone, so that the one pass
// that copies the files is the only one to open them.
#ifndef LV_PREPARATION_P_H
#define LV_PREPARATION_P_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lv {
inline namespace v2 {

struct ListedSlide {
    QString path;
    QByteArray nativePath; // as the system takes it; empty for any but a regular file, which Qt copies
    qint64 size = 0;
    QByteArray chainName;  // as prepareSlideList's node holds it: upper case, 8-bit, cut to the node
};

// Decides as prepareSlideList does, with the same report and reason for a
// missing file, except that a file whose status reads is taken in whether or
// not it then opens: the pass that copies finds that out and leaves it out.
// A directory, which Qt never opens, is left out here.
bool listSlideFiles(const QStringList &files, const ProgressSink &progress, std::vector<ListedSlide> *listed,
                    QString *error);

} // namespace v2
} // namespace lv

#endif
