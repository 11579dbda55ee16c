// Telling the 8-bit encoding of a library's entry names from the names alone:
// fixture libraries of real words (namewords.h) in Big5, GBK, Shift_JIS,
// EUC-KR and windows-1252, of 1 to a few hundred names.
//
// Short lists are honestly undecidable: "门" (C3 C5 in GBK) is a character in
// Big5, two half-width katakana in Shift_JIS and a syllable in EUC-KR too. The
// tables claim every library right only from the size on where that holds for
// every subset of the words; below it they claim only that the codec chosen
// reads every name as text.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "namewords.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <vector>

using namespace NameWords;

namespace {

std::vector<QByteArray> library(const QList<QByteArray> &names)
{
    return std::vector<QByteArray>(names.begin(), names.end());
}

QTextCodec *codecOf(Language language)
{
    return QTextCodec::codecForName(codecName(language));
}

// The codec a library of these names is read in when nobody says which.
QTextCodec *detected(const std::vector<QByteArray> &names)
{
    return lv::chooseNameCodec(lv::NameEncoding::automatic(), names).codec();
}

// The name of the codec chosen, for failure messages.
QByteArray nameOf(QTextCodec *codec)
{
    return codec ? codec->name() : QByteArray("nullptr");
}

// Reading every name as text, without replacement, private use or control
// characters, and back to the same bytes.
bool readsBack(QTextCodec *codec, const std::vector<QByteArray> &names)
{
    for (const QByteArray &name : names) {
        const QString text = codec->toUnicode(name);
        for (uint codePoint : text.toUcs4()) {
            const QChar::Category category = QChar::category(codePoint);
            if (codePoint == QChar::ReplacementCharacter || category == QChar::Other_PrivateUse
                || category == QChar::Other_Control || category == QChar::Other_NotAssigned)
                return false;
        }
        if (codec->fromUnicode(text) != name)
            return false;
    }
    return true;
}

bool isDoubleByte(QTextCodec *codec)
{
    for (const char *name : {"GBK", "GB18030", "Big5", "Shift_JIS", "EUC-KR", "EUC-JP"})
        if (codec == QTextCodec::codecForName(name))
            return true;
    return false;
}

} // namespace

// The fixtures are stored as the systems that wrote such libraries stored
// them: a few names checked byte for byte against the encodings' tables.
TEST(NameWords, AreStoredInTheirLanguagesEncoding)
{
    EXPECT_EQ(encodedWords(Language::TraditionalChinese, 1).first(), QByteArray("\xAA\xF9"));  // 門
    EXPECT_EQ(encodedWords(Language::SimplifiedChinese, 1).first(), QByteArray("\xC3\xC5"));   // 门
    EXPECT_EQ(encodedWords(Language::Japanese, 1).first(), QByteArray("\x83\x68\x83\x41"));    // ドア
    EXPECT_EQ(encodedWords(Language::Korean, 1).first(), QByteArray("\xB9\xAE"));              // 문
    EXPECT_EQ(encodedWords(Language::WesternEuropean, 1, 14).first(), QByteArray("T\xFCr"));   // Tür
}

TEST(NameWords, OfferNamesWithAnAsciiLetterAsTrailByte)
{
    for (Language language : {Language::TraditionalChinese, Language::Japanese}) {
        const QList<QByteArray> names = encodedWordsWithAsciiLetterTrail(language);
        EXPECT_GE(names.size(), 3) << languageName(language);
        for (const QByteArray &name : names)
            EXPECT_TRUE(encodedWords(language, int(words(language).size())).contains(name));
    }
    // 吊燈 is A6 51 BF 4F in Big5: 'Q' and 'O' as trail bytes.
    EXPECT_TRUE(encodedWordsWithAsciiLetterTrail(Language::TraditionalChinese).contains(QByteArray("\xA6\x51\xBF\x4F")));
    EXPECT_TRUE(encodedWordsWithAsciiLetterTrail(Language::SimplifiedChinese).isEmpty());
    EXPECT_TRUE(encodedWordsWithAsciiLetterTrail(Language::Korean).isEmpty());
}

// What holds for every library of size consecutive fixture words, from each
// word on: told right, or (below the size from which that holds) read by the
// codec chosen, which is never left without an answer since the right one at
// least reads them.
enum class Claim { ToldRight, ReadsEveryName };

struct SizeRow {
    const char *name;
    Language language;
    int size;
    Claim claim;
};
using lvtest::operator<<;

class EveryLibraryOfSize : public testing::TestWithParam<SizeRow>
{
};

TEST_P(EveryLibraryOfSize, IsToldAsClaimed)
{
    const SizeRow &row = GetParam();
    const int wordCount = int(words(row.language).size());
    for (int offset = 0; offset < wordCount; ++offset) {
        const std::vector<QByteArray> names = library(encodedWords(row.language, row.size, offset));
        QTextCodec *codec = detected(names);
        ASSERT_NE(codec, nullptr) << "words from " << offset;
        EXPECT_TRUE(readsBack(codec, names)) << "words from " << offset << " garbled by " << nameOf(codec).constData();
        if (row.claim == Claim::ToldRight) {
            EXPECT_EQ(codec, codecOf(row.language)) << "words from " << offset << " taken for " << nameOf(codec).constData();
        }
    }
}

const SizeRow kSizeRows[] = {
    {"Big5_1Name", Language::TraditionalChinese, 1, Claim::ReadsEveryName},
    {"Big5_3Names", Language::TraditionalChinese, 3, Claim::ReadsEveryName},
    {"Big5_5Names", Language::TraditionalChinese, 5, Claim::ToldRight},
    {"Big5_10Names", Language::TraditionalChinese, 10, Claim::ToldRight},
    {"Big5_40Names", Language::TraditionalChinese, 40, Claim::ToldRight},
    {"Gbk_1Name", Language::SimplifiedChinese, 1, Claim::ReadsEveryName},
    {"Gbk_5Names", Language::SimplifiedChinese, 5, Claim::ToldRight},
    {"Gbk_10Names", Language::SimplifiedChinese, 10, Claim::ToldRight},
    {"Gbk_40Names", Language::SimplifiedChinese, 40, Claim::ToldRight},
    {"ShiftJis_1Name", Language::Japanese, 1, Claim::ReadsEveryName},
    {"ShiftJis_3Names", Language::Japanese, 3, Claim::ToldRight},
    {"ShiftJis_5Names", Language::Japanese, 5, Claim::ToldRight},
    {"ShiftJis_10Names", Language::Japanese, 10, Claim::ToldRight},
    {"ShiftJis_40Names", Language::Japanese, 40, Claim::ToldRight},
    {"EucKr_2Names", Language::Korean, 2, Claim::ReadsEveryName},
    {"EucKr_5Names", Language::Korean, 5, Claim::ToldRight},
    {"EucKr_10Names", Language::Korean, 10, Claim::ToldRight},
    {"EucKr_40Names", Language::Korean, 40, Claim::ToldRight},
    {"Windows1252_1Name", Language::WesternEuropean, 1, Claim::ReadsEveryName},
    {"Windows1252_3Names", Language::WesternEuropean, 3, Claim::ReadsEveryName},
    {"Windows1252_5Names", Language::WesternEuropean, 5, Claim::ToldRight},
    {"Windows1252_10Names", Language::WesternEuropean, 10, Claim::ToldRight},
    {"Windows1252_40Names", Language::WesternEuropean, 40, Claim::ToldRight},
};
INSTANTIATE_TEST_SUITE_P(NameDetection, EveryLibraryOfSize, testing::ValuesIn(kSizeRows), lvtest::RowName());

class LargeMixedLibrary : public testing::TestWithParam<Language>
{
};

// A library of a few hundred names, a third of them plain ASCII ("DOOR-12").
TEST_P(LargeMixedLibrary, IsToldRight)
{
    const QList<QByteArray> words = encodedWords(GetParam(), 200);
    const QList<QByteArray> ascii = asciiNames(100);
    std::vector<QByteArray> names;
    for (int i = 0; i < words.size(); ++i) {
        names.push_back(words.at(i));
        if (i % 2 == 1)
            names.push_back(ascii.at(i / 2));
    }
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(nameOf(detected(names)), nameOf(codecOf(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(NameDetection, LargeMixedLibrary, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language> &info) { return std::string(languageName(info.param)); });

// GBK names read as Big5 without a single invalid byte: only the characters'
// frequencies tell them apart, and a check of decoding alone would take the
// first of the two it tried.
TEST(NameDetection, TellsGbkNamesThatBig5ReadsFromBig5)
{
    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    std::vector<QByteArray> names;
    for (const QByteArray &name : encodedWords(Language::SimplifiedChinese, int(words(Language::SimplifiedChinese).size())))
        if (readsBack(big5, {name}))
            names.push_back(name);
    ASSERT_GE(names.size(), 20u) << "the trap needs GBK names that Big5 reads";
    ASSERT_TRUE(readsBack(big5, names));

    EXPECT_EQ(nameOf(detected(names)), QByteArray("GBK"));
}

// The detectors say GB18030 for simplified Chinese; GBK reads the same names
// and is what the libraries were written in.
TEST(NameDetection, ChoosesGbkOverGb18030)
{
    const std::vector<QByteArray> names = library(encodedWords(Language::SimplifiedChinese, 40));
    ASSERT_TRUE(readsBack(QTextCodec::codecForName("GB18030"), names));
    EXPECT_EQ(nameOf(detected(names)), QByteArray("GBK"));
}

// A library holding a character GBK lacks (𠮷, four bytes in GB18030) is
// read in GB18030, the encoding that holds every name.
TEST(NameDetection, TakesGb18030WhenGbkLacksACharacter)
{
    QTextCodec *gb18030 = QTextCodec::codecForName("GB18030");
    std::vector<QByteArray> names = library(encodedWords(Language::SimplifiedChinese, 40));
    names.push_back(gb18030->fromUnicode(QString::fromUtf8("\xF0\xA0\xAE\xB7\xE5\xAE\xB6")));  // 𠮷家
    ASSERT_EQ(names.back().size(), 6);
    ASSERT_FALSE(readsBack(QTextCodec::codecForName("GBK"), {names.back()}));

    EXPECT_EQ(nameOf(detected(names)), QByteArray("GB18030"));
}

// A damaged name (one cut inside its last character, one holding a byte no
// encoding reads) does not hide the encoding of the rest, whichever language:
// single-byte encodings read the cut names, but only as the last resort.
class DamagedNames : public testing::TestWithParam<Language>
{
};

TEST_P(DamagedNames, LeaveTheLibrarysEncodingKnown)
{
    std::vector<QByteArray> names = library(encodedWords(GetParam(), 20));
    names.push_back(names.at(3).left(names.at(3).size() - 1));
    names.push_back(names.at(5) + "\x07");
    EXPECT_EQ(nameOf(detected(names)), nameOf(codecOf(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(NameDetection, DamagedNames,
                         testing::Values(Language::TraditionalChinese, Language::SimplifiedChinese,
                                         Language::Japanese, Language::Korean, Language::WesternEuropean),
                         [](const testing::TestParamInfo<Language> &info) {
                             return std::string(languageName(info.param));
                         });

// windows-1252 reads 0x8C as Œ where ISO-8859-1 has a control character.
TEST(NameDetection, ReadsWesternNamesInWindows1252)
{
    const std::vector<QByteArray> names = library(encodedWords(Language::WesternEuropean, 5, 10));
    ASSERT_TRUE(names.at(2).startsWith("\x8C")); // Œil-de-bœuf
    EXPECT_EQ(nameOf(detected(names)), QByteArray("windows-1252"));
}

// Accented European names are not taken for Chinese, Japanese or Korean, not
// even one name alone ("Tür" is T and one GBK character): at worst for
// another Latin code page.
TEST(NameDetection, NeverTakesWesternNamesForDoubleByte)
{
    const int wordCount = int(words(Language::WesternEuropean).size());
    for (int size : {1, 2, 3, 5, 10, 40})
        for (int offset = 0; offset < wordCount; ++offset) {
            QTextCodec *codec = detected(library(encodedWords(Language::WesternEuropean, size, offset)));
            EXPECT_FALSE(isDoubleByte(codec)) << size << " words from " << offset << " taken for " << nameOf(codec).constData();
        }
}

// Names no candidate reads as text are read in the locale's encoding.
struct UnreadableRow {
    const char *name;
    std::vector<QByteArray> names;
};

class UnreadableNames : public testing::TestWithParam<UnreadableRow>
{
};

TEST_P(UnreadableNames, AreReadInTheLocalesEncoding)
{
    EXPECT_EQ(nameOf(detected(GetParam().names)), nameOf(lv::localeEncoding()));
}

const UnreadableRow kUnreadableRows[] = {
    // A control character reads as a control in every encoding that keeps ASCII.
    {"ControlCharacterBesideAccent", {QByteArray("T\xFCr"), QByteArray("DOOR\x07\xE9")}},
    {"EscapeInCjkName", {QByteArray("\xAA\xF9"), QByteArray("\x1B\xC3\xC5")}},
};
INSTANTIATE_TEST_SUITE_P(NameDetection, UnreadableNames, testing::ValuesIn(kUnreadableRows), lvtest::RowName());
