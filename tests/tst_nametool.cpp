// lvimages on libraries whose names are not UTF-8: names listed as they
// read, found by name, exact bytes or position and never a wrong entry,
// extracted without losing one, and written in the encoding asked for, under
// C.UTF-8 and under real Big5 and GBK locales.
#include "LvImagesCore.h"
#include "librarybuilder.h"
#include "namedrows.h"
#include "reallocales.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QDir>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lvtest::operator<<;

// Looks the codec up by name on each call, so expected bytes are always built with the same Big5
// tables the fixture names were encoded with.
QTextCodec *big5()
{
    return QTextCodec::codecForName("Big5");
}

// Paving and hatch patterns, as a drawing office names them.
const char *const kPatternWords[] = {
    "磚牆", "木地板", "大理石", "花崗岩", "混凝土", "草地", "碎石", "瓷磚", "鋼板", "玻璃",
    "屋瓦", "竹籬", "沙地", "水面", "斜線", "交叉線", "網格", "點狀", "波紋", "石板",
};

// A slide that draws one line at a height told by n, so that every entry
// draws differently and a wrong entry shows.
QByteArray slideNumbered(int n)
{
    // The modulo keeps the line inside the 480-row picture. Entry 3 draws a line at y = 3 from x 0
    // to 639. The library has 199 entries, fewer than 480, so every entry's dump is distinct and a
    // lookup that lands on the wrong entry fails the byte comparison.
    return SlideBuilder(640, 480).vector(0, n % 480, 639, n % 480).end().build();
}

// 200 entries: Chinese names in Big5, some with digits and letters, a few
// ASCII ones, 公司 (A4BD A571) and 公仞 (A4BD A551) whose trail bytes read q
// and Q, and one name whose last byte is a lead byte cut off.
struct Big5Library {
    // The whole library file as built, ready for the tests to write to disk.
    QByteArray bytes;
    // Stored name bytes in entry order: names[i] is entry #i+1 on the command line.
    std::vector<QByteArray> names;
};

// The first 20 words go in bare. After that, every third i gives "word-i" and the others give
// "wordiA". For example, i = 47 takes word 47 % 20 = 7 (瓷磚), and since 47 % 3 = 2 it becomes
// "瓷磚47A" at index 48, one past i because DOOR-12 was inserted earlier.
Big5Library big5Library()
{
    Big5Library library;
    // The size check counts DOOR-12 too, so the loop stops after 195 words plus DOOR-12, which
    // leaves indices 196 to 198 for the three special names.
    for (int i = 0; library.names.size() < 196; ++i) {
        const QString word = QString::fromUtf8(kPatternWords[i % 20]);
        const QString name = i < 20 ? word : i % 3 == 0 ? QStringLiteral("%1-%2").arg(word).arg(i) : QStringLiteral("%1%2A").arg(word).arg(i);
        library.names.push_back(big5()->fromUnicode(name));
        // Pushed right after word i = 10, so DOOR-12 is index 11, the entry the ascii_any_case
        // lookup expects.
        if (i == 10)
            library.names.push_back("DOOR-12");
    }
    // Index 196, the 公司 whose trail byte reads as ASCII 'q'.
    library.names.push_back("\xa4\xbd\xa5\x71");
    // Index 197. It differs from 196 only in the case of an ASCII letter inside a trail byte, so a
    // lookup that folded case across the whole byte string would confuse the two.
    library.names.push_back("\xa4\xbd\xa5\x51");
    // Index 198, the last entry. It ends in a lead byte with no trail byte, so no Big5 reading
    // covers it; it is listed with an escape and extracted with an underscore.
    library.names.push_back("WALL\xa4");
    // Entry i gets slideNumbered(i), which ties each dump to exactly one position.
    SlideLibraryBuilder builder;
    for (size_t i = 0; i < library.names.size(); ++i)
        builder.slide(library.names[i], slideNumbered(int(i)));
    library.bytes = builder.build();
    return library;
}

class NameTool : public ScratchDirTest
{
protected:
    // The slide of entry index (from 0) as lvimages dumps it.
    QByteArray dumped(const QString &library, int index)
    {
        // Positions on the command line count from 1 while index counts from 0, hence the + 1.
        // This dump by position is the reference that name lookups are compared against.
        const ToolResult run = runLvImages({QStringLiteral("dump"), library, QStringLiteral("#%1").arg(index + 1)});
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void and this helper returns the dump.
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out;
    }
};

TEST_F(NameTool, ListShowsBig5NamesDecodedAndUndecodableBytesEscaped)
{
    const Big5Library fixture = big5Library();
    const QString library = write(QStringLiteral("patterns.slb"), fixture.bytes);
    const ToolResult run = runLvImages({QStringLiteral("list"), library});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The trailing newline would otherwise leave an empty last element and break the line count.
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(fixture.names.size()));
    EXPECT_FALSE(QString::fromUtf8(run.out).contains(QChar::ReplacementCharacter));
    // i + 1 stops before the last entry, whose bytes no Big5 reading covers; it is checked by
    // itself below.
    for (size_t i = 0; i + 1 < fixture.names.size(); ++i)
        EXPECT_EQ(lines.at(int(i)).section(QLatin1Char('\t'), 0, 0), big5()->toUnicode(fixture.names[i])) << i;
    // The dangling lead byte is shown as a backslash escape with uppercase hex, so nothing in the
    // listing becomes a replacement character.
    EXPECT_EQ(lines.last().section(QLatin1Char('\t'), 0, 0), QStringLiteral("WALL\\xA4"));
}

TEST_F(NameTool, EveryNameAsListedFindsItsOwnEntry)
{
    const Big5Library fixture = big5Library();
    const QString library = write(QStringLiteral("patterns.slb"), fixture.bytes);
    const QStringList lines = QString::fromUtf8(runLvImages({QStringLiteral("list"), library}).out)
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A sample across the library, the awkward names included.
    for (const int index : {0, 7, 11, 45, 120, 196, 197, 198}) {
        const QString shown = lines.at(index).section(QLatin1Char('\t'), 0, 0);
        SCOPED_TRACE(shown.toStdString());
        const ToolResult byName = runLvImages({QStringLiteral("dump"), library, shown});
        ASSERT_EQ(byName.status, 0) << byName.err.toStdString();
        EXPECT_EQ(byName.out, dumped(library, index));
        // An empty standard error also shows that the listed name matched no other entry, since an
        // ambiguous name would print a warning.
        EXPECT_EQ(byName.err, QString());
    }
}

// One command-line spelling of a name and the 0-based entry it must reach.
struct LookupRow {
    std::string name;
    QString typed;
    int expected; // entry index from 0
};

class Lookup : public NameTool, public ::testing::WithParamInterface<LookupRow>
{
};

TEST_P(Lookup, RenderDrawsExactlyTheEntryAsked)
{
    const QString library = write(QStringLiteral("patterns.slb"), big5Library().bytes);
    const ToolResult run = runLvImages({QStringLiteral("dump"), library, GetParam().typed});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Matching the dump by position proves the exact entry was drawn, not just one with a similar
    // name.
    EXPECT_EQ(run.out, dumped(library, GetParam().expected));
}

// by_exact_bytes expects entry 3, the same entry as by_name 花崗岩, through the "=" form with
// escapes. trail_byte_Q reaches 197 and not 196, while door-12 reaches DOOR-12: case is ignored
// for ASCII names but not for ASCII letters sitting in trail bytes.
const LookupRow kLookupRows[] = {
    {"by_name", QString::fromUtf8("花崗岩"), 3},
    {"by_name_with_letter_in_either_case", QString::fromUtf8("瓷磚47a"), 48},
    {"by_exact_bytes", QStringLiteral("=\\xAA\\xE1\\xB1^\\xA9\\xA5"), 3},
    {"by_position", QStringLiteral("#150"), 149},
    {"trail_byte_q", QString::fromUtf8("公司"), 196},
    {"trail_byte_Q", QStringLiteral("\\xA4\\xBD\\xA5Q"), 197},
    {"ascii_any_case", QStringLiteral("door-12"), 11},
};
INSTANTIATE_TEST_SUITE_P(Rows, Lookup, ::testing::ValuesIn(kLookupRows), lvtest::RowName());

// On a UTF-8 terminal a person may still type (or paste, or a script pass)
// a name's stored Big5 bytes: they find exactly that entry.
TEST_F(NameTool, StoredBytesTypedOnAUtf8TerminalFindTheirOwnEntry)
{
    const Big5Library fixture = big5Library();
    const QString library = write(QStringLiteral("patterns.slb"), fixture.bytes);
    for (const int index : {0, 3, 48, 196, 197, 198}) {
        SCOPED_TRACE(index);
        // Latin-1 maps each byte to one code point and back, so the QString built from the raw
        // name reaches the tool as the stored bytes, even for index 198, which is not valid Big5.
        QTextCodec *own = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1")); // passes bytes through as they are
        const ToolResult run = runLvImages({QStringLiteral("dump"), library, QString::fromLatin1(fixture.names[size_t(index)])});
        // The locale codec is restored before any ASSERT can return early, so a failing index
        // cannot leave the next test running under Latin-1.
        QTextCodec::setCodecForLocale(own);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, dumped(library, index));
    }
}

TEST_F(NameTool, ANameThatMatchesSeveralSaysWhichOthersOnStandardError)
{
    // "DOOR" matches Door (#1), DOOR (#3) and door (#4) when ASCII case is ignored, but not WALL
    // (#2).
    const QString library = write(QStringLiteral("doors.ilb"), ImageLibraryBuilder()
                                                                  .entry("Door", 2, slideNumbered(1))
                                                                  .entry("WALL", 2, slideNumbered(2))
                                                                  .entry("DOOR", 2, slideNumbered(3))
                                                                  .entry("door", 2, slideNumbered(4))
                                                                  .build());
    const ToolResult run = runLvImages({QStringLiteral("dump"), library, QStringLiteral("DOOR")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, dumped(library, 0));
    // The first match is dumped, and exactly one warning line on standard error names the other
    // matches by 1-based position.
    EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: \"DOOR\" also matches entries #3, #4; the first, #1, is used\n").arg(library));
}

TEST_F(NameTool, MissingNamesAndPositionsFailWithOneLine)
{
    const QString library = write(QStringLiteral("patterns.slb"), big5Library().bytes);
    // 문 has no Big5 form, so the message explains that it cannot be written. #500 is past the 199
    // entries the fixture builds.
    const struct {
        QString typed;
        QString sentence;
    } cases[] = {
        {QString::fromUtf8("문"), QString::fromUtf8("it holds no entry named \"문\" (its names are in Big5: \"문\" cannot be written in Big5)")},
        {QStringLiteral("#500"), QStringLiteral("it has no entry #500: it holds 199")},
    };
    for (const auto &c : cases) {
        const ToolResult run = runLvImages({QStringLiteral("info"), library, c.typed});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, QStringLiteral("lvimages: %1: %2\n").arg(library, c.sentence));
    }
    // "#x" is not a number. Only the exit status and the single line of error are checked here,
    // not the wording.
    const ToolResult malformed = runLvImages({QStringLiteral("info"), library, QStringLiteral("#x")});
    EXPECT_EQ(malformed.status, 1);
    EXPECT_EQ(malformed.err.count(QLatin1Char('\n')), 1);
}

// Every one of the 199 entries must land in its own file, including both halves of the q/Q pair.
TEST_F(NameTool, ExtractWritesEveryEntryUnderItsDecodedName)
{
    const Big5Library fixture = big5Library();
    const QString library = write(QStringLiteral("patterns.slb"), fixture.bytes);
    const QString out = path(QStringLiteral("out"));
    const ToolResult run = runLvImages({QStringLiteral("extract"), library, QStringLiteral("-o"), out});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList files = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(files.size(), int(fixture.names.size()));
    EXPECT_TRUE(files.contains(QString::fromUtf8("公司.sld")));
    EXPECT_TRUE(files.contains(QString::fromUtf8("公仞.sld")));
    // The backslash from the listing's escape becomes an underscore in the file name.
    EXPECT_TRUE(files.contains(QStringLiteral("WALL_xA4.sld")));
    // 花崗岩 is entry 3, so its file must hold exactly the slide drawn for n = 3.
    EXPECT_EQ(readTestFile(QDir(out).filePath(QString::fromUtf8("花崗岩.sld"))), slideNumbered(3));
    EXPECT_EQ(run.out.count('\n'), int(fixture.names.size())) << "one line per file written";
}

// --- Writing names -----------------------------------------------------------

struct WriteRow {
    std::string name;
    // Real locale definition passed to realLocale together with charmap and codec; a null value
    // runs the tool with no real locale.
    const char *definition; // the locale the tool runs in; null: C.UTF-8
    const char *charmap;
    const char *codec;
    // Extra arguments appended to the create command, empty when the encoding comes from the
    // locale alone.
    QStringList encodingOption;
    QString typed;
    // The bytes the entry must hold when the new library is read back.
    QByteArray stored;
};

class WriteName : public NameTool, public ::testing::WithParamInterface<WriteRow>
{
protected:
    // Chooses between the default environment and a real locale per row, so one test body covers
    // both.
    ToolResult run(const QStringList &args)
    {
        if (!GetParam().definition)
            return runLvImages(args);
        return runLvImagesIn(realLocale(GetParam().definition, GetParam().charmap, GetParam().codec), args);
    }
};

TEST_P(WriteName, CreateStoresTheNameInTheEncoding)
{
    const QString data = write(QStringLiteral("door.sld"), slideNumbered(5));
    const QString library = path(QStringLiteral("new.ilb"));
    const ToolResult created = run(QStringList{QStringLiteral("create"), library, GetParam().typed, data} + GetParam().encodingOption);
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    lv::LibraryListing listing;
    // The name is read back from the file itself, with automatic detection, rather than trusted
    // from the tool's output.
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].name, GetParam().stored);
}

// Without a real locale or an option, Tür is stored as UTF-8 bytes. In bytes_typed, the escapes
// are stored as exactly those bytes under the shift_jis option.
const WriteRow kWriteRows[] = {
    {"big5_locale", "zh_TW", "BIG5", "Big5", {}, QString::fromUtf8("門窗"), "\xaa\xf9\xb5\xa1"},
    {"gbk_locale", "zh_CN", "GBK", "GBK", {}, QString::fromUtf8("门窗"), "\xc3\xc5\xb4\xb0"},
    {"utf8_locale_asked_for_big5", nullptr, nullptr, nullptr, {QStringLiteral("--encoding"), QStringLiteral("big5")},
     QString::fromUtf8("門窗"), "\xaa\xf9\xb5\xa1"},
    {"utf8_locale", nullptr, nullptr, nullptr, {}, QString::fromUtf8("Tür"), "T\xc3\xbcr"},
    {"bytes_typed", nullptr, nullptr, nullptr, {QStringLiteral("--encoding"), QStringLiteral("shift_jis")},
     QStringLiteral("\\x83\\x68\\x83\\x41"), "\x83\x68\x83\x41"},
};
INSTANTIATE_TEST_SUITE_P(Rows, WriteName, ::testing::ValuesIn(kWriteRows), lvtest::RowName());

TEST_F(NameTool, ANameTheEncodingCannotWriteIsRefusedAndNothingWritten)
{
    const QString data = write(QStringLiteral("door.sld"), slideNumbered(5));
    const QString library = path(QStringLiteral("new.ilb"));
    const ToolResult run = runLvImages({QStringLiteral("create"), library, QString::fromUtf8("문"), data,
                                        QStringLiteral("--encoding"), QStringLiteral("big5")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QString::fromUtf8("lvimages: %1: \"문\" cannot be written in Big5\n").arg(library));
    // A refused name must leave no partial library on disk.
    EXPECT_FALSE(QFileInfo::exists(library));
}

TEST_F(NameTool, AddKeepsTheEncodingTheLibraryAlreadyUses)
{
    const QString data = write(QStringLiteral("door.sld"), slideNumbered(5));
    const QString library = write(QStringLiteral("big5.ilb"), ImageLibraryBuilder()
                                                                  .entry("\xaa\xf9\xb5\xa1", 2, slideNumbered(1))
                                                                  .entry("\xbe\xf0\xa4\xec", 2, slideNumbered(2))
                                                                  .build());
    // No encoding option is given, so the Big5 form stored for 磚牆 must come from the encoding of
    // the library's existing names.
    const ToolResult added = runLvImages({QStringLiteral("add"), library, QString::fromUtf8("磚牆"), data});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[2].name, big5()->fromUnicode(QString::fromUtf8("磚牆")));

    // Deleting #1 must rewrite the remaining names byte for byte. Entry #2's Big5 bytes become
    // entry 0.
    const ToolResult deleted = runLvImages({QStringLiteral("delete"), library, QStringLiteral("#1")});
    ASSERT_EQ(deleted.status, 0) << deleted.err.toStdString();
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].name, QByteArray("\xbe\xf0\xa4\xec"));
}

TEST_F(NameTool, BuildUpperCasesAsciiLettersAloneAndCutsBetweenCharacters)
{
    const QString dir = path(QStringLiteral("slides"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // 17 characters of two bytes: the 32-byte field holds 16 of them.
    const QString longName = QString::fromUtf8("磚牆木地板大理石花崗岩混凝土草地碎石");
    const QStringList files = {QDir(dir).filePath(QString::fromUtf8("門窗door.sld")),
                               QDir(dir).filePath(longName + QStringLiteral(".sld"))};
    for (const QString &file : files)
        writeTestFile(file, slideNumbered(9));
    const QString library = path(QStringLiteral("plan.slb"));
    const ToolResult run = runLvImages(QStringList{QStringLiteral("build"), library, QStringLiteral("--encoding"),
                                                   QStringLiteral("big5")} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    lv::LibraryListing listing;
    ASSERT_TRUE(takeResult(lv::readLibraryListingFile(library, lv::NameEncoding::automatic(), nullptr), &listing));
    ASSERT_EQ(listing.entries.size(), 2u);
    // Only the ASCII "door" is upper-cased and the .sld extension is dropped; the Chinese bytes
    // are left as they are.
    EXPECT_EQ(listing.entries[0].name, QByteArray("\xaa\xf9\xb5\xa1" "DOOR"));
    EXPECT_EQ(listing.entries[1].name, big5()->fromUnicode(longName.left(16)));
}

TEST_F(NameTool, BuildRefusesAFileNameTheEncodingCannotWrite)
{
    const QString slide = write(QString::fromUtf8("문.sld"), slideNumbered(9));
    const QString library = path(QStringLiteral("plan.slb"));
    const ToolResult run = runLvImages({QStringLiteral("build"), library, slide, QStringLiteral("--encoding"),
                                        QStringLiteral("big5")});
    // The build fails as a whole and creates no library, rather than skipping the one file.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("cannot be stored under its name: \"문\" cannot be written in Big5")))
        << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(library));
}

// With no font for a script, every character draws as the same box, and two
// names of the same length draw alike; with one, they differ.
TEST_F(NameTool, SheetLabelsDrawChineseJapaneseAndKoreanCharacters)
{
    // Each pair has names of equal length, so the label boxes match and only the drawn glyphs can
    // make the sheets differ.
    const struct {
        const char *codec;
        const char *one;
        const char *other;
    } pairs[] = {
        {"Big5", "門窗", "窗門"},
        {"GBK", "门窗", "窗门"},
        {"Shift_JIS", "ドア", "アド"},
        {"EUC-KR", "문", "물"},
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(pair.codec);
        QTextCodec *codec = QTextCodec::codecForName(pair.codec);
        QImage sheets[2];
        for (int i = 0; i < 2; ++i) {
            const QString name = QString::fromUtf8(i == 0 ? pair.one : pair.other);
            const QString library = write(QStringLiteral("sheet%1.ilb").arg(i),
                                          ImageLibraryBuilder().entry(codec->fromUnicode(name), 2, slideNumbered(1)).build());
            QString why;
            // The encoding is named explicitly, so detection from a single name cannot pick a
            // different codec.
            const std::optional<lv::NameEncoding> encoding = lv::NameEncoding::fromName(QString::fromLatin1(pair.codec), &why);
            ASSERT_TRUE(encoding) << why.toStdString();
            const std::optional<QImage> sheet = lv::renderLibrarySheet(library, lv::SheetLayout(), *encoding, &why);
            ASSERT_TRUE(sheet) << why.toStdString();
            sheets[i] = *sheet;
        }
        // Equal sizes keep layout out of it, so the inequality below comes from the label pixels.
        EXPECT_EQ(sheets[0].size(), sheets[1].size());
        EXPECT_NE(sheets[0], sheets[1]);
    }
}

TEST_F(NameTool, ARealBig5LocaleListsInBig5)
{
    const RealLocale &locale = realLocale("zh_TW", "BIG5", "Big5");
    const QString library = write(QStringLiteral("patterns.slb"), big5Library().bytes);
    const ToolResult run = runLvImagesIn(locale, {QStringLiteral("list"), library});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The listing is written in the locale's encoding, not UTF-8, so the first line starts with
    // Big5 bytes and a tab. The hex of the first 40 bytes shows what came out instead.
    EXPECT_TRUE(run.out.startsWith(QByteArray("\xbf\x6a\xc0\xf0\t"))) << run.out.left(40).toHex().constData();
}

} // namespace
