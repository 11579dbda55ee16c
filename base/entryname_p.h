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
inline namespace v2 {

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

    // A first look at a stored name, held by value so that a walk over
    // thousands of entries keeps it in registers: differs() is true only for
    // a name matches() refuses, and most names of a directory are told apart
    // by it alone. It compares the wanted name's words as matches() does
    // when there are at most two of them (names of up to 15 bytes and the
    // byte after them), else the first word alone; a stored byte past ASCII
    // leaves the verdict to matches().
    class Glance
    {
    public:
        bool differs(const char *field) const
        {
            constexpr quint64 kHighBits = 0x8080808080808080ull;
            quint64 first, second;
            std::memcpy(&first, field, 8);
            std::memcpy(&second, field + 8, 8);
            first &= m_mask[0];
            second &= m_mask[1];
            if ((first | second) & kHighBits)
                return false;
            return (((first | m_caseBits[0]) ^ m_lower[0]) | ((second | m_caseBits[1]) ^ m_lower[1])) != 0;
        }

    private:
        friend class EntryNameMatcher;
        quint64 m_lower[2] = {};
        quint64 m_caseBits[2] = {};
        quint64 m_mask[2] = {}; // none: nothing is compared, and nothing differs
    };
    // For fields of fieldSize bytes, at least 16.
    Glance glance(int fieldSize) const;

private:
    enum class Verdict { Match, Differ, Undecided };

    // Every word of the wanted name at once, without stopping at the first
    // that differs: a directory's names often share their first bytes
    // (DOOR1, DOOR2, ...), and a loop that stops early pays a branch per word
    // it cannot predict. Where a stored byte is not ASCII the words are
    // looked at again in order, as compareAsciiInOrder says why.
    Verdict compareAscii(const char *field, int fieldSize) const
    {
        constexpr quint64 kHighBits = 0x8080808080808080ull;
        if (m_length > fieldSize || int(m_words.size()) * 8 > fieldSize)
            return compareAsciiInOrder(field, fieldSize);
        quint64 differ = 0;
        quint64 stored = 0;
        const char *at = field;
        for (const Word &word : m_words) {
            quint64 bytes;
            std::memcpy(&bytes, at, 8);
            at += 8;
            bytes &= word.mask;
            differ |= (bytes | word.caseBits) ^ word.lower;
            stored |= bytes;
        }
        if (stored & kHighBits)
            return compareAsciiInOrder(field, fieldSize);
        if (differ)
            return Verdict::Differ;
        return terminated(field, fieldSize);
    }

    // Case folding maps no ASCII letter outside ASCII, so a stored name that
    // is ASCII up to its first disagreement differs, and one that agrees
    // throughout is equal; one that is not ASCII before that is left to the
    // decoded comparison (a character of several bytes may fold to one ASCII
    // letter).
    Verdict compareAsciiInOrder(const char *field, int fieldSize) const
    {
        constexpr quint64 kHighBits = 0x8080808080808080ull;
        if (m_length > fieldSize)
            return Verdict::Undecided;
        for (size_t index = 0; index < m_words.size(); ++index) {
            const Word &word = m_words[index];
            const int at = int(index) * 8;
            quint64 stored = 0;
            std::memcpy(&stored, field + at, static_cast<size_t>(qMin(8, fieldSize - at)));
            stored &= word.mask;
            if ((stored | word.caseBits) != word.lower)
                return (stored & kHighBits) ? Verdict::Undecided : Verdict::Differ;
        }
        return terminated(field, fieldSize);
    }

    // Whether a stored name that agrees with every byte of the wanted one
    // ends there.
    Verdict terminated(const char *field, int fieldSize) const
    {
        if (m_terminatorInWords || m_length == fieldSize || field[m_length] == 0)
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
    struct Word {
        quint64 lower;
        quint64 caseBits;
        quint64 mask; // all ones over the name's bytes
    };
    std::vector<Word> m_words;
    // The last word takes in the byte after the name when that byte falls in
    // it, compared with the 0 it must be (a stored name of 8n bytes has its
    // end checked apart).
    bool m_terminatorInWords = false;
    int m_length = 0;
    bool m_asciiFastPath = false;
    bool m_bytesOnly = false;
};

} // namespace v2
} // namespace lv

#endif
