// Real locales of other encodings, made with localedef (Debian's locales
// package) into a directory of the test program's own and found through
// LOCPATH, so that a test needs nothing installed system-wide; and lvimages
// run in one of them.
#ifndef LV_TEST_REALLOCALES_H
#define LV_TEST_REALLOCALES_H

#include "testhelpers.h"

#include <QByteArray>
#include <QString>

class QTextCodec;

struct RealLocale {
    QByteArray name;    // e.g. zh_TW.BIG5
    QString directory;  // for LOCPATH
    QTextCodec *codec;  // its encoding
};

// The locale made from the definition (e.g. "zh_TW") and the character map
// (e.g. "BIG5"), once per program; the test fails when it cannot be made.
const RealLocale &realLocale(const char *definition, const char *charmap, const char *codecName);

// lvimages run with LANG and LC_ALL set to the locale, its arguments passed
// as the locale's bytes.
ToolResult runLvImagesIn(const RealLocale &locale, const QStringList &args);

// Sets the process's locale for as long as it lives, then puts back C.UTF-8.
class ProcessLocale
{
public:
    explicit ProcessLocale(const RealLocale &locale);
    ~ProcessLocale();
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
};

#endif
