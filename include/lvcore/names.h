/// \file
/// Entry names: the 8-bit encodings of stored names, typed and shown names,
/// and how a person picks entries.
///
/// A library's names are bytes in one 8-bit encoding, which nothing in the
/// file records: libraries come from systems whose encoding was Big5, GBK,
/// Shift_JIS, EUC-KR, Windows-1252 or UTF-8. Names are compared as bytes,
/// never as decoded text: a name asked for is encoded in the library's
/// encoding and compared with the stored bytes, ASCII letters without regard
/// to case where they stand as characters of their own, every other byte
/// exactly.
#ifndef LVCORE_NAMES_H
#define LVCORE_NAMES_H

#include "lvimages_export.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;
class QPainter;
class QTextCodec;

namespace lv {
inline namespace v2 {

/// The 8-bit encoding of the process's locale, as the C library reports it
/// once the program has set its locale (Qt's own answer is UTF-8 in every
/// locale where Qt is built on an ICU that assumes UTF-8). Never null.
/// \since 1.0
LVIMAGES_EXPORT QTextCodec *localeEncoding();

/// Which encoding to read a library's names in, as a caller asks for it.
/// \since 1.0
class LVIMAGES_EXPORT NameEncoding
{
public:
    /// How the encoding is chosen.
    enum class Kind {
        Automatic, ///< Told from the library's own names (chooseNameCodec).
        Locale,    ///< The locale's encoding (localeEncoding).
        Codec,     ///< A codec the caller names.
    };
    /// The encoding told from the library's own names.
    static NameEncoding automatic();
    /// The locale's encoding.
    static NameEncoding locale();
    /// The encoding of codec, which must not be null.
    static NameEncoding codec(QTextCodec *codec);
    /// The encoding named "auto", "locale", or the name of a codec Qt knows
    /// that writes ASCII as ASCII (big5, gbk, shift_jis, euc-kr,
    /// windows-1252, utf-8, ...). Fails, with the reason in *error, for a name
    /// Qt does not know and for a codec such as UTF-16 whose ASCII is not
    /// ASCII.
    [[nodiscard]] static std::optional<NameEncoding> fromName(const QString &name, QString *error);

    /// How the encoding is chosen.
    Kind kind() const { return m_kind; }
    /// The codec asked for, for Kind::Codec; none for the other kinds.
    /// \since 2.0
    std::optional<QTextCodec *> textCodec() const
    {
        return m_kind == Kind::Codec ? std::optional<QTextCodec *>(m_codec) : std::nullopt;
    }

private:
    NameEncoding(Kind kind, QTextCodec *codec) : m_kind(kind), m_codec(codec) {}
    Kind m_kind;
    QTextCodec *m_codec;
};

/// The encoding chosen for one library's names: shows stored names, reads
/// typed ones, and compares them.
///
/// Typed names and shown names share one form, so that what list prints can
/// be typed back: \\xHH stands for the byte HH, a backslash before any other
/// character stands for that character (\\\\ for a backslash), and all other
/// text is written in the encoding.
/// \since 1.0
class LVIMAGES_EXPORT NameCodec
{
public:
    /// Names in codec's encoding; a null codec stands for the locale's
    /// encoding, as a listing that has chosen none holds.
    explicit NameCodec(QTextCodec *codec);
    /// The codec names are read in (never null).
    QTextCodec *codec() const { return m_codec; }
    /// The codec's name, as --encoding takes it back.
    QString name() const;

    /// The stored bytes as text: each character that decodes, and encodes
    /// back to the same bytes, as itself; every byte of one that does not as
    /// \\xHH, never as U+FFFD; control characters as \\xHH, a backslash as
    /// \\\\, and "#" or "=" at the start (which would read as a position or an
    /// exact name) after a backslash. Given a terminal encoding (a codec, never
    /// null), characters it cannot show are escaped too.
    /// \since 2.0
    QString display(const QByteArray &stored, std::optional<QTextCodec *> terminal = std::nullopt) const;
    /// The stored bytes decoded for a label: as display, without the escapes
    /// for backslashes and leading "#" or "=".
    /// \since 2.0
    QString label(const QByteArray &stored, std::optional<QTextCodec *> terminal = std::nullopt) const;
    /// The bytes a typed name stands for (in the typed form above). Fails when
    /// a character cannot be written in this encoding, with the reason in
    /// *error.
    [[nodiscard]] std::optional<QByteArray> parse(const QString &typed, QString *error) const;
    /// The form a new name is stored in: parsed as parse does, cut between
    /// characters to at most maxBytes bytes. Fails, with the reason in
    /// *error, for a name that is empty or cannot be written in this encoding.
    [[nodiscard]] std::optional<QByteArray> storedForm(const QString &typed, int maxBytes, QString *error) const;
    /// Bytes in the typed form whatever the encoding: ASCII as itself, every
    /// other byte as \\xHH, a backslash as \\\\.
    static QString typedBytes(const QByteArray &bytes);
    /// Plain text (no escapes) in this encoding. Fails when a character cannot
    /// be written in it, with the reason in *error.
    [[nodiscard]] std::optional<QByteArray> encoded(const QString &text, QString *error) const;
    /// The longest leading part of stored, whole characters only, of at most
    /// maxBytes bytes.
    QByteArray fitted(const QByteArray &stored, int maxBytes) const;
    /// The name with its ASCII letters in upper case; every other character,
    /// and every byte inside a multi-byte character, as it is.
    QByteArray asciiUpper(const QByteArray &stored) const;

    /// Whether a stored name is the wanted one: the same bytes, except that an
    /// ASCII letter that is a character of its own matches either case.
    bool sameName(const QByteArray &stored, const QByteArray &wanted) const;
    /// Whether a stored name matches a typed pattern: the typed form above,
    /// in which "*" stands for any run of characters and "?" for any one
    /// character (\\* and \\? for the characters themselves). Characters are
    /// those of the name as this encoding decodes it (a byte that begins no
    /// character counts as one); ASCII letters match either case. A pattern
    /// whose text cannot be written in this encoding matches nothing.
    bool matchesPattern(const QByteArray &stored, const QString &pattern) const;
    /// Whether typed holds a "*" or "?" that no backslash escapes.
    static bool isPattern(const QString &typed);
    /// Whether every character of bytes decodes and encodes back unchanged.
    bool decodesCleanly(const QByteArray &bytes) const;
    /// The byte lengths of the characters of bytes, in order; a byte that
    /// begins no clean character stands alone.
    std::vector<int> characterLengths(const QByteArray &bytes) const;

private:
    QString shown(const QByteArray &stored, std::optional<QTextCodec *> terminal, bool escapeSyntax) const;
    QTextCodec *m_codec;
};

/// The codec for a library whose stored names are names: the codec asked for,
/// the locale's, or, for automatic, the locale's when every name is ASCII (any
/// encoding reads them alike), UTF-8 when every name is valid UTF-8, and
/// otherwise the encoding a character-set detector finds every name reads
/// cleanly in (the locale's when it finds none).
/// \since 1.0
LVIMAGES_EXPORT NameCodec chooseNameCodec(const NameEncoding &encoding,
                                          const std::vector<QByteArray> &names);

/// How a person asks for one entry of a library, in every command alike:
/// - `NAME`: by name, ASCII letters in either case (NameCodec's typed form);
/// - `=NAME`: by name exactly, case included;
/// - `#N`: by position in directory order, from 1;
///
/// and, where a command takes several entries (parseEntryPattern),
/// - `NAME` with `*` or `?`: every entry whose name matches
///   (NameCodec::matchesPattern).
/// \since 1.0
struct EntrySelector {
    /// How the entry is asked for.
    enum class Kind {
        Name,      ///< By name, ASCII letters in either case.
        ExactName, ///< By name exactly (typed with a leading "=").
        Position,  ///< By position (typed as "#N").
        Pattern,   ///< Every entry whose name matches typed as a pattern.
    };
    Kind kind = Kind::Name; ///< How the entry is asked for.
    /// The name's bytes in the library's encoding, for Kind::Name and
    /// Kind::ExactName; none when it cannot be written in it, so that it
    /// matches nothing (unwritableWhy says why).
    std::optional<QByteArray> name;
    int position = 0;      ///< The position from 1, for Kind::Position.
    QString typed;         ///< As given, for messages; the pattern for Kind::Pattern.
    QString unwritableWhy; ///< Why name is none.
};

/// The selector typed (see EntrySelector), "*" and "?" taken as characters of
/// a name. Fails for a malformed position, with why in *error.
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<EntrySelector> parseEntrySelector(const QString &typed,
                                                                              const NameCodec &codec,
                                                                              QString *error);

/// As parseEntrySelector, except that a NAME holding an unescaped "*" or "?"
/// is a pattern, which may pick several entries. Where one entry is wanted
/// (the host's lookups, a single slide) parseEntrySelector is used, which
/// takes "*" and "?" as characters of a name.
/// \since 1.0
[[nodiscard]] LVIMAGES_EXPORT std::optional<EntrySelector> parseEntryPattern(const QString &typed,
                                                                             const NameCodec &codec,
                                                                             QString *error);

/// The 8-bit form (the locale's encoding) of the longest leading part of name,
/// whole characters only, that takes at most maxBytes bytes.
/// \since 1.0
LVIMAGES_EXPORT QByteArray eightBitNameFitting(const QString &name, int maxBytes);

} // namespace v2
} // namespace lv

#endif
