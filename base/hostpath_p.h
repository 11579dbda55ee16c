// The path of a file the host names, as the library opens it.
#ifndef LV_HOSTPATH_P_H
#define LV_HOSTPATH_P_H

#include "LvHost.h"

#include <QString>

namespace lv {
inline namespace v2 {

// Paths pass through the host's string class before they are opened, so that
// a host whose string class rewrites paths gets the file it means.
inline QString hostPath(const QString &path)
{
    return static_cast<const QString &>(CLvString(path));
}

} // namespace v2
} // namespace lv

#endif
