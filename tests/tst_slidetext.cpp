// The slide text form: every slide survives text and back byte for byte, in
// either byte order, and a text made in the other order is the same slide
// with its 16-bit values swapped, drawing the same pixels.
#include "LvImagesCore.h"
#include "namedrows.h"
#include "slidebuilder.h"
#include "testhelpers.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>

namespace {

using lvtest::operator<<;

// The id line as the text form writes it: the id's bytes up to its 0, quoted,
// with control bytes escaped.
QString idLine()
{
    // The opening quote goes in first, and the closing quote and newline go in at the end, so the
    // loop writes only the id's own bytes.
    QString line = QStringLiteral("id \"");
    // Building a QByteArray from constData() stops at the first 0 byte, so anything the id holds
    // after it never reaches the line.
    for (const char c : QByteArray(SlideFormat::id().constData())) {
        // \r and \n are tested before the general control-byte case so they get their short
        // escapes; any other byte below 0x20 gets two hex digits, so a tab comes out as \x09.
        if (c == '\r')
            line += QStringLiteral("\\r");
        else if (c == '\n')
            line += QStringLiteral("\\n");
        else if (uchar(c) < 0x20)
            line += QString::asprintf("\\x%02x", uchar(c));
        else
            line += QLatin1Char(c);
    }
    return line + QStringLiteral("\"\n");
}

// Reads the bytes into a slide with slideFrom and writes that slide as text. On failure it records
// a non-fatal failure carrying the reason and returns an empty string, so the caller's comparison
// still runs and shows the mismatch.
QString textOf(const QByteArray &bytes)
{
    auto holder = slideFrom(bytes);
    QString why;
    const std::optional<QString> text = lv::slideToText(holder->slide, &why);
    EXPECT_TRUE(text) << why.toStdString();
    return text.value_or(QString());
}

// With no order given, the order the text itself names is used, as the round trip on big-endian
// slides relies on. An explicit order writes the bytes in that order instead. On failure it
// returns empty bytes after recording why.
QByteArray slideOf(const QString &text, std::optional<lv::ByteOrder> order = std::nullopt)
{
    QString why;
    const std::optional<QByteArray> bytes = lv::slideFromText(text, order, &why);
    EXPECT_TRUE(bytes) << why.toStdString();
    return bytes.value_or(QByteArray());
}

// ----- slides that must survive the round trip -----------------------------------

// Header fields the builder does not vary, set in the slide's own byte order
// (the aspect ratio is never reordered).
void oddHeader(QByteArray &bytes, bool bigEndian)
{
    using namespace SlideFormat;
    // Passing the length keeps the 0 byte and everything after it. The literal is split before
    // "abcd" because those letters are hex digits that \x1a would otherwise swallow. The quote,
    // backslash, ';' and '#' are the characters the text form uses for quoting and comments, so
    // they must come back unchanged.
    const QByteArray id("\"q\\;#\x00\xff\x7f\t\r\n\x01\x1a" "abcd", kIdSize);
    bytes.replace(0, kIdSize, id);
    // Type 0 and level 255 are the two ends of a byte.
    bytes[kTypeField] = char(0);
    bytes[kLevelField] = char(255);
    bytes.replace(kAspectField, 4, le32(0xfedcba98));
    // Written in the slide's own order, so the other-order test expects this field swapped along
    // with the records.
    bytes.replace(kHardwareFillField, 2, bigEndian ? be16(0xabcd) : le16(0xabcd));
}

void nulPaddedId(QByteArray &bytes, bool)
{
    // The explicit length 4 keeps the 0 and the 'c' after it, which a plain C-string constructor
    // would drop.
    bytes.replace(0, SlideFormat::kIdSize, fixedField(QByteArray("ab\0c", 4), SlideFormat::kIdSize));
}

// One slide to round-trip. records drives the builder; header, when set, overwrites header bytes
// after building; highX and highY are the width and height given to the builder.
struct TextCase {
    const char *name;
    std::function<void(SlideBuilder &)> records;
    std::function<void(QByteArray &, bool bigEndian)> header = {};
    int highX = 1000;
    int highY = 500;
};

// Each row is run in both byte orders by the suites below.
const TextCase kTextCases[] = {
    {"every_record_kind",
     [](SlideBuilder &b) {
         // endpoint draws from where the offset vector started: (1,2) plus (5,-5) ends at (6,-3).
         b.colour(1).vector(0, 0, 1000, 500).offset(1, 2, 3, 4).endpoint(5, -5);
         // fill(0,-1) opens and closes a polygon boundary; word(0x8001) falls in the ignored range
         // and is kept as a skip.
         b.fill(0, -1).fill(10, 0).fill(10, 10).fill(0, -1).word(0x8001).colour(0).end();
     }},
    {"extreme_operands",
     [](SlideBuilder &b) {
         // 32767 is the largest from-x a vector accepts, while the other coordinates reach 65535;
         // the offset and endpoint operands cover the whole -128 to 127 byte range.
         b.vector(32767, 65535, 65535, 0).offset(-128, 127, -128, 127).endpoint(127, -128);
         // 0x8000 and 0xfaff (32768 and 64255) are the two ends of the range of words read as
         // ignored.
         b.fill(-32768, 32767).fill(32767, -32768).colour(255).word(0x8000).word(0xfaff).end();
     }},
    {"header_only", [](SlideBuilder &) {}},
    {"no_end_record", [](SlideBuilder &b) { b.vector(1, 2, 3, 4).colour(7); }},
    {"vector_cut_after_its_word", [](SlideBuilder &b) { b.colour(2).word(0x0010); }},
    {"vector_cut_after_two_operands", [](SlideBuilder &b) { b.word(0x0010).word(0x0020).word(0x0030); }},
    {"vector_cut_inside_an_operand", [](SlideBuilder &b) { b.word(0x1234).word(0x0020).raw("\x30"); }},
    {"fill_cut_after_x_inside_y", [](SlideBuilder &b) { b.fill(0, -1).word(0xfd00).word(0xfff0).raw("\x7f"); }},
    {"bytes_after_the_end_record",
     [](SlideBuilder &b) { b.vector(1, 2, 3, 4).end().raw(QByteArray::fromHex("fc00ff01fd00000000000000ff00aa55")).raw(QByteArray(21, '\xfb')); }},
    {"single_trailing_byte", [](SlideBuilder &b) { b.vector(1, 2, 3, 4).raw("\xfc"); }},
    {"abandoned_complete_offset_vector", [](SlideBuilder &b) { b.vector(1, 2, 3, 4).offset(-1, 2, -3, 4); }},
    {"abandoned_offset_vector_after_one_byte", [](SlideBuilder &b) { b.vector(1, 2, 3, 4).word(0xfb80).raw("\x80"); }},
    {"abandoned_endpoint_vector", [](SlideBuilder &b) { b.endpoint(-7, 9); }},
    {"nonzero_low_bytes_on_fill_and_end",
     [](SlideBuilder &b) { b.word(0xfd01).word(5).word(6).word(0xfdff).word(0).word(0xffff).word(0xfc7e); }},
    {"odd_header_fields", [](SlideBuilder &b) { b.vector(1, 2, 3, 4).end(); }, oddHeader, 65535, 0},
    {"id_with_nul_inside", [](SlideBuilder &b) { b.end(); }, nulPaddedId, 0, 0},
};

// The header hook runs after build() so it overrides what the builder wrote, and it gets the same
// byte order so its 16-bit fields match the rest of the slide.
QByteArray buildCase(const TextCase &row, bool bigEndian)
{
    SlideBuilder builder(row.highX, row.highY, bigEndian);
    row.records(builder);
    QByteArray bytes = builder.build();
    if (row.header)
        row.header(bytes, bigEndian);
    return bytes;
}

using TextParam = lvtest::InByteOrder<TextCase>;

class TextRoundTrip : public testing::TestWithParam<TextParam>
{
};

TEST_P(TextRoundTrip, GivesBackTheSameBytes)
{
    const QByteArray bytes = buildCase(*GetParam().row, GetParam().bigEndian);
    const QString text = textOf(bytes);
    // The bytes are compared as hex so a failure prints readable bytes, with the text appended.
    EXPECT_EQ(slideOf(text).toHex().toStdString(), bytes.toHex().toStdString()) << text.toStdString();
}

// The other order is the slide the builder writes in that order: every 16-bit
// value swapped, single bytes and bytes never read left as they are.
TEST_P(TextRoundTrip, OtherOrderSwapsEverySixteenBitValue)
{
    const bool big = GetParam().bigEndian;
    const QByteArray bytes = buildCase(*GetParam().row, big);
    const QString text = textOf(bytes);
    const QByteArray converted = slideOf(text, big ? lv::ByteOrder::LittleEndian : lv::ByteOrder::BigEndian);
    // The expectation is the same row built directly in the other order, so the conversion must
    // match the builder byte for byte.
    EXPECT_EQ(converted.toHex().toStdString(), buildCase(*GetParam().row, !big).toHex().toStdString())
        << text.toStdString();
}

TEST_P(TextRoundTrip, OtherOrderDrawsTheSamePixels)
{
    const bool big = GetParam().bigEndian;
    const QByteArray bytes = buildCase(*GetParam().row, big);
    auto original = slideFrom(bytes);
    auto converted = slideFrom(slideOf(textOf(bytes), big ? lv::ByteOrder::LittleEndian : lv::ByteOrder::BigEndian));
    // Both slides are drawn onto identical white pixmaps with the same rectangle and last
    // argument, so any difference comes from the slides themselves. Whatever DrawSLD returns must
    // also agree.
    QPixmap a(80, 60);
    a.fill(Qt::white);
    QPixmap b = a.copy();
    EXPECT_EQ(original->DrawSLD(a, 2, 3, 77, 55, 0), converted->DrawSLD(b, 2, 3, 77, 55, 0));
    EXPECT_EQ(a.toImage(), b.toImage());
}

// inBothByteOrders pairs each row with both orders, and RowName names each generated test.
INSTANTIATE_TEST_SUITE_P(Slides, TextRoundTrip, testing::ValuesIn(lvtest::inBothByteOrders(kTextCases)),
                         lvtest::RowName());

// ----- the canonical text ----------------------------------------------------------

struct CanonicalCase {
    // Expected text after the header lines, one line per record, with the comments padded to a
    // fixed column.
    const char *name;
    std::function<void(SlideBuilder &)> records;
    const char *recordLines;
};

class CanonicalText : public testing::TestWithParam<CanonicalCase>
{
};

TEST_P(CanonicalText, OneLinePerRecord)
{
    // Built big-endian, so the expected header ends with "order big".
    SlideBuilder builder(1000, 500, true);
    GetParam().records(builder);
    // The header values are the ones the builder writes when only width and height are given.
    const QString header = idLine()
        + QStringLiteral("type 86\n"
                         "level 2\n"
                         "high 1000 500\n"
                         "aspect 20000000\n"
                         "hardware-fill 0\n"
                         "order big\n");
    EXPECT_EQ(textOf(builder.build()).toStdString(),
              (header + QString::fromLatin1(GetParam().recordLines)).toStdString());
}

// A fill word with a non-zero low byte prints low=3, and 0xfc07 prints "end low=7". Words that
// cannot form a whole record become a words line, and the bytes left over become a bytes line.
INSTANTIATE_TEST_SUITE_P(
    Dumps, CanonicalText,
    testing::Values(
        CanonicalCase{"records_and_bytes_after_the_end",
                      [](SlideBuilder &b) {
                          b.colour(1).vector(0, 0, 1000, 500).offset(1, 2, 3, 4).endpoint(5, -5);
                          b.fill(0, -1).word(0xfd03).word(10).word(0).fill(10, 10).fill(0, -1);
                          b.word(0x8001).word(0xfc07).raw("\x01\x02\x03");
                      },
                      "colour 1                         ; #ff0000\n"
                      "vector 0 0 1000 500              ; (0,0)-(1000,500)\n"
                      "offset 1 2 3 4                   ; (1,2)-(3,4)\n"
                      "endpoint 5 -5                    ; (1,2)-(6,-3)\n"
                      "fill 0 -1                        ; polygon boundary\n"
                      "fill 10 0 low=3                  ; vertex (10,0)\n"
                      "fill 10 10                       ; vertex (10,10)\n"
                      "fill 0 -1                        ; polygon boundary\n"
                      "skip 0x8001                      ; ignored\n"
                      "end low=7\n"
                      "bytes 01 02 03                   ; after the end record, never read\n"},
        CanonicalCase{"vector_cut_short",
                      [](SlideBuilder &b) { b.word(0x0010).word(0x0020).raw("\x30"); },
                      "words 0x0010 0x0020              ; vector cut short by the end of the data, missing values "
                      "read as 0: (16,32)-(0,0)\n"
                      "bytes 30                         ; a single byte left over\n"},
        CanonicalCase{"abandoned_offset_vector",
                      [](SlideBuilder &b) { b.vector(10, 10, 20, 20).offset(1, 2, 3, 4); },
                      "vector 10 10 20 20               ; (10,10)-(20,20)\n"
                      "words 0xfb01                     ; a record whose one-byte operands run out: drawing is "
                      "abandoned here\n"
                      "bytes 02 03 04\n"}),
    lvtest::RowName());

TEST(SlideText, MinimalTextTakesTheHeaderDefaults)
{
    // Exercises the lenient reader: a CRLF line end, a blank line, comments after ';' and '#',
    // leading spaces, the spelling "color", and hex values with a sign. The id, type, level and
    // other header lines are left to their defaults.
    const QString text = QStringLiteral("; a square, then a red diagonal\r\n"
                                        "\n"
                                        "high 1000 500   # width and height\n"
                                        "vector 0 0 0x3e8 0\n"
                                        "  color 1\n"
                                        "endpoint -0x10 127 ; up and left\n"
                                        "end\n");
    // Built in the builder's default order, which a text with no order line also gives.
    const QByteArray expected = SlideBuilder(1000, 500).vector(0, 0, 1000, 0).colour(1).endpoint(-16, 127).end().build();
    EXPECT_EQ(slideOf(text).toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(slideOf(text, lv::ByteOrder::BigEndian).toHex().toStdString(),
              SlideBuilder(1000, 500, true).vector(0, 0, 1000, 0).colour(1).endpoint(-16, 127).end().build().toHex().toStdString());
}

TEST(SlideText, ARecordWithoutDataHasNoText)
{
    // A value-initialised SlideStruct holds no slide data, so there is nothing to write.
    SlideStruct empty{};
    QString why;
    EXPECT_FALSE(lv::slideToText(empty, &why));
    EXPECT_EQ(why, QStringLiteral("it holds no slide"));
}

// ----- errors ---------------------------------------------------------------------

struct ErrorCase {
    const char *name;
    const char *text;
    const char *message;
};

class TextErrors : public testing::TestWithParam<ErrorCase>
{
};

// Line numbers count blank and comment lines too, as the unknown_keyword and bad_byte rows show.
TEST_P(TextErrors, NameTheLine)
{
    QString why;
    EXPECT_FALSE(lv::slideFromText(QString::fromUtf8(GetParam().text), std::nullopt, &why));
    EXPECT_EQ(why.toStdString(), GetParam().message);
}

// The missing-high error carries no line number because it can only be found once the whole text
// has been read.
INSTANTIATE_TEST_SUITE_P(
    Broken, TextErrors,
    testing::Values(
        ErrorCase{"unknown_keyword", "high 10 10\n\nfrob 1\n", "line 3: unknown keyword \"frob\""},
        ErrorCase{"too_few_values", "high 10 10\nvector 1 2 3\n", "line 2: vector takes 4 value(s), not 3"},
        ErrorCase{"from_x_past_32767", "high 10 10\nvector 32768 0 0 0\n", "line 2: vector 32768 is outside 0 to 32767"},
        ErrorCase{"offset_past_a_byte", "high 10 10\noffset 1 2 128 4\n", "line 2: offset 128 is outside -128 to 127"},
        ErrorCase{"colour_past_255", "high 10 10\ncolour 256\n", "line 2: colour 256 is outside 0 to 255"},
        ErrorCase{"not_a_number", "high 10 x\n", "line 1: high \"x\" is not a number"},
        ErrorCase{"word_past_16_bits", "high 10 10\nwords 0x10000\n", "line 2: words 0x10000 is outside 0 to 65535"},
        ErrorCase{"skip_outside_ignored_words", "high 10 10\nskip 0xfb00\n", "line 2: skip 0xfb00 is outside 32768 to 64255"},
        ErrorCase{"bad_byte", "high 10 10\n; fine\nbytes 01 1g\n", "line 3: bytes takes two-digit hex values, not \"1g\""},
        ErrorCase{"low_past_255", "high 10 10\nfill 1 2 low=256\n", "line 2: low 256 is outside 0 to 255"},
        ErrorCase{"header_after_records", "high 10 10\nend\nhigh 20 20\n", "line 3: high must come before the first record"},
        ErrorCase{"unknown_order", "order middle\nhigh 10 10\n", "line 1: order is \"little\" or \"big\", not \"middle\""},
        ErrorCase{"unknown_escape", "id \"a\\qb\"\nhigh 10 10\n", "line 1: unknown escape \\q in the id"},
        ErrorCase{"id_too_long", "id \"123456789012345678\"\n", "line 1: the id has 18 bytes; it holds at most 17"},
        ErrorCase{"id_not_quoted", "id unquoted\n", "line 1: the id is not a quoted text"},
        ErrorCase{"no_high_line", "vector 1 2 3 4\n", "there is no \"high\" line giving the slide's width and height"}),
    lvtest::RowName());

// The text form's and the tool's names of the byte orders, both ways.
TEST(ByteOrderNames, ReadBackAsWritten)
{
    // Each name read back gives the order it was made from. nullptr is passed for the reason
    // because no failure is expected.
    for (const lv::ByteOrder order : {lv::ByteOrder::LittleEndian, lv::ByteOrder::BigEndian})
        EXPECT_EQ(lv::byteOrderFromName(lv::byteOrderName(order), nullptr), order);
    EXPECT_EQ(lv::byteOrderName(lv::ByteOrder::BigEndian), QStringLiteral("big"));
    // Names are matched exactly: "Big" is refused just like an unknown name.
    for (const char *name : {"middle", "Big"}) {
        QString why;
        EXPECT_FALSE(lv::byteOrderFromName(QString::fromLatin1(name), &why));
        EXPECT_EQ(why, QStringLiteral("the byte order is \"little\" or \"big\", not \"%1\"").arg(QString::fromLatin1(name)));
    }
}

} // namespace
