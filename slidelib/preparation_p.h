// The first passes over a list of slide files: the host's, which fills the
// host's chain of nodes for its two-pass build; and the build's own, which
// finds which of them go into the library, under what name, and how many
// bytes each brings by asking the file system for each file's status alone,
// so that the one pass that copies the files is the only one to open them.
#ifndef LV_PREPARATION_P_H
#define LV_PREPARATION_P_H

#include "LvImagesCore.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace lv {
inline namespace v2 {

// The host's first pass: fills head and links a node behind it for every
// further slide file that can be opened, then an all-zero terminating node,
// raising entryCount by one per node. Nothing is read from the files. A
// missing file is reported and stops preparation. A node's offset holds only
// 32 bits, as the directory stores them. On false the nodes filled so far
// stay linked behind head, without a terminating node, and the reason is in
// *error.
[[nodiscard]] bool prepareSlideList(const QStringList &files, ImageList &head, int &entryCount,
                                    const ProgressSink &progress, QString *error);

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
