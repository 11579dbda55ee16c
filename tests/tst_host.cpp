// The host layer the library is written against: the kernel's string class,
// its portable string routines and system services, and the runtime heap.
#include "LvHost.h"
#include "formatkit.h"
#include "namedrows.h"

#include <QTextCodec>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>

namespace {

using lvtest::operator<<;

// Test literals are UTF-8, so decoding them with QString::fromUtf8 gives the same characters
// whatever the locale codec is, which matters because the LocaleEncoding cases change that codec.
CLvString text(const char *utf8)
{
    return CLvString(QString::fromUtf8(utf8));
}

// Reads the text back as a QString so every expectation compares against a plain Qt string.
QString qstring(const CLvString &s)
{
    return static_cast<const QString &>(s);
}

// ---------------------------------------------------------------------------
// CLvString

TEST(CLvString, EveryConstructionHoldsTheSameText)
{
    // The ü makes each construction decode a non-ASCII character; the OdAnsiString case below
    // stays ASCII so its result does not hang on the locale's encoding.
    const QString door = QString::fromUtf8("Tür 7");
    EXPECT_EQ(qstring(CLvString(door)), door);
    EXPECT_EQ(qstring(CLvString(L"Tür 7")), door);
    EXPECT_EQ(qstring(CLvString(OdAnsiString("DOOR-7"))), QStringLiteral("DOOR-7"));
    EXPECT_TRUE(CLvString().isEmpty());
    // A null wide pointer must give an empty string, not a read through the pointer.
    EXPECT_TRUE(CLvString(static_cast<const wchar_t *>(nullptr)).isEmpty());
    EXPECT_FALSE(CLvString(door).isEmpty());
}

TEST(CLvString, CopiesAreIndependent)
{
    const CLvString original = text("plan");

    // Each copy is changed after it is made; if a copy shared storage with the original, the
    // append or makeUpper would show up in original.
    CLvString copied(original);
    copied += text(".slb");
    CLvString assigned;
    assigned = original;
    assigned.makeUpper();

    EXPECT_EQ(qstring(original), QStringLiteral("plan"));
    EXPECT_EQ(qstring(copied), QStringLiteral("plan.slb"));
    EXPECT_EQ(qstring(assigned), QStringLiteral("PLAN"));
}

TEST(CLvString, AppendsItself)
{
    CLvString s = text("ab");
    // The source of the append is the string itself, so the old text must be read before the
    // string grows: "ab" += "ab" gives "abab".
    s += s;
    EXPECT_EQ(qstring(s), QStringLiteral("abab"));
}

struct CompareRow {
    const char *name;
    const char *a;
    const char *b;
    bool equal;
};

class CompareNoCase : public ::testing::TestWithParam<CompareRow>
{
};

TEST_P(CompareNoCase, ZeroExactlyWhenEqualIgnoringCase)
{
    const CompareRow &row = GetParam();
    // Only whether the answer is zero is checked, not its sign, and both orders must agree.
    EXPECT_EQ(text(row.a).compareNoCase(text(row.b)) == 0, row.equal);
    EXPECT_EQ(text(row.b).compareNoCase(text(row.a)) == 0, row.equal);
}

// non_ascii_case needs case folding beyond ASCII; prefix and one_empty show that a shorter string
// is never equal to a longer one.
INSTANTIATE_TEST_SUITE_P(CLvString, CompareNoCase,
                         ::testing::Values(CompareRow{"same_text", "door", "door", true},
                                           CompareRow{"other_case", "Door", "dOOR", true},
                                           CompareRow{"non_ascii_case", "Tür", "TÜR", true},
                                           CompareRow{"both_empty", "", "", true},
                                           CompareRow{"prefix", "door", "doors", false},
                                           CompareRow{"one_empty", "", "a", false},
                                           CompareRow{"different_letter", "door", "doer", false}),
                         lvtest::RowName());

TEST(CLvString, MakeUpperConvertsInPlace)
{
    // Digits, the hyphen and the space must pass through unchanged while ü becomes Ü.
    CLvString s = text("door-7 tür");
    s.makeUpper();
    EXPECT_EQ(qstring(s), QString::fromUtf8("DOOR-7 TÜR"));
}

TEST(CLvString, WideFormKeepsEveryCharacter)
{
    // A character outside the basic plane is one wide character, two UTF-16
    // units in the QString.
    const wchar_t *wide = L"Tür \U0001F600";
    const CLvString s(wide);
    // wcscmp checks every wide character, so the character outside the basic plane must come back
    // whole; an empty string must still give an empty wide string to compare against.
    EXPECT_EQ(std::wcscmp(s.wide_strU(), wide), 0);
    EXPECT_EQ(qstring(s), QString::fromUtf8("Tür \xF0\x9F\x98\x80"));
    EXPECT_EQ(std::wcscmp(text("").wide_strU(), L""), 0);
}

// Eight-bit text is in the locale's encoding: each case sets the locale codec
// and puts the process's own back afterwards.
class LocaleEncoding : public ::testing::Test
{
protected:
    // Puts back the codec saved when the fixture was built, so one case's locale never leaks into
    // the next.
    void TearDown() override { QTextCodec::setCodecForLocale(m_saved); }

    static void useLocale(const char *codecName)
    {
        QTextCodec *codec = QTextCodec::codecForName(codecName);
        // codecForName answers null for a name it does not know, and that must not become the
        // locale codec.
        ASSERT_NE(codec, nullptr) << codecName;
        QTextCodec::setCodecForLocale(codec);
    }

private:
    // Initialised when the fixture is constructed, before any case calls useLocale.
    QTextCodec *m_saved = QTextCodec::codecForLocale();
};

TEST_F(LocaleEncoding, AnsiFormAndAnsiStringRoundTrip)
{
    struct Case {
        const char *codec;
        QByteArray bytes;
    };
    // The same text is one byte for ü in ISO-8859-1 and two in UTF-8, so the 8-bit forms differ in
    // length while getLength stays 5.
    const Case cases[] = {
        {"ISO-8859-1", QByteArray("T\xFCr 7")},
        {"UTF-8", QByteArray("T\xC3\xBCr 7")},
    };
    const CLvString name = text("Tür 7");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        useLocale(c.codec);
        EXPECT_EQ(QByteArray(name.ansi_str()), c.bytes);
        // Decoding the locale's bytes, and then the library's own 8-bit form, must each give back
        // the original text.
        EXPECT_EQ(qstring(CLvString(OdAnsiString(c.bytes.constData()))), qstring(name));
        EXPECT_EQ(qstring(CLvString(OdAnsiString(name.ansi_str()))), qstring(name));
        // Characters, not bytes of the 8-bit form.
        EXPECT_EQ(name.getLength(), 5);
    }
}

TEST_F(LocaleEncoding, AnsiFormFollowsChangesToTheText)
{
    useLocale("UTF-8");
    CLvString s = text("a");
    // Each check after a change shows the 8-bit form is derived again from the current text, not
    // served from an earlier call.
    EXPECT_STREQ(s.ansi_str(), "a");
    s += text("ü");
    EXPECT_STREQ(s.ansi_str(), "a\xC3\xBC");
    s = text("b");
    EXPECT_STREQ(s.ansi_str(), "b");
    EXPECT_EQ(std::wcscmp(s.wide_strU(), L"b"), 0);
}

TEST_F(LocaleEncoding, EarlierFormsStayValidWhileTextIsUnchanged)
{
    useLocale("UTF-8");
    // Long enough that neither form fits in a small-string buffer.
    const CLvString s = text("a name of forty characters, give or take");
    // Both forms are taken once and then asked for again on the unchanged string; equal pointers
    // show the forms are kept between calls.
    const char *ansi = s.ansi_str();
    const wchar_t *wide = s.wide_strU();
    EXPECT_EQ(s.ansi_str(), ansi);
    EXPECT_EQ(s.wide_strU(), wide);
    EXPECT_STREQ(ansi, "a name of forty characters, give or take");
    EXPECT_EQ(std::wcscmp(wide, L"a name of forty characters, give or take"), 0);
}

// ---------------------------------------------------------------------------
// CWin32_StdLib

// The slide library signature: lookups compare its first 25 characters.
constexpr int kSignatureLength = SlideLibraryFormat::kSignatureSize;
// The rows below build their inputs around the real signature so the 25-character limit is tested
// where lookups use it.
const std::string kSignature = SlideLibraryFormat::signature().toStdString();

struct StrnicmpRow {
    const char *name;
    std::string a;
    std::string b;
    bool equal;
};

class Strnicmp : public ::testing::TestWithParam<StrnicmpRow>
{
};

TEST_P(Strnicmp, ComparesFirst25CharactersIgnoringCase)
{
    const StrnicmpRow &row = GetParam();
    // Characters past kSignatureLength are ignored; strings shorter than that are compared up to
    // their terminator, so "plan" and "plans" differ at index 4.
    EXPECT_EQ(CWin32_StdLib::_strnicmp(row.a.c_str(), row.b.c_str(), kSignatureLength) == 0, row.equal);
    EXPECT_EQ(CWin32_StdLib::_strnicmp(row.b.c_str(), row.a.c_str(), kSignatureLength) == 0, row.equal);
}

// '[' and '{' differ by the same bit as an upper- and lower-case letter but are not letters, so a
// comparison that folds case by clearing that bit would wrongly call them equal.
INSTANTIATE_TEST_SUITE_P(
    CWin32_StdLib, Strnicmp,
    ::testing::Values(
        StrnicmpRow{"same", kSignature + "\r\n", kSignature + "\r\n", true},
        StrnicmpRow{"other_case", kSignature, QByteArray::fromStdString(kSignature).toUpper().toStdString(), true},
        StrnicmpRow{"differs_after_25", kSignature + "\r\n", kSignature + "XY", true},
        StrnicmpRow{"differs_at_25th", kSignature, kSignature.substr(0, kSignatureLength - 1) + "1", false},
        StrnicmpRow{"differs_at_first", kSignature, "B" + kSignature.substr(1), false},
        StrnicmpRow{"shorter_and_equal", "plan", "PLAN", true},
        StrnicmpRow{"prefix", "plan", "plans", false},
        StrnicmpRow{"letter_against_neighbour", "[", "{", false}),
    lvtest::RowName());

TEST(CWin32_StdLib, WcsicmpIgnoresCaseOfWholeStrings)
{
    struct Case {
        const wchar_t *a;
        const wchar_t *b;
        bool equal;
    };
    const Case cases[] = {
        {L"DOOR", L"door", true},
        {L"Tür", L"TÜR", true},
        {L"", L"", true},
        {L"door", L"doors", false},
        {L"door", L"", false},
        {L"door", L"dopr", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.a).toStdString() + " / " +
                     QString::fromWCharArray(c.b).toStdString());
        // Unlike _strnicmp there is no length limit, so a prefix or an empty string never matches
        // a longer one.
        EXPECT_EQ(CWin32_StdLib::_wcsicmp(c.a, c.b) == 0, c.equal);
        EXPECT_EQ(CWin32_StdLib::_wcsicmp(c.b, c.a) == 0, c.equal);
    }
}

TEST(CWin32_StdLib, StrcpySCopiesWhatFitsAndNothingElse)
{
    struct Case {
        const char *name;
        std::string source;
        unsigned int size;
        int result;
        std::string copied;
    };
    const Case cases[] = {
        {"short", "DOOR", 256, 0, "DOOR"},
        {"exactly fits with its 0", std::string(255, 'n'), 256, 0, std::string(255, 'n')},
        {"one too long", std::string(256, 'n'), 256, ERANGE, ""},
        {"much too long", "DOOR", 2, ERANGE, ""},
        {"empty", "", 1, 0, ""},
    };
    constexpr unsigned int kGuard = 8;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer holds size bytes for the copy and eight '#' guard bytes after them, so any
        // write beyond size shows in the last check.
        std::string buffer(c.size + kGuard, '#');
        // Worked sizes: 255 'n' plus the terminator is 256 and fits; 256 'n' needs 257; "DOOR"
        // needs 5 against 2. Each too-long case must answer ERANGE and leave an empty string.
        EXPECT_EQ(CWin32_StdLib::strcpy_s(&buffer[0], c.size, c.source.c_str()), c.result);
        EXPECT_STREQ(buffer.c_str(), c.copied.c_str());
        EXPECT_EQ(buffer.substr(c.size), std::string(kGuard, '#')) << "wrote past the destination";
    }
}

TEST(CWin32_StdLib, StrcpySRefusesMissingArguments)
{
    char buffer[4] = {'x', 'x', 'x', 0};
    EXPECT_EQ(CWin32_StdLib::strcpy_s(nullptr, 4, "a"), EINVAL);
    // With a size of zero not even the terminator may be written, so buffer[0] must still be 'x'.
    EXPECT_EQ(CWin32_StdLib::strcpy_s(buffer, 0, "a"), EINVAL);
    EXPECT_EQ(buffer[0], 'x') << "wrote into a destination of no bytes";
    EXPECT_EQ(CWin32_StdLib::strcpy_s(buffer, 4, nullptr), EINVAL);
}

// ---------------------------------------------------------------------------
// System services and the runtime

TEST(SystemServices, FindFileAnswersTheNameUnchanged)
{
    CLvSystemServices *services = GetLvSystemServices();
    ASSERT_NE(services, nullptr);
    // A second call must answer the same pointer: the services are one shared object.
    EXPECT_EQ(GetLvSystemServices(), services);
    for (const char *name : {"plan.slb", "/tmp/Ordner mit Ümlaut/plan.SLB", ""}) {
        SCOPED_TRACE(name);
        // Names come back exactly as given, including the empty one, a path with spaces and ü, and
        // an upper-case extension.
        EXPECT_EQ(qstring(services->findFile(text(name), 0, nullptr, 0)), QString::fromUtf8(name));
    }
}

TEST(RuntimeHeap, AllocatedBlocksHoldTheirBytes)
{
    auto *block = static_cast<unsigned char *>(odrxAlloc(4096));
    ASSERT_NE(block, nullptr);
    // The cast wraps i to 0..255, so every byte of the block gets a value that is then read back.
    for (int i = 0; i < 4096; ++i)
        block[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], static_cast<unsigned char>(i)) << i;
    odrxFree(block);
}

TEST(RuntimeHeap, ZeroBytesGiveABlockAndTooManyGiveNone)
{
    // A zero-byte request must still give a block that can be freed.
    void *empty = odrxAlloc(0);
    EXPECT_NE(empty, nullptr);
    odrxFree(empty);

    // A request of SIZE_MAX bytes must answer null, and freeing null must be accepted.
    EXPECT_EQ(odrxAlloc(SIZE_MAX), nullptr);
    odrxFree(nullptr);
}

} // namespace
