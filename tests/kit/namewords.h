// Entry names as drawing libraries made on systems with an 8-bit locale hold
// them: real words of five languages (patterns, furniture, doors, windows,
// trees, symbols), each stored in the encoding such systems used. Tests of
// telling, decoding and matching 8-bit names take their fixture libraries
// from here, as subsets of these words encoded.
#ifndef LV_TEST_NAMEWORDS_H
#define LV_TEST_NAMEWORDS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace NameWords {

enum class Language {
    TraditionalChinese, // Big5
    SimplifiedChinese,  // GBK
    Japanese,           // Shift_JIS
    Korean,             // EUC-KR
    WesternEuropean,    // windows-1252
};

constexpr Language kLanguages[] = {Language::TraditionalChinese, Language::SimplifiedChinese, Language::Japanese,
                                   Language::Korean, Language::WesternEuropean};

// A short name for test rows and reports, such as "Big5Chinese".
const char *languageName(Language language);

// The name of the encoding the language's names are stored in, as
// QTextCodec::codecForName knows it.
QByteArray codecName(Language language);

// Every word of the language, as text.
QStringList words(Language language);

// count words of the language from offset on, wrapping around the end, each
// in the language's encoding: the names of one fixture library.
QList<QByteArray> encodedWords(Language language, int count, int offset = 0);

// The words whose stored form holds a two-byte character with an ASCII letter
// as its trail byte (吊燈 is A6 51 BF 4F in Big5): a byte-wise matcher that
// folds case on that byte changes the character. Empty for encodings without
// such characters: EUC-KR, whose trail bytes are all 0xA1 and above,
// windows-1252, and the GBK words here, whose characters are all of GBK's
// common core (GB2312), trail bytes 0xA1 and above too.
QList<QByteArray> encodedWordsWithAsciiLetterTrail(Language language);

// count plain ASCII names in the style of the same libraries ("DOOR-12",
// "WIN-3"), from offset on.
QList<QByteArray> asciiNames(int count, int offset = 0);

} // namespace NameWords

#endif
