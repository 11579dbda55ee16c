// How a failure's reason is handed up inside the library: every fallible step
// answers false and, when its caller asked for one, leaves the sentence that
// says why. The tool shows that sentence; the host interface drops it.
#ifndef LV_FAILURE_P_H
#define LV_FAILURE_P_H

#include <QString>

#include <optional>

namespace lv {
inline namespace v2 {

// Puts why into *error, when there is an error to fill, and answers false, so
// that a failure site reads `return failBecause(error, ...)`.
inline bool failBecause(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// The same for a step that answers an optional: `return nothingBecause(error,
// ...)` answers none.
inline std::nullopt_t nothingBecause(QString *error, const QString &why)
{
    failBecause(error, why);
    return std::nullopt;
}

} // namespace v2
} // namespace lv

#endif
