// How GoogleTest shows Qt's text when a comparison fails: as text. Qt's types
// live in the global namespace, so the printer is found there for every
// program that includes this header; bytes print through the format kit's
// printer (formatkit.h).
#ifndef LV_TEST_QTPRINTERS_H
#define LV_TEST_QTPRINTERS_H

#include "formatkit.h"

#include <QString>

#include <ostream>

void PrintTo(const QString &text, std::ostream *out);

#endif
