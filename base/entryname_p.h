// Names of library entries: stored as 8-bit text in the locale's encoding,
// looked up ignoring case through the host string class. Both library kinds
// compare names this way, so one matcher serves every lookup; names are cut
// to fit a directory field by eightBitNameFitting (LvImagesCore.h), defined
// beside the matcher.
#ifndef LV_ENTRYNAME_P_H
#define LV_ENTRYNAME_P_H

#include "LvHost.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace lv {
inline namespace v1 {

// Bytes of a stored name: up to the first 0 byte, never past the field.
int storedNameLength(const char *field, int fieldSize);

// Decides whether stored names equal one wanted name, ignoring case, exactly
// as CLvString::compareNoCase decides it on the decoded names (the host's
// lookups); or, for a wanted name of ASCII bytes, as bytes with ASCII letters
// in either case, whatever the encoding (the core's lookups).
class EntryNameMatcher
{
public:
    explicit EntryNameMatcher(const QString &wanted);
    // wanted holds ASCII bytes only, none of them 0.
    static EntryNameMatcher asciiBytes(const QByteArray &wanted);

    bool matches(const char *field, int fieldSize) const
    {
        const Verdict verdict = m_asciiFastPath ? compareAscii(field, fieldSize) : Verdict::Undecided;
        if (verdict != Verdict::Undecided)
            return verdict == Verdict::Match;
        // A stored byte past ASCII matches no ASCII byte of the wanted name.
        return !m_bytesOnly && matchesDecoded(field, fieldSize);
    }

private:
    enum class Verdict { Match, Differ, Undecided };

    Verdict compareAscii(const char *field, int fieldSize) const
    {
        constexpr quint64 kHighBits = 0x8080808080808080ull;
        if (m_length > fieldSize)
            return Verdict::Undecided;
        for (size_t word = 0; word < m_lower.size(); ++word) {
            const int at = int(word) * 8;
            quint64 stored = 0;
            if (at + 8 <= fieldSize)
                std::memcpy(&stored, field + at, 8);
            else
                std::memcpy(&stored, field + at, static_cast<size_t>(fieldSize - at));
            stored &= m_nameBytes[word];
            if ((stored | m_caseBits[word]) != m_lower[word])
                return (stored & kHighBits) ? Verdict::Undecided : Verdict::Differ;
        }
        if (m_length == fieldSize || field[m_length] == 0)
            return Verdict::Match;
        return static_cast<unsigned char>(field[m_length]) >= 0x80 ? Verdict::Undecided : Verdict::Differ;
    }

    EntryNameMatcher() = default;
    void takeAsciiName(const QByteArray &latin1);
    bool matchesDecoded(const char *field, int fieldSize) const;

    CLvString m_wanted;
    // The wanted name in lower case, in words of eight bytes, and, per byte, the bit that tells an
    // ASCII letter's two cases apart (0x20 for letters, 0 otherwise), when
    // the name is all ASCII and the locale's encoding reads ASCII bytes as
    // ASCII. A stored byte b then agrees with the wanted one exactly when
    // (b | caseBit) == lower, eight bytes at a time. Case folding maps no
    // ASCII letter outside ASCII, so a stored name that is ASCII up to its
    // first disagreement differs, and one that agrees throughout is equal:
    // most names of a large directory are told apart in a word or two,
    // without decoding them.
    std::vector<quint64> m_lower;
    std::vector<quint64> m_caseBits;
    std::vector<quint64> m_nameBytes; // all ones over the name's bytes
    int m_length = 0;
    bool m_asciiFastPath = false;
    bool m_bytesOnly = false;
};

} // namespace v1
} // namespace lv

#endif
