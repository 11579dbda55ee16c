// The host interfaces this library is written against: the host kernel's
// string class, its portable string routines and its system services, and the
// runtime's heap and 8-bit string. This is our own small implementation of
// exactly those operations; a host links its real kernel and runtime instead.
//
// Eight-bit text (CLvString::ansi_str, OdAnsiString) is in the encoding of the
// process locale, as QTextCodec::codecForLocale() gives it.
#ifndef LVHOST_H
#define LVHOST_H

#include "lvhost_export.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

// Runtime heap. odrxAlloc answers null when no block can be had.
LVHOST_EXPORT void *odrxAlloc(size_t size);
LVHOST_EXPORT void odrxFree(void *block);

// Runtime 8-bit string; this library only builds one to hand to CLvString.
class LVHOST_EXPORT OdAnsiString
{
public:
    explicit OdAnsiString(const char *text);
    ~OdAnsiString();

    const char *c_str() const { return m_bytes.constData(); }
    int getLength() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

// Host kernel string: a value type holding Unicode text.
class LVHOST_EXPORT CLvString
{
public:
    CLvString();
    CLvString(const QString &text);
    CLvString(const wchar_t *text);
    CLvString(const OdAnsiString &text);
    CLvString(const CLvString &other);
    CLvString &operator=(const CLvString &other);
    ~CLvString();

    CLvString &operator+=(const CLvString &suffix);
    operator const QString &() const { return m_text; }

    bool isEmpty() const;
    // 0 exactly when both texts are equal ignoring letter case.
    int compareNoCase(const CLvString &other) const;
    CLvString &makeUpper();
    // The text in the locale's 8-bit encoding, 0-terminated; valid until the
    // string is next changed or destroyed.
    const char *ansi_str() const;
    // Characters (UTF-16 units) of the text, not bytes of ansi_str().
    int getLength() const;
    // The text as a 0-terminated wide string, valid as ansi_str() is.
    const wchar_t *wide_strU() const;

private:
    QString m_text;
    mutable QByteArray m_ansi;
    mutable std::wstring m_wide;
};

// Host kernel's portable string routines.
class LVHOST_EXPORT CWin32_StdLib
{
public:
    // Compares at most n characters ignoring ASCII letter case.
    static int _strnicmp(const char *a, const char *b, int n);
    // Compares two wide strings ignoring letter case.
    static int _wcsicmp(const wchar_t *a, const wchar_t *b);
    // Copies src with its terminating 0 into dst of size bytes. A src that
    // does not fit leaves dst empty and answers ERANGE; null arguments or a
    // zero size answer EINVAL; success answers 0.
    static int strcpy_s(char *dst, unsigned int size, const char *src);
};

// Host system services. The library calls only the file-name operation, the
// fifth function of the interface; the four before it keep its place.
class LVHOST_EXPORT CLvSystemServices
{
public:
    virtual void reservedSlot1();
    virtual void reservedSlot2();
    virtual void reservedSlot3();
    virtual void reservedSlot4();
    // Resolves a file name for opening; this host answers it unchanged.
    virtual CLvString findFile(const CLvString &fileName, int flags, void *database, int hint);

protected:
    ~CLvSystemServices() = default;
};

LVHOST_EXPORT CLvSystemServices *GetLvSystemServices();

#endif
