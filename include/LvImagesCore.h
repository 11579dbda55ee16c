// The library's C++ API: what the host interface is built on, and what the
// command-line tool, the viewer, the tests and any C++ program call
// (docs/api.md shows one example per task). Failures carry one sentence
// saying what is wrong, for a person to read. Everything lives in the inline
// namespace lv::v2: a program built against an earlier core API fails to
// link instead of calling functions whose meaning changed.
// This header includes every area's; a program may include only the areas it
// uses.
#ifndef LVIMAGESCORE_H
#define LVIMAGESCORE_H

#include "lvcore/names.h"
#include "lvcore/slides.h"
#include "lvcore/libraries.h"
#include "lvcore/drawing.h"
#include "lvcore/changes.h"
#include "lvcore/drawings.h"
#include "lvcore/exports.h"

/// The library's C++ API: slides, slide libraries and image libraries.
///
/// Everything is declared in the inline namespace lv::v2 and written lv::NAME.
/// A function that can fail answers std::optional of what it makes, or bool
/// when it makes nothing, and puts one sentence saying what is wrong into its
/// last parameter, QString *error, when that is not null. Nothing throws.
/// \since 1.0; the inline namespace lv::v2 since 2.0.
namespace lv {
/// The core API as of release 2.0: a program built against release 1's
/// (lv::v1) fails to link against this library instead of misbehaving.
inline namespace v2 {
}
}

#endif
