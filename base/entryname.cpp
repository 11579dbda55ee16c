// Names of library entries as stored: matched ignoring case, and cut to fit
// a directory field.
#include "entryname_p.h"

#include "LvImagesCore.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lv {
inline namespace v2 {

namespace {

bool isAscii(const char *bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

bool localeReadsAsciiAsAscii()
{
    char ascii[127];
    for (int i = 0; i < 127; ++i)
        ascii[i] = static_cast<char>(i + 1);
    return QTextCodec::codecForLocale()->toUnicode(ascii, 127) == QString::fromLatin1(ascii, 127);
}

// True when position i of text is the second half of a surrogate pair, where
// no character begins.
bool insideCharacter(const QString &text, int i)
{
    return i > 0 && i < text.size() && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
}

QByteArray eightBitForm(const QString &text)
{
    return QByteArray(CLvString(text).ansi_str());
}

} // namespace

int storedNameLength(const char *field, int fieldSize)
{
    const void *nul = std::memchr(field, 0, static_cast<size_t>(fieldSize));
    return nul ? static_cast<int>(static_cast<const char *>(nul) - field) : fieldSize;
}

EntryNameMatcher::EntryNameMatcher(const QString &wanted)
    : m_wanted(wanted)
{
    const QByteArray latin1 = wanted.toLatin1();
    if (QString::fromLatin1(latin1) != wanted || !isAscii(latin1.constData(), latin1.size())
        || !localeReadsAsciiAsAscii())
        return;
    takeAsciiName(latin1);
}

EntryNameMatcher EntryNameMatcher::asciiBytes(const QByteArray &wanted)
{
    EntryNameMatcher matcher;
    matcher.takeAsciiName(wanted);
    matcher.m_bytesOnly = true;
    return matcher;
}

void EntryNameMatcher::takeAsciiName(const QByteArray &latin1)
{
    m_length = latin1.size();
    const QByteArray lower = latin1.toLower();
    // An empty name has one word too: its first byte must be the 0 that ends it.
    for (int at = 0; at < m_length || (at == 0 && m_length == 0); at += 8) {
        char lowerBytes[8] = {}, caseBytes[8] = {}, nameBytes[8] = {};
        for (int i = 0; i < 8 && at + i < m_length; ++i) {
            lowerBytes[i] = lower.at(at + i);
            caseBytes[i] = (lowerBytes[i] >= 'a' && lowerBytes[i] <= 'z') ? 0x20 : 0;
            nameBytes[i] = '\xff';
        }
        if (m_length - at < 8) {
            nameBytes[m_length - at] = '\xff';
            m_terminatorInWords = true;
        }
        Word word;
        std::memcpy(&word.lower, lowerBytes, 8);
        std::memcpy(&word.caseBits, caseBytes, 8);
        std::memcpy(&word.mask, nameBytes, 8);
        m_words.push_back(word);
    }
    m_asciiFastPath = true;
}

EntryNameMatcher::Glance EntryNameMatcher::glance(int fieldSize) const
{
    Glance glance;
    if (!m_asciiFastPath || m_length > fieldSize || fieldSize < 16 || m_words.empty())
        return glance;
    // Past two words, a later word is compared only after every earlier one,
    // which may hold bytes past ASCII.
    const size_t words = m_words.size() <= 2 ? m_words.size() : 1;
    for (size_t i = 0; i < words; ++i) {
        glance.m_lower[i] = m_words[i].lower;
        glance.m_caseBits[i] = m_words[i].caseBits;
        glance.m_mask[i] = m_words[i].mask;
    }
    return glance;
}

bool EntryNameMatcher::matchesDecoded(const char *field, int fieldSize) const
{
    const QByteArray terminated(field, storedNameLength(field, fieldSize));
    return CLvString(OdAnsiString(terminated.constData())).compareNoCase(m_wanted) == 0;
}

QByteArray eightBitNameFitting(const QString &name, int maxBytes)
{
    const QByteArray whole = eightBitForm(name);
    if (whole.size() <= maxBytes)
        return whole;
    std::vector<int> partLengths;
    for (int length = 1; length < name.size(); ++length) {
        if (!insideCharacter(name, length))
            partLengths.push_back(length);
    }
    // The 8-bit form of a leading part never shrinks as the part grows, so the
    // parts that fit come first.
    const auto firstTooLong = std::partition_point(
        partLengths.begin(), partLengths.end(),
        [&](int length) { return eightBitForm(name.left(length)).size() <= maxBytes; });
    return firstTooLong == partLengths.begin() ? QByteArray()
                                               : eightBitForm(name.left(*(firstTooLong - 1)));
}

} // namespace v2
} // namespace lv
