// Extracting entries of the open library into a directory, byte for byte,
// each named as lvimages extract names it: the core's plan of an extraction,
// carried out. Every file is named, and checked against what is there,
// before anything is written, so that a refusal writes nothing.
#ifndef LVVIEW_EXTRACTION_H
#define LVVIEW_EXTRACTION_H

#include "openedfile.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace lvview {

// Asked, with the names of the files in the directory that extracting would
// replace, whether it may.
using ReplaceQuestion = std::function<bool(const QStringList &existing)>;

// Writes the entries at rows of file (a library) into directory, made when
// missing; the paths written go to *written. False with the reason in
// *error: an entry that cannot be read, or files that would be replaced and
// may not be, write nothing.
bool extractEntries(const OpenedFile &file, const std::vector<int> &rows, const QString &directory,
                    const ReplaceQuestion &mayReplace, QStringList *written, QString *error);

} // namespace lvview

#endif
