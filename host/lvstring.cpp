// CLvString and OdAnsiString: Unicode text with an 8-bit form in the locale's
// encoding, and the runtime's 8-bit string that carries stored names into it.
#include "LvHost.h"
#include "localeencoding_p.h"

#include <utility>

namespace {

QTextCodec *localeCodec()
{
    return lv::localeEightBitCodec();
}

} // namespace

OdAnsiString::OdAnsiString(const char *text)
    : m_bytes(text ? text : "")
{
}

OdAnsiString::~OdAnsiString() = default;

CLvString::CLvString() = default;

CLvString::CLvString(const QString &text)
    : m_text(text)
{
}

CLvString::CLvString(const wchar_t *text)
    : m_text(text ? QString::fromWCharArray(text) : QString())
{
}

CLvString::CLvString(const OdAnsiString &text)
    : m_text(localeCodec()->toUnicode(text.c_str(), text.getLength()))
{
}

CLvString::CLvString(const CLvString &other)
    : m_text(other.m_text)
{
}

CLvString &CLvString::operator=(const CLvString &other)
{
    m_text = other.m_text;
    m_ansi.clear();
    m_wide.clear();
    return *this;
}

CLvString::~CLvString() = default;

CLvString &CLvString::operator+=(const CLvString &suffix)
{
    m_text += suffix.m_text;
    return *this;
}

bool CLvString::isEmpty() const
{
    return m_text.isEmpty();
}

int CLvString::compareNoCase(const CLvString &other) const
{
    return m_text.compare(other.m_text, Qt::CaseInsensitive);
}

CLvString &CLvString::makeUpper()
{
    m_text = m_text.toUpper();
    return *this;
}

// A pointer handed out earlier stays valid while the text is unchanged, so the
// cached form is replaced only when it differs.
const char *CLvString::ansi_str() const
{
    const QByteArray ansi = localeCodec()->fromUnicode(m_text);
    if (ansi != m_ansi)
        m_ansi = ansi;
    return m_ansi.constData();
}

int CLvString::getLength() const
{
    return m_text.length();
}

const wchar_t *CLvString::wide_strU() const
{
    std::wstring wide = m_text.toStdWString();
    if (wide != m_wide)
        m_wide = std::move(wide);
    return m_wide.c_str();
}
