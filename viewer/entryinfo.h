// What the information panel says about one entry: the slide's header and
// record counts, or a bitmap's size and format, and what is wrong with it.
#ifndef LVVIEW_ENTRYINFO_H
#define LVVIEW_ENTRYINFO_H

#include "openedfile.h"

#include <QString>

namespace lvview {

// Lines of "field: value", plain text. A slide cut short says so in a line
// of its own, first; an entry that cannot be loaded gives the core's
// sentence.
QString describeEntry(const OpenedFile &file, int row, const EntryContent &content);

// One line for the window's notice bar about the entry shown, empty when
// nothing is wrong: the core's sentence, or a slide drawn up to a cut.
QString entryNotice(const EntryContent &content);

} // namespace lvview

#endif
