// Entry names as bytes in one 8-bit encoding: shown without U+FFFD and
// typed back, compared byte by byte with ASCII case folded on whole
// characters only, picked by name, exact bytes or position, stored in the
// encoding asked for; and the locale's encoding as a real locale has it.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "reallocales.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// EXPECT_NE is used because gtest's ASSERT_* macros cannot appear in a function that returns a
// value. A failed lookup is reported with the codec's name, but the test goes on and the null
// pointer is still handed to NameCodec.
lv::NameCodec codecNamed(const char *name)
{
    QTextCodec *codec = QTextCodec::codecForName(name);
    EXPECT_NE(codec, nullptr) << name;
    return lv::NameCodec(codec);
}

// Entries keep the order of names, so the index vectors that the pick tests expect are 0-based
// positions in that vector.
lv::LibraryListing listingOf(const char *codec, const std::vector<QByteArray> &names)
{
    lv::LibraryListing listing;
    listing.kind = lv::LibraryKind::ImageLibrary;
    listing.names = codecNamed(codec);
    for (const QByteArray &name : names) {
        lv::LibraryEntry entry;
        entry.name = name;
        // Each entry carries the listing's codec as well, so an entry's name can be read without
        // reaching back to its listing.
        entry.names = listing.names;
        listing.entries.push_back(entry);
    }
    return listing;
}

// --- Showing names, and typing them back -------------------------------------

struct DisplayRow {
    std::string name;
    const char *codec;
    // Raw bytes in the row's codec, which is what an entry would hold.
    QByteArray stored;
    // The exact text display() must give, escapes included.
    QString shown;
};

class Display : public ::testing::TestWithParam<DisplayRow>
{
};

// Three checks together make display lossless: the text matches the row, holds no U+FFFD, and
// parse() turns it back into the very bytes it came from.
TEST_P(Display, ShowsEveryByteAndTypesBackToTheSameBytes)
{
    const lv::NameCodec names = codecNamed(GetParam().codec);
    EXPECT_EQ(names.display(GetParam().stored), GetParam().shown);
    EXPECT_FALSE(names.display(GetParam().stored).contains(QChar::ReplacementCharacter));
    QString why;
    // The display is parsed, not the row's shown text, so this checks that display and parse agree
    // with each other.
    const std::optional<QByteArray> back = names.parse(names.display(GetParam().stored), &why);
    ASSERT_TRUE(back) << why.toStdString();
    EXPECT_EQ(*back, GetParam().stored);
}

// Undecodable bytes become upper-case \xHH, and a real backslash is doubled. A leading # or = gets
// a backslash because selectors read those as a position or an exact name; later in the name they
// stay as they are, as the last row shows. For the cut-off lead byte, the first two bytes decode
// as one character and the third is escaped.
const DisplayRow kDisplayRows[] = {
    {"big5_words", "Big5", "\xaa\xf9\xb5\xa1-01", QString::fromUtf8("門窗-01")},
    {"big5_lead_byte_cut_off", "Big5", "\xa4\xa4\xa4", QString::fromUtf8("中") + QStringLiteral("\\xA4")},
    {"big5_lead_before_ascii_that_is_no_trail", "Big5", "\xa4" "0", QStringLiteral("\\xA40")},
    {"gbk_words", "GBK", "\xc3\xc5\xb4\xb0", QString::fromUtf8("门窗")},
    {"shift_jis_kana", "Shift_JIS", "\x83\x68\x83\x41", QString::fromUtf8("ドア")},
    {"euc_kr_hangul", "EUC-KR", "\xb9\xae", QString::fromUtf8("문")},
    {"windows_1252_accents", "windows-1252", "FEN\xca" "TRE", QString::fromUtf8("FENÊTRE")},
    {"utf8_invalid_byte", "UTF-8", "CAF\xe9", QStringLiteral("CAF\\xE9")},
    {"control_characters", "UTF-8", "A\tB\x7f", QStringLiteral("A\\x09B\\x7F")},
    {"backslash", "UTF-8", "A\\xB", QStringLiteral("A\\\\xB")},
    {"leading_hash_would_be_a_position", "UTF-8", "#12", QStringLiteral("\\#12")},
    {"leading_equals_would_be_exact", "UTF-8", "=A", QStringLiteral("\\=A")},
    {"hash_inside_stays", "UTF-8", "A#1=", QStringLiteral("A#1=")},
};
INSTANTIATE_TEST_SUITE_P(Rows, Display, ::testing::ValuesIn(kDisplayRows), lvtest::RowName());

// The second argument is the codec the text will be shown in. A character it cannot encode is
// escaped byte by byte, even when the names' own codec decodes it. Here the same two bytes are
// escaped for a Big5 terminal and shown as one character for UTF-8.
TEST(Display, EscapesWhatTheTerminalCannotShow)
{
    const lv::NameCodec korean = codecNamed("EUC-KR");
    EXPECT_EQ(korean.display("A\xb9\xae", QTextCodec::codecForName("Big5")), QStringLiteral("A\\xB9\\xAE"));
    EXPECT_EQ(korean.display("A\xb9\xae", QTextCodec::codecForName("UTF-8")), QString::fromUtf8("A문"));
}

// A label is only for reading. A leading # and a backslash are left bare, while a byte that does
// not decode is still written as \xFF.
TEST(Display, LabelsCarryNoEscapesForTypingBack)
{
    const lv::NameCodec names = codecNamed("UTF-8");
    EXPECT_EQ(names.label("#1\\A"), QStringLiteral("#1\\A"));
    EXPECT_EQ(names.label("A\xff"), QStringLiteral("A\\xFF"));
}

TEST(Parse, ReadsEscapesAndRefusesWhatTheEncodingCannotWrite)
{
    const lv::NameCodec big5 = codecNamed("Big5");
    QString why;
    // A backslash before anything but two hex digits after x stands for what follows it.
    EXPECT_EQ(big5.parse(QString::fromUtf8("門\\x41\\\\z\\x"), &why), QByteArray("\xaa\xf9" "A\\zx"));
    // parse() fails when a character cannot be encoded, and why then names the character and the
    // codec in the wording checked below.
    EXPECT_FALSE(big5.parse(QString::fromUtf8("문"), &why));
    EXPECT_EQ(why, QString::fromUtf8("\"문\" cannot be written in Big5"));
}

// --- Comparing names ---------------------------------------------------------

struct SameNameRow {
    std::string name;
    const char *codec;
    QByteArray stored;
    QByteArray wanted;
    // The result sameName() is expected to give for this pair.
    bool same;
};

class SameName : public ::testing::TestWithParam<SameNameRow>
{
};

TEST_P(SameName, FoldsAsciiLettersThatStandAlone)
{
    // Case is folded only on bytes that are whole ASCII characters in the codec. The trail byte of
    // a two-byte character is compared exactly, and so is a letter above 0x7F in a single-byte
    // codec, as the windows-1252 row shows.
    EXPECT_EQ(codecNamed(GetParam().codec).sameName(GetParam().stored, GetParam().wanted), GetParam().same);
}

// 公司 (company) is A4BD A571 in Big5; A551 is 仞: the trail bytes 0x71 and
// 0x51 are the letters q and Q. 通 (B371) and 被 (B351) likewise.
const SameNameRow kSameNameRows[] = {
    {"ascii_any_case", "Big5", "DOOR-7", "door-7", true},
    {"ascii_other_name", "Big5", "DOOR-7", "DOOR-8", false},
    {"big5_same_bytes", "Big5", "\xa4\xbd\xa5\x71", "\xa4\xbd\xa5\x71", true},
    {"big5_trail_q_is_no_letter", "Big5", "\xa4\xbd\xa5\x71", "\xa4\xbd\xa5\x51", false},
    {"big5_trail_after_letters", "Big5", "A\xb3\x71" "B", "a\xb3\x51" "b", false},
    {"big5_letters_around_chinese", "Big5", "A\xb3\x71" "B", "a\xb3\x71" "b", true},
    {"shift_jis_trail_letter", "Shift_JIS", "\x83\x41", "\x83\x61", false},
    {"gbk_trail_letter", "GBK", "\x81\x41", "\x81\x61", false},
    {"latin_accents_exact", "windows-1252", "\xc9" "COLE", "\xe9" "cole", false},
    {"other_length", "UTF-8", "DOOR", "DOORS", false},
    {"letter_against_symbol", "UTF-8", "A@", "A`", false},
};
// In letter_against_symbol, @ is 0x40 and ` is 0x60. They differ by the same 0x20 as A and a, so
// folding must check that a byte is a letter and not just clear that bit.
INSTANTIATE_TEST_SUITE_P(Rows, SameName, ::testing::ValuesIn(kSameNameRows), lvtest::RowName());

// --- Picking entries ---------------------------------------------------------

struct PickRow {
    std::string name;
    QString typed;
    // Expected indices into the listing, in ascending order.
    std::vector<int> picked;
};

class Pick : public ::testing::TestWithParam<PickRow>
{
};

// A library as found in the world: Big5 names, one of them twice in two
// cases, and two that differ only in a trail byte that reads as q or Q.
const std::vector<QByteArray> kBig5Names = {
    "DOOR", "\xa4\xbd\xa5\x71", "\xa4\xbd\xa5\x51", "door", "\xaa\xf9\xb5\xa1", "#2", "A\\B",
};

TEST_P(Pick, FindsExactlyTheEntriesAsked)
{
    const lv::LibraryListing listing = listingOf("Big5", kBig5Names);
    QString why;
    // The typed text is parsed with the listing's own codec, because the bytes it stands for must
    // be in the names' encoding.
    const std::optional<lv::EntrySelector> selector = lv::parseEntrySelector(GetParam().typed, listing.names, &why);
    ASSERT_TRUE(selector) << why.toStdString();
    EXPECT_EQ(lv::selectLibraryEntries(listing, *selector), GetParam().picked);
}

// A plain name folds ASCII case, so Door picks DOOR and door, and a leading = asks for the exact
// bytes. Positions are 1-based: #5 is index 4, and #8 is past the seven entries, so it parses but
// picks nothing. Hex escapes may be lower case, and in the exact form a typed q matches the trail
// byte 0x71. Text that Big5 cannot write still parses as a selector but matches no entry.
const PickRow kPickRows[] = {
    {"name_any_case", QStringLiteral("Door"), {0, 3}},
    {"exact_name", QStringLiteral("=door"), {3}},
    {"chinese_by_name", QString::fromUtf8("公司"), {1}},
    {"chinese_by_bytes", QStringLiteral("\\xA4\\xBD\\xA5\\x51"), {2}},
    {"chinese_by_bytes_lower_hex", QStringLiteral("=\\xa4\\xbd\\xa5q"), {1}},
    {"position", QStringLiteral("#5"), {4}},
    {"position_past_the_end", QStringLiteral("#8"), {}},
    {"name_beginning_with_hash", QStringLiteral("\\#2"), {5}},
    {"name_with_backslash_as_shown", QStringLiteral("A\\\\B"), {6}},
    {"name_big5_cannot_write", QString::fromUtf8("문"), {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, Pick, ::testing::ValuesIn(kPickRows), lvtest::RowName());

// Patterns pick every entry whose decoded name matches: "?" is one character
// of the encoding (a two-byte Big5 character too), a trail byte that reads as
// q is no letter to fold, and where one entry is asked for the pattern's
// characters are a name's.
class PickPattern : public ::testing::TestWithParam<PickRow>
{
};

// parseEntryPattern() is used here in place of parseEntrySelector(), so * and ? are wildcards
// unless they are escaped or the exact form is used.
TEST_P(PickPattern, FindsEveryEntryThePatternMatches)
{
    const lv::LibraryListing listing = listingOf("Big5", kBig5Names);
    QString why;
    const std::optional<lv::EntrySelector> selector = lv::parseEntryPattern(GetParam().typed, listing.names, &why);
    ASSERT_TRUE(selector) << why.toStdString();
    EXPECT_EQ(lv::selectLibraryEntries(listing, *selector), GetParam().picked);
}

const PickRow kPatternRows[] = {
    {"star_any_case", QStringLiteral("d*"), {0, 3}},
    {"star_alone_picks_all", QStringLiteral("*"), {0, 1, 2, 3, 4, 5, 6}},
    {"question_mark_is_one_big5_character", QString::fromUtf8("公?"), {1, 2}},
    {"two_question_marks_are_two_characters", QStringLiteral("??"), {1, 2, 4, 5}},
    {"trail_byte_q_is_no_letter", QString::fromUtf8("?司"), {1}},
    {"star_in_the_middle", QStringLiteral("D*R"), {0, 3}},
    {"star_matches_nothing_too", QStringLiteral("DOOR*"), {0, 3}},
    {"escaped_star_is_a_character", QStringLiteral("DOOR\\*"), {}},
    {"escaped_hash_before_a_star", QStringLiteral("\\#*"), {5}},
    {"byte_escape_in_a_pattern", QStringLiteral("\\xA4\\xBD*"), {1, 2}},
    {"no_wildcard_is_a_name", QStringLiteral("door"), {0, 3}},
    {"exact_form_takes_star_as_a_character", QStringLiteral("=d*"), {}},
    {"unwritable_text_matches_nothing", QString::fromUtf8("문*"), {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, PickPattern, ::testing::ValuesIn(kPatternRows), lvtest::RowName());

// Zero, a non-digit, an empty number and a negative number are refused at parse time. A position
// past the end still parses. In each case why must begin with the typed text in quotes.
TEST(Pick, MalformedPositionsAreRefused)
{
    const lv::NameCodec names = codecNamed("Big5");
    for (const QString &typed : {QStringLiteral("#0"), QStringLiteral("#x"), QStringLiteral("#"), QStringLiteral("#-1")}) {
        QString why;
        EXPECT_FALSE(lv::parseEntrySelector(typed, names, &why)) << typed.toStdString();
        EXPECT_TRUE(why.startsWith(QStringLiteral("\"%1\" is not a position").arg(typed))) << why.toStdString();
    }
}

TEST(Pick, ANameTheEncodingCannotWriteSaysSo)
{
    const lv::LibraryListing listing = listingOf("Big5", kBig5Names);
    // A null pointer for why is accepted when parsing succeeds.
    const std::optional<lv::EntrySelector> selector = lv::parseEntrySelector(QString::fromUtf8("문"), listing.names, nullptr);
    ASSERT_TRUE(selector);
    // The message for an empty pick names the entry as typed, then gives the names' codec and the
    // reason the text cannot be written in it.
    EXPECT_EQ(lv::noSuchEntry(listing, *selector),
              QString::fromUtf8("it holds no entry named \"문\" (its names are in Big5: \"문\" cannot be written in Big5)"));
}

// --- Storing names -----------------------------------------------------------

struct StoredRow {
    std::string name;
    const char *codec;
    QString typed;
    // Largest number of bytes the stored name may take.
    int maxBytes;
    QByteArray stored; // empty: refused
};

class Stored : public ::testing::TestWithParam<StoredRow>
{
};

// storedForm() encodes the text and reads its escapes, then cuts at maxBytes without splitting a
// character. With Big5 and a limit of 3, 門窗 keeps only 門, because 窗 would need bytes 3 and 4. In
// UTF-8, Tür with a limit of 2 gives T, because ü takes two bytes.
TEST_P(Stored, IsWrittenInTheEncodingAndCutBetweenCharacters)
{
    QString why;
    const std::optional<QByteArray> stored = codecNamed(GetParam().codec).storedForm(GetParam().typed, GetParam().maxBytes, &why);
    // An empty expected value means the text must be refused, so no row can expect an empty stored
    // name. This matches the empty_refused row.
    if (GetParam().stored.isEmpty()) {
        EXPECT_FALSE(stored);
        EXPECT_FALSE(why.isEmpty());
    } else {
        ASSERT_TRUE(stored) << why.toStdString();
        EXPECT_EQ(*stored, GetParam().stored);
    }
}

// A name made empty, a character Big5 cannot write and an escaped zero byte are all refused.
// Escapes can also stand for the stored bytes directly.
const StoredRow kStoredRows[] = {
    {"big5", "Big5", QString::fromUtf8("門窗"), 255, "\xaa\xf9\xb5\xa1"},
    {"big5_cut_between_characters", "Big5", QString::fromUtf8("門窗"), 3, "\xaa\xf9"},
    {"shift_jis_cut", "Shift_JIS", QString::fromUtf8("ドア"), 3, "\x83\x68"},
    {"utf8_cut", "UTF-8", QString::fromUtf8("Tür"), 2, "T"},
    {"korean_in_big5_refused", "Big5", QString::fromUtf8("문"), 255, ""},
    {"empty_refused", "Big5", QString(), 255, ""},
    {"escaped_zero_byte_refused", "Big5", QStringLiteral("A\\x00"), 255, ""},
    {"bytes_typed_as_escapes", "Big5", QStringLiteral("\\xAA\\xF9"), 255, "\xaa\xf9"},
};
INSTANTIATE_TEST_SUITE_P(Rows, Stored, ::testing::ValuesIn(kStoredRows), lvtest::RowName());

TEST(Stored, UpperCaseTouchesAsciiLettersAlone)
{
    // The trail byte q of 公司 stays; ß and é stay as they are.
    EXPECT_EQ(codecNamed("Big5").asciiUpper("door\xa4\xbd\xa5\x71"), QByteArray("DOOR\xa4\xbd\xa5\x71"));
    // windows-1252 has one byte per character, yet its letters above 0x7F are not upper-cased.
    EXPECT_EQ(codecNamed("windows-1252").asciiUpper("stra\xdf" "e caf\xe9"), QByteArray("STRA\xdf" "E CAF\xe9"));
}

// --- Choosing the encoding ---------------------------------------------------

TEST(Choose, UsesWhatTheCallerAsksForAndTellsTheRestFromTheNames)
{
    const std::vector<QByteArray> utf8 = {"DOOR", "T\xc3\xbcr"};
    const std::vector<QByteArray> big5 = {"DOOR", "\xaa\xf9\xb5\xa1", "\xa4\xbd\xa5\x71"};
    // With the automatic choice these UTF-8 names give UTF-8. All-ASCII names give the locale's
    // encoding.
    EXPECT_EQ(lv::chooseNameCodec(lv::NameEncoding::automatic(), utf8).name(), QStringLiteral("UTF-8"));
    EXPECT_EQ(lv::chooseNameCodec(lv::NameEncoding::automatic(), {"DOOR", "WALL"}).codec(), lv::localeEncoding());
    // locale() ignores the names, even when they are Big5.
    EXPECT_EQ(lv::chooseNameCodec(lv::NameEncoding::locale(), big5).codec(), lv::localeEncoding());
    const std::optional<lv::NameEncoding> asked = lv::NameEncoding::fromName(QStringLiteral("gbk"), nullptr);
    ASSERT_TRUE(asked);
    // A codec asked for by name is used even though the names are Big5. Its name is accepted in
    // lower case and reported as GBK.
    EXPECT_EQ(lv::chooseNameCodec(*asked, big5).name(), QStringLiteral("GBK"));
}

TEST(Choose, RefusesWhatIsNoEightBitEncoding)
{
    // Each refusal must come with a reason.
    for (const char *name : {"utf-16", "IBM037", "no-such-encoding", ""}) {
        QString why;
        EXPECT_FALSE(lv::NameEncoding::fromName(QString::fromLatin1(name), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
    }
    // auto and locale are accepted as words alongside codec names, and a null why is fine when the
    // name is accepted.
    for (const char *name : {"auto", "locale", "big5", "gbk", "shift_jis", "euc-kr", "windows-1252", "utf-8"})
        EXPECT_TRUE(lv::NameEncoding::fromName(QString::fromLatin1(name), nullptr)) << name;
}

// --- The locale's encoding ---------------------------------------------------

struct LocaleRow {
    std::string name;
    // Locale name handed to realLocale() together with the charmap and the expected codec.
    const char *definition;
    const char *charmap;
    const char *codec;
    QString text;
    // The text's expected bytes in that locale's encoding, used in both directions.
    QByteArray bytes;
};

class LocaleEncoding : public ::testing::TestWithParam<LocaleRow>
{
};

// The ProcessLocale lives for the whole test body, and isSet() must hold before anything is
// compared. The core's locale encoding must then be the real locale's codec, both directly and
// through chooseNameCodec() with no names. CLvString must also convert between the text and its
// bytes in that same encoding, in both directions.
TEST_P(LocaleEncoding, IsTheRealLocalesForTheCoreAndTheHostStringClass)
{
    const RealLocale &locale = realLocale(GetParam().definition, GetParam().charmap, GetParam().codec);
    const ProcessLocale in(locale);
    ASSERT_TRUE(in.isSet()) << locale.name.constData();
    EXPECT_EQ(lv::localeEncoding(), locale.codec);
    EXPECT_EQ(lv::chooseNameCodec(lv::NameEncoding::locale(), {}).codec(), locale.codec);
    EXPECT_EQ(QByteArray(CLvString(GetParam().text).ansi_str()), GetParam().bytes);
    EXPECT_EQ(static_cast<QString>(CLvString(OdAnsiString(GetParam().bytes.constData()))), GetParam().text);
}

const LocaleRow kLocaleRows[] = {
    {"big5", "zh_TW", "BIG5", "Big5", QString::fromUtf8("門窗"), "\xaa\xf9\xb5\xa1"},
    {"gbk", "zh_CN", "GBK", "GBK", QString::fromUtf8("门窗"), "\xc3\xc5\xb4\xb0"},
};
INSTANTIATE_TEST_SUITE_P(Rows, LocaleEncoding, ::testing::ValuesIn(kLocaleRows), lvtest::RowName());

} // namespace
