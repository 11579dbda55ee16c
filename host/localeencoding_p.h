// The 8-bit encoding of the process's locale. Qt cannot be asked as it
// stands: built on an ICU that takes every locale to be UTF-8 (as Debian's
// is), QTextCodec::codecForLocale() answers UTF-8 in a Big5 or GBK locale
// too. The C library knows the locale's encoding (nl_langinfo(CODESET), once
// the program has called setlocale, as QCoreApplication does), so that is
// asked whenever Qt answers UTF-8. A codec a program set itself with
// QTextCodec::setCodecForLocale is kept, unless it set UTF-8 in a locale of
// another encoding. Header only: the host string class and the library each
// compile it, and both must read names alike.
#ifndef LV_LOCALEENCODING_P_H
#define LV_LOCALEENCODING_P_H

#include <QByteArray>
#include <QTextCodec>

#include <langinfo.h>

namespace lv {
inline namespace v2 {

inline QTextCodec *localeEightBitCodec()
{
    QTextCodec *qtAnswer = QTextCodec::codecForLocale();
    constexpr int kUtf8Mib = 106;
    if (qtAnswer->mibEnum() != kUtf8Mib)
        return qtAnswer;
    // The codeset of the C locale (ANSI_X3.4-1968, that is ASCII) says
    // nothing about the names a program meets: UTF-8 reads ASCII alike.
    const char *codeset = nl_langinfo(CODESET);
    if (!*codeset || qstrcmp(codeset, "ANSI_X3.4-1968") == 0 || qstrcmp(codeset, "UTF-8") == 0)
        return qtAnswer;
    // Looking a codec up by name walks all of Qt's codecs, and this is asked
    // for every name the host string class converts: the last answer is kept
    // per thread, and found again without allocating.
    thread_local QByteArray lastCodeset;
    thread_local QTextCodec *lastCodec = nullptr;
    if (!lastCodec || qstrcmp(codeset, lastCodeset.constData()) != 0) {
        QTextCodec *codec = QTextCodec::codecForName(codeset);
        lastCodeset = codeset;
        lastCodec = codec ? codec : qtAnswer;
    }
    return lastCodec;
}

} // namespace v2
} // namespace lv

#endif
