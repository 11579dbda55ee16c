// How GoogleTest shows Qt's text and bytes when a comparison fails: text as
// text, bytes as their size and hex. Qt's types live in the global namespace,
// so these are found there for every program that includes this header.
#ifndef LV_TEST_QTPRINTERS_H
#define LV_TEST_QTPRINTERS_H

#include <QByteArray>
#include <QString>

#include <ostream>

void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);

#endif
