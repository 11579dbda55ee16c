// Entry names as bytes in one 8-bit encoding: choosing the encoding of a
// library, showing stored names, reading typed ones, and comparing them byte
// by byte with ASCII case folded on whole characters only.
#include "LvImagesCore.h"
#include "base/namedetection_p.h"
#include "host/localeencoding_p.h"

#include <QTextCodec>

#include <algorithm>

namespace lv {
inline namespace v2 {

namespace {

constexpr int kMaxCharacterBytes = 4; // GB18030 and UTF-8 at the most

bool isAscii(const QByteArray &bytes)
{
    // An empty name counts as ASCII too, and so does an empty list of names in chooseNameCodec's
    // all_of.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isControl(uint codePoint)
{
    // Covers C0 controls, DEL and the C1 range 0x80 to 0x9F, which shown() writes as \x escapes
    // instead of putting them on screen.
    return codePoint < 0x20 || codePoint == 0x7f || (codePoint >= 0x80 && codePoint < 0xa0);
}

// Decoded with a converter of its own, so that no state of an earlier call
// carries over. ICU's codecs keep an incomplete character at the end pending
// without reporting it, so callers also check that the text encodes back to
// the very bytes.
QString decodeAlone(QTextCodec *codec, const char *bytes, int length, bool *clean)
{
    QTextCodec::ConverterState state;
    // Clean means nothing was invalid, nothing was left pending, and no U+FFFD appeared in the
    // text.
    const QString text = codec->toUnicode(bytes, length, &state);
    *clean = state.invalidChars == 0 && state.remainingChars == 0 && !text.contains(QChar::ReplacementCharacter);
    return text;
}

std::optional<QByteArray> encodeStrictly(QTextCodec *codec, const QString &text)
{
    // IgnoreHeader keeps codecs that write a byte-order mark from adding one, which would make the
    // bytes differ from a stored name.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars != 0)
        return std::nullopt;
    // Some codecs put a substitute in silently: the text must come back.
    bool clean = false;
    // The round trip catches substitutes: the bytes must decode cleanly to exactly the text that
    // was given.
    if (decodeAlone(codec, bytes.constData(), bytes.size(), &clean) != text || !clean)
        return std::nullopt;
    return bytes;
}

// The one character that the first length bytes of bytes make, when they make
// exactly one that encodes back to the same bytes.
std::optional<QString> characterAt(QTextCodec *codec, const char *bytes, int length)
{
    bool clean = false;
    const QString text = decodeAlone(codec, bytes, length, &clean);
    // A character outside the Basic Multilingual Plane, such as a four-byte GB18030 or UTF-8
    // sequence, decodes to a surrogate pair of two QChars and still counts as one character.
    const bool oneCharacter = text.size() == 1 || (text.size() == 2 && text.at(0).isHighSurrogate());
    if (!clean || !oneCharacter)
        return std::nullopt;
    const std::optional<QByteArray> back = encodeStrictly(codec, text);
    // Encoding back must give these very bytes, so a sequence that decodes to a character whose
    // own encoding is different is not taken as that character.
    if (!back || *back != QByteArray::fromRawData(bytes, length))
        return std::nullopt;
    return text;
}

QString byteEscape(char byte)
{
    // Always two upper-case hex digits: byte 0x0A gives \x0A and byte 0xE9 gives \xE9, the form
    // parse() reads back.
    return QStringLiteral("\\x") + QString::number(static_cast<unsigned char>(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString bytesEscaped(const char *bytes, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += byteEscape(bytes[i]);
    return text;
}

bool writesAsciiAsAscii(QTextCodec *codec)
{
    QByteArray ascii;
    for (int c = 0x20; c < 0x7f; ++c)
        ascii += char(c);
    const std::optional<QByteArray> encoded = encodeStrictly(codec, QString::fromLatin1(ascii));
    return encoded && *encoded == ascii;
}

int hexValue(QChar c)
{
    const int value = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    return c.unicode() < 0x80 ? value : -1;
}

} // namespace

// Writes bytes so that parse() reads them back unchanged: ASCII stays as it is, a backslash is
// doubled, and each byte from 0x80 up becomes \xHH. For example, 'a', '\' and 0xB1 give a\\\xB1.
QString NameCodec::typedBytes(const QByteArray &bytes)
{
    QString typed;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            typed += byteEscape(c);
        else
            typed += c == '\\' ? QStringLiteral("\\\\") : QString(QLatin1Char(c));
    }
    return typed;
}

QTextCodec *localeEncoding()
{
    return localeEightBitCodec();
}

NameEncoding NameEncoding::automatic()
{
    return NameEncoding(Kind::Automatic, nullptr);
}

NameEncoding NameEncoding::locale()
{
    return NameEncoding(Kind::Locale, nullptr);
}

NameEncoding NameEncoding::codec(QTextCodec *codec)
{
    return NameEncoding(Kind::Codec, codec);
}

// "auto" and "locale" are tested before any codec lookup, so they never name a codec. An empty
// name is rejected even when the lookup returns a codec.
std::optional<NameEncoding> NameEncoding::fromName(const QString &name, QString *error)
{
    if (name == QLatin1String("auto"))
        return automatic();
    if (name == QLatin1String("locale"))
        return locale();
    QTextCodec *found = QTextCodec::codecForName(name.toLatin1());
    if (!found || name.isEmpty()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an encoding: give auto, locale or a name such as big5, gbk, "
                                    "shift_jis, euc-kr, windows-1252 or utf-8").arg(name);
        return std::nullopt;
    }
    // Names are NUL-terminated 8-bit text: an encoding whose ASCII is not
    // ASCII (UTF-16, EBCDIC) cannot have written them.
    if (!writesAsciiAsAscii(found)) {
        if (error)
            *error = QStringLiteral("%1 does not write ASCII as ASCII, as every encoding of stored names does")
                         .arg(QString::fromLatin1(found->name()));
        return std::nullopt;
    }
    return codec(found);
}

// A null codec, which detectNameEncoding can return, stands for the locale encoding.
NameCodec::NameCodec(QTextCodec *codec)
    : m_codec(codec ? codec : localeEncoding())
{
}

QString NameCodec::name() const
{
    return QString::fromLatin1(m_codec->name());
}

// Splits bytes into character lengths that always add up to bytes.size(). An ASCII byte takes 1.
// Any other byte takes the shortest run of 1 to 4 bytes that forms one character which
// round-trips. For a Big5 lead byte, length 1 yields no clean single character, and length 2 is
// taken.
std::vector<int> NameCodec::characterLengths(const QByteArray &bytes) const
{
    std::vector<int> lengths;
    for (int at = 0; at < bytes.size();) {
        // ASCII stands alone in every encoding taken here, whatever follows.
        int length = static_cast<unsigned char>(bytes.at(at)) < 0x80 ? 1 : 0;
        // Candidates stop at the end of the array, so a character cut short at the end falls apart
        // into single bytes.
        for (int candidate = 1; length == 0 && candidate <= kMaxCharacterBytes && at + candidate <= bytes.size();
             ++candidate) {
            if (characterAt(m_codec, bytes.constData() + at, candidate))
                length = candidate;
        }
        // A byte that starts no character stands alone as 1, so the loop always moves forward.
        lengths.push_back(length == 0 ? 1 : length);
        at += lengths.back();
    }
    return lengths;
}

// An empty array decodes to empty text and encodes back to nothing, so it counts as clean.
bool NameCodec::decodesCleanly(const QByteArray &bytes) const
{
    bool clean = false;
    const QString text = decodeAlone(m_codec, bytes.constData(), bytes.size(), &clean);
    if (!clean)
        return false;
    const std::optional<QByteArray> back = encodeStrictly(m_codec, text);
    return back && *back == bytes;
}

// Works one character at a time. A character that cannot be decoded, a control character, or one
// the terminal codec cannot encode is shown as \x escapes; with no terminal given, only the first
// two tests apply. With escapeSyntax, a backslash is always escaped, and a # or = is escaped only
// when the text is still empty. So the stored name #1 shows as \#1, which parseEntrySelector reads
// as a name rather than position 1.
QString NameCodec::shown(const QByteArray &stored, std::optional<QTextCodec *> terminal, bool escapeSyntax) const
{
    QString text;
    int at = 0;
    for (const int length : characterLengths(stored)) {
        const char *bytes = stored.constData() + at;
        at += length;
        const std::optional<QString> character = characterAt(m_codec, bytes, length);
        // toUcs4() joins a surrogate pair, so value(0) is the whole code point.
        const bool showable = character && !isControl(character->toUcs4().value(0))
                              && (!terminal || (*terminal)->canEncode(*character));
        if (!showable) {
            text += bytesEscaped(bytes, length);
        } else if (escapeSyntax && (*character == QLatin1String("\\")
                                    || (text.isEmpty() && (*character == QLatin1String("#")
                                                           || *character == QLatin1String("="))))) {
            text += QLatin1Char('\\') + *character;
        } else {
            text += *character;
        }
    }
    return text;
}

QString NameCodec::display(const QByteArray &stored, std::optional<QTextCodec *> terminal) const
{
    // Display text is meant to be typed back in, so syntax characters are escaped.
    return shown(stored, terminal, true);
}

QString NameCodec::label(const QByteArray &stored, std::optional<QTextCodec *> terminal) const
{
    // A label is only read, so # = and backslash appear as they are; unshowable bytes are still
    // escaped.
    return shown(stored, terminal, false);
}

// \xHH with two hex digits gives that raw byte, and a backslash before any other character gives
// that character. A lone backslash at the end is kept as it is. Plain text is collected and
// encoded in pieces, and each piece is flushed before a raw byte so that order is kept. For
// example, a\xB1b gives 61 B1 62, and \x4 gives the text x4.
std::optional<QByteArray> NameCodec::parse(const QString &typed, QString *error) const
{
    QByteArray bytes;
    QString text; // waiting to be encoded
    const auto flushText = [&]() {
        if (text.isEmpty())
            return true;
        const std::optional<QByteArray> part = encoded(text, error);
        if (!part)
            return false;
        bytes += *part;
        text.clear();
        return true;
    };
    for (int i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c != QLatin1Char('\\') || i + 1 == typed.size()) {
            text += c;
            continue;
        }
        const QChar next = typed.at(i + 1);
        // i + 3 < size makes sure both hex digits exist; hexValue accepts either case.
        const bool byteEscapeFollows = next == QLatin1Char('x') && i + 3 < typed.size()
                                       && hexValue(typed.at(i + 2)) >= 0 && hexValue(typed.at(i + 3)) >= 0;
        if (byteEscapeFollows) {
            if (!flushText())
                return std::nullopt;
            bytes += char(hexValue(typed.at(i + 2)) * 16 + hexValue(typed.at(i + 3)));
            i += 3;
        } else {
            text += next;
            i += 1;
        }
    }
    if (!flushText())
        return std::nullopt;
    return bytes;
}

// The checks run on the parsed bytes, so a \x00 typed by the user is caught as a 0 byte. The name
// is then cut to maxBytes on a character boundary.
std::optional<QByteArray> NameCodec::storedForm(const QString &typed, int maxBytes, QString *error) const
{
    std::optional<QByteArray> bytes = parse(typed, error);
    if (!bytes)
        return std::nullopt;
    if (bytes->isEmpty() || bytes->contains('\0')) {
        if (error)
            *error = bytes->isEmpty() ? QStringLiteral("the entry name is empty")
                                      : QStringLiteral("the entry name \"%1\" holds a 0 byte, which would end it")
                                            .arg(typed);
        return std::nullopt;
    }
    return fitted(*bytes, maxBytes);
}

std::optional<QByteArray> NameCodec::encoded(const QString &text, QString *error) const
{
    const std::optional<QByteArray> bytes = encodeStrictly(m_codec, text);
    if (!bytes && error)
        *error = QStringLiteral("\"%1\" cannot be written in %2").arg(text, name());
    return bytes;
}

// Keeps the longest run of whole characters that fits. With maxBytes 3 and lengths 1, 2, 2, it
// keeps 3 bytes. If the first character alone is too long, the result is empty.
QByteArray NameCodec::fitted(const QByteArray &stored, int maxBytes) const
{
    if (stored.size() <= maxBytes)
        return stored;
    int kept = 0;
    for (const int length : characterLengths(stored)) {
        if (kept + length > maxBytes)
            break;
        kept += length;
    }
    return stored.left(kept);
}

// Only one-byte characters are folded, so a letter-valued trail byte inside a multi-byte character
// stays as it is; clearing 0x20 turns a-z into A-Z and leaves A-Z unchanged.
QByteArray NameCodec::asciiUpper(const QByteArray &stored) const
{
    QByteArray upper = stored;
    int at = 0;
    for (const int length : characterLengths(stored)) {
        if (length == 1 && isAsciiLetter(upper.at(at)))
            upper[at] = char(upper.at(at) & ~0x20);
        at += length;
    }
    return upper;
}

bool NameCodec::sameName(const QByteArray &stored, const QByteArray &wanted) const
{
    // Folding keeps the length, so names of other lengths differ; most
    // differ at a byte that no folding explains, without decoding either.
    if (stored.size() != wanted.size())
        return false;
    std::vector<int> folded;
    for (int i = 0; i < stored.size(); ++i) {
        const char a = stored.at(i), b = wanted.at(i);
        if (a == b)
            continue;
        // The two bytes may differ only in the case bit, and both must be letters. For example,
        // 'A' and 'a' pass, but '@' and '`' do not.
        if ((a ^ b) != 0x20 || !isAsciiLetter(a) || !isAsciiLetter(b))
            return false;
        folded.push_back(i);
    }
    if (folded.empty())
        return true;
    // A letter's byte may be the second half of a two-byte character (Big5,
    // GBK and Shift_JIS all have such), which must match exactly.
    std::vector<int> starts;
    int at = 0;
    // starts fills in ascending order, which binary_search needs. Only stored is cut, because
    // apart from case bits the two arrays hold the same bytes.
    for (const int length : characterLengths(stored)) {
        if (length == 1)
            starts.push_back(at);
        at += length;
    }
    return std::all_of(folded.begin(), folded.end(),
                       [&](int i) { return std::binary_search(starts.begin(), starts.end(), i); });
}

// An explicit choice is taken as it is. With Automatic, the order is: all ASCII, which reads alike
// in every encoding taken here, gives the locale encoding; otherwise all valid UTF-8 gives UTF-8;
// otherwise detection decides, and a null result falls back to the locale.
NameCodec chooseNameCodec(const NameEncoding &encoding, const std::vector<QByteArray> &names)
{
    switch (encoding.kind()) {
    case NameEncoding::Kind::Codec:
        return NameCodec(*encoding.textCodec());
    case NameEncoding::Kind::Locale:
        return NameCodec(localeEncoding());
    case NameEncoding::Kind::Automatic:
        break;
    }
    if (std::all_of(names.begin(), names.end(), isAscii))
        return NameCodec(localeEncoding());
    const NameCodec utf8(QTextCodec::codecForMib(106));
    if (std::all_of(names.begin(), names.end(), [&](const QByteArray &name) { return utf8.decodesCleanly(name); }))
        return utf8;
    return NameCodec(detectNameEncoding(names));
}

namespace {

// One piece of a pattern: a character's bytes, or a wildcard.
struct PatternPiece {
    enum class Kind {
        Character,
        AnyOne,
        AnyRun,
    };
    // Only Character pieces carry bytes; a wildcard's bytes stay empty.
    Kind kind;
    QByteArray bytes;
};

// Bytes cut into the characters of an encoding.
std::vector<QByteArray> characters(const NameCodec &codec, const QByteArray &bytes)
{
    // The pieces joined give back bytes exactly, because the lengths add up to its size.
    std::vector<QByteArray> cut;
    int at = 0;
    for (const int length : codec.characterLengths(bytes)) {
        cut.push_back(bytes.mid(at, length));
        at += length;
    }
    return cut;
}

// Has the same folding rule as sameName. The bytes are already cut into characters here, so a
// size-1 piece is a whole character and needs no check of where it starts.
bool sameCharacter(const QByteArray &a, const QByteArray &b)
{
    if (a == b)
        return true;
    return a.size() == 1 && b.size() == 1 && isAsciiLetter(a.at(0)) && isAsciiLetter(b.at(0))
           && (a.at(0) ^ b.at(0)) == 0x20;
}

// The pattern's pieces; none when its text cannot be written in codec.
std::optional<std::vector<PatternPiece>> patternPieces(const NameCodec &codec, const QString &pattern,
                                                       QString *error)
{
    // A backslash and the character after it stay in the text, so parse() handles \x escapes and
    // literal \* and \?. Only a bare * or ? becomes a wildcard. Text that cannot be written fails
    // the whole pattern and leaves its reason in error.
    std::vector<PatternPiece> pieces;
    QString text;
    const auto flushText = [&]() {
        if (text.isEmpty())
            return true;
        const std::optional<QByteArray> bytes = codec.parse(text, error);
        if (!bytes)
            return false;
        for (const QByteArray &character : characters(codec, *bytes))
            pieces.push_back({PatternPiece::Kind::Character, character});
        text.clear();
        return true;
    };
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            text += c;
            text += pattern.at(++i);
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            if (!flushText())
                return std::nullopt;
            pieces.push_back({c == QLatin1Char('*') ? PatternPiece::Kind::AnyRun : PatternPiece::Kind::AnyOne, {}});
        } else {
            text += c;
        }
    }
    if (!flushText())
        return std::nullopt;
    return pieces;
}

} // namespace

// A backslash skips the next character, so \* and \? are literal; a trailing backslash just ends
// the loop.
bool NameCodec::isPattern(const QString &typed)
{
    for (int i = 0; i < typed.size(); ++i) {
        if (typed.at(i) == QLatin1Char('\\'))
            ++i;
        else if (typed.at(i) == QLatin1Char('*') || typed.at(i) == QLatin1Char('?'))
            return true;
    }
    return false;
}

bool NameCodec::matchesPattern(const QByteArray &stored, const QString &pattern) const
{
    // A pattern that cannot be written in this encoding matches no name.
    const std::optional<std::vector<PatternPiece>> pieces = patternPieces(*this, pattern, nullptr);
    if (!pieces)
        return false;
    // Matching counts characters, not bytes, so ? takes a whole multi-byte character.
    const std::vector<QByteArray> name = characters(*this, stored);
    // Greedy matching that goes back to the last "*" on a mismatch, letting
    // it take one character more.
    size_t p = 0, n = 0;
    // runPiece equal to size() means no * has been seen yet.
    size_t runPiece = pieces->size(), runName = 0;
    while (n < name.size()) {
        const PatternPiece *piece = p < pieces->size() ? &(*pieces)[p] : nullptr;
        // For example, pattern a*b against axb: a matches, * is recorded at runName 1, then b
        // fails against x, so the * takes x and b then matches b.
        if (piece && (piece->kind == PatternPiece::Kind::AnyOne
                      || (piece->kind == PatternPiece::Kind::Character && sameCharacter(piece->bytes, name[n])))) {
            ++p;
            ++n;
        } else if (piece && piece->kind == PatternPiece::Kind::AnyRun) {
            runPiece = p++;
            runName = n;
        } else if (runPiece < pieces->size()) {
            p = runPiece + 1;
            n = ++runName;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so a* matches a and * matches an empty name.
    while (p < pieces->size() && (*pieces)[p].kind == PatternPiece::Kind::AnyRun)
        ++p;
    return p == pieces->size();
}

// A leading # or =, or no wildcard at all, makes this an ordinary selector. A pattern selector is
// always returned: name is set to empty only when the text can be written, and otherwise
// unwritableWhy holds the reason.
std::optional<EntrySelector> parseEntryPattern(const QString &typed, const NameCodec &codec, QString *error)
{
    if (typed.startsWith(QLatin1Char('#')) || typed.startsWith(QLatin1Char('=')) || !NameCodec::isPattern(typed))
        return parseEntrySelector(typed, codec, error);
    EntrySelector selector;
    selector.kind = EntrySelector::Kind::Pattern;
    selector.typed = typed;
    // The name stays set while the pattern's text can be written, as for a
    // name, so that noSuchEntry can say why nothing matches.
    if (patternPieces(codec, typed, &selector.unwritableWhy))
        selector.name = QByteArray();
    return selector;
}

std::optional<EntrySelector> parseEntrySelector(const QString &typed, const NameCodec &codec, QString *error)
{
    EntrySelector selector;
    selector.typed = typed;
    if (typed.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        selector.kind = EntrySelector::Kind::Position;
        // For example, #12 gives position 12. # alone, #0 and #+3 are rejected; digitsOnly rejects
        // the sign that toInt would accept.
        selector.position = typed.mid(1).toInt(&ok);
        const bool digitsOnly = std::all_of(typed.begin() + 1, typed.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digitsOnly || selector.position < 1) {
            if (error)
                *error = QStringLiteral("\"%1\" is not a position: # is followed by a number from 1 "
                                        "(a name that begins with # is written \\#)").arg(typed);
            return std::nullopt;
        }
        return selector;
    }
    const bool exact = typed.startsWith(QLatin1Char('='));
    selector.kind = exact ? EntrySelector::Kind::ExactName : EntrySelector::Kind::Name;
    // The leading = is dropped before parsing. When parsing fails, a selector is still returned
    // without a name, and the reason goes to unwritableWhy rather than error.
    selector.name = codec.parse(exact ? typed.mid(1) : typed, &selector.unwritableWhy);
    return selector;
}

} // namespace v2
} // namespace lv
