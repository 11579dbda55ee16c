// The slide text form: a slide file as lines of text, one per header field and
// one per record, and back. Every byte survives the round trip. A record cut
// short by the end of the data, or abandoned for want of bytes, keeps its
// 16-bit values on a "words" line, so that a change of byte order swaps them
// as it swaps every complete record; bytes that are never read as a 16-bit
// value (single-byte operands, a byte left over, bytes after the end record)
// stay raw "bytes" lines.
//
//   id "..."                        identification text, escaped, up to 17 bytes
//   type 86 / level 2               type and level indicators
//   high 1000 500                   high X and Y dots
//   aspect 20000000                 aspect ratio, as stored (never reordered)
//   hardware-fill 0
//   order little|big                byte order of every 16-bit value
//   vector FX FY TX TY              line between two points
//   offset DX1 DY1 DX2 DY2          line between two offsets from the last point
//   endpoint DX DY                  line from the last point to an offset from it
//   fill X Y [low=N]                polygon vertex, or boundary when Y < 0
//   colour N                        colour number 0 to 255
//   skip 0xWORD                     ignored record (words 0x8000 to 0xfaff)
//   end [low=N]                     end of data
//   words 0xHHHH ...                16-bit values in the slide's byte order
//   bytes HH HH ...                 raw bytes
//
// Text after ';' or '#' is a comment; dumps use it for the points drawn.
#include "LvImagesCore.h"
#include "palette_p.h"
#include "slideencoder_p.h"
#include "slidewalk_p.h"
#include "fileio/failure_p.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <optional>

namespace lv {
inline namespace v2 {

namespace {

// The statement is padded to 32 characters and followed by " ; ", so the comment text starts at
// index 35. leftJustified never truncates, so a longer statement pushes the comment to the right.
constexpr int kCommentColumn = 34;
// Raw bytes are split into lines of at most 16 values; 40 bytes become lines of 16, 16 and 8.
constexpr int kBytesPerLine = 16;

// ----- writing ------------------------------------------------------------

QString point(SlidePoint p)
{
    return QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
}

// Each byte is written as two lowercase hex digits, which is the form the bytes parser accepts
// back.
QString hexBytes(const unsigned char *bytes, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

// count is in words, so 2 * count bytes are read. Each pair is read little-endian and then given
// to slideWord, so the value shown is the one the slide means; RecordEncoder::word reverses
// exactly this.
QString hexWords(const unsigned char *bytes, int count, bool swap)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const uint16_t value = slideWord(qFromLittleEndian<uint16_t>(bytes + 2 * i), swap);
        parts << QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(' '));
}

class TextWriter
{
public:
    // With no comment the line carries no ';' at all.
    void line(const QString &statement, const QString &comment = QString())
    {
        if (comment.isEmpty()) {
            m_text += statement + QLatin1Char('\n');
            return;
        }
        m_text += statement.leftJustified(kCommentColumn - 2) + QStringLiteral(" ; ") + comment
                  + QLatin1Char('\n');
    }

    // Raw bytes, a comment on the first of their lines.
    void bytes(const unsigned char *data, int count, const QString &comment)
    {
        // Only the first line of a run carries the comment, so the comment is not repeated.
        for (int i = 0; i < count; i += kBytesPerLine) {
            const int n = qMin(kBytesPerLine, count - i);
            line(QStringLiteral("bytes ") + hexBytes(data + i, n), i == 0 ? comment : QString());
        }
    }

    // Whole 16-bit values of the slide, as the slide means them.
    void words(const unsigned char *data, int count, bool swap, const QString &comment)
    {
        // All the words go on one line, however many there are.
        line(QStringLiteral("words ") + hexWords(data, count, swap), comment);
    }

    QString text() const { return m_text; }

private:
    QString m_text;
};

// Only a nonzero low byte is written, because the parser takes an absent low= as 0. A record word
// whose low byte is 0x05 gets " low=5".
QString lowSuffix(uint16_t word)
{
    const int low = word & 0xff;
    return low ? QStringLiteral(" low=%1").arg(low) : QString();
}

// The low byte of the palette value gives the first two hex digits, bits 8 to 15 the next two, and
// bits 16 to 23 the last two.
QString colourComment(int number)
{
    const uint32_t value = paletteColourRef(static_cast<short>(number));
    return QStringLiteral("#%1%2%3")
        .arg(value & 0xff, 2, 16, QLatin1Char('0'))
        .arg((value >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((value >> 16) & 0xff, 2, 16, QLatin1Char('0'));
}

void writeRecord(TextWriter &out, const unsigned char *data, bool swap, const SlideRecord &r)
{
    const int32_t *op = r.operands;
    const QString line = point(r.from) + QLatin1Char('-') + point(r.to);
    // The walk counts only the operand words it actually read, so r.size / 2 words are written. A
    // vector record with 3 bytes left has its word read, and the next operand finds too few bytes.
    // That gives size 2 and one words value, and the byte after it becomes a "single byte left
    // over" line. Writing these as words lets a change of order swap them.
    if (!r.complete) {
        // A fill record has no from/to points, so its raw X and Y are shown instead.
        const QString drawn = r.kind == RecordKind::SolidFill
                                  ? QStringLiteral("(%1,%2)").arg(op[0]).arg(op[1])
                                  : line;
        // Only whole 16-bit values are taken before the data runs out.
        out.words(data + r.start, r.size / 2, swap,
                  slideRecordKindName(r.kind) + QStringLiteral(" cut short by the end of the data, missing "
                                                    "values read as 0: ")
                      + drawn);
        return;
    }
    switch (r.kind) {
    case RecordKind::Vector:
        out.line(QStringLiteral("vector %1 %2 %3 %4").arg(op[0]).arg(op[1]).arg(op[2]).arg(op[3]), line);
        break;
    case RecordKind::OffsetVector:
        out.line(QStringLiteral("offset %1 %2 %3 %4").arg(op[0]).arg(op[1]).arg(op[2]).arg(op[3]), line);
        break;
    case RecordKind::EndpointVector:
        out.line(QStringLiteral("endpoint %1 %2").arg(op[0]).arg(op[1]), line);
        break;
    case RecordKind::SolidFill:
        // A negative Y marks a polygon boundary, the same test the summary uses.
        out.line(QStringLiteral("fill %1 %2").arg(op[0]).arg(op[1]) + lowSuffix(r.word),
                 op[1] < 0 ? QStringLiteral("polygon boundary")
                           : QStringLiteral("vertex (%1,%2)").arg(op[0]).arg(op[1]));
        break;
    case RecordKind::Colour:
        out.line(QStringLiteral("colour %1").arg(op[0]), colourComment(op[0]));
        break;
    case RecordKind::End:
        out.line(QStringLiteral("end") + lowSuffix(r.word));
        break;
    case RecordKind::Ignored:
        // The whole record word is written in four hex digits, because an ignored record keeps
        // nothing else.
        out.line(QStringLiteral("skip 0x%1").arg(r.word, 4, 16, QLatin1Char('0')), QStringLiteral("ignored"));
        break;
    case RecordKind::Count:
        break;
    }
}

// An exhausted walk leaves at most the bytes the walk could not read. The text only tells one byte
// apart from several.
QString tailComment(WalkEnd end, int count)
{
    switch (end) {
    case WalkEnd::EndRecord: return QStringLiteral("after the end record, never read");
    case WalkEnd::Abandoned:
        return QStringLiteral("a record whose one-byte operands run out: drawing is abandoned here");
    case WalkEnd::Exhausted: break;
    }
    return count == 1 ? QStringLiteral("a single byte left over") : QStringLiteral("left over");
}

// ----- reading ------------------------------------------------------------

struct ParsedSlide {
    // These defaults apply when the text has no id, type or level line.
    QByteArray id = QByteArray(kDefaultSlideId, kDefaultSlideIdLength);
    int type = kDefaultSlideType;
    int level = kDefaultSlideLevel;
    // high has no default: slideFromText rejects a text without a high line before assemble
    // dereferences these fields.
    std::optional<int> highX, highY;
    std::optional<quint32> aspect;
    int hardwareFill = 0;
    // Little-endian unless an order line or the caller says big.
    bool bigEndian = false;
    // The record bytes, already encoded in the byte order in force when each line was parsed.
    QByteArray records;
};

// Thrown anywhere during parsing. slideFromText adds the line number and turns it into the error
// result.
class TextError
{
public:
    explicit TextError(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The number is accepted as decimal, or as hex after "0x" or "-0x", whatever the case of the
// prefix. "-0x10" gives -16. The bounds are inclusive and are named in the message under what.
qint64 parseNumber(const QString &token, qint64 low, qint64 high, const QString &what)
{
    bool ok = false;
    qint64 value = 0;
    if (token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = token.mid(2).toLongLong(&ok, 16);
    else if (token.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive))
        value = -token.mid(3).toLongLong(&ok, 16);
    else
        value = token.toLongLong(&ok, 10);
    if (!ok)
        throw TextError(QStringLiteral("%1 \"%2\" is not a number").arg(what, token));
    if (value < low || value > high)
        throw TextError(QStringLiteral("%1 %2 is outside %3 to %4").arg(what, token).arg(low).arg(high));
    return value;
}

QByteArray parseId(const QString &rest)
{
    const QString text = rest.trimmed();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        throw TextError(QStringLiteral("the id is not a quoted text"));
    QByteArray id;
    for (int i = 1; i < text.size() - 1; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            if (c.unicode() > 0xff)
                throw TextError(QStringLiteral("the id holds a character that is not one byte"));
            id += char(c.unicode());
            continue;
        }
        if (++i >= text.size() - 1)
            throw TextError(QStringLiteral("the id ends in a lone backslash"));
        switch (text.at(i).unicode()) {
        case 'r': id += '\r'; break;
        case 'n': id += '\n'; break;
        case 't': id += '\t'; break;
        case '"': id += '"'; break;
        case '\\': id += '\\'; break;
        case 'x': {
            bool ok = false;
            const int byte = text.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || i + 2 >= text.size())
                throw TextError(QStringLiteral("\\x in the id needs two hex digits"));
            id += char(byte);
            i += 2;
            break;
        }
        default:
            throw TextError(QStringLiteral("unknown escape \\%1 in the id").arg(text.at(i)));
        }
    }
    // The limit applies to the unescaped bytes, so "\x41" counts as one byte.
    if (id.size() > kSlideIdSize)
        throw TextError(QStringLiteral("the id has %1 bytes; it holds at most 17").arg(id.size()));
    return id;
}

// Each word is stored in the order set at the time of the call. That is why order must be a header
// line: an order line after the records would leave earlier words in the old order.
class RecordEncoder
{
public:
    explicit RecordEncoder(ParsedSlide &slide) : m_slide(slide) {}

    void word(qint64 value)
    {
        // The cast keeps the low 16 bits, so -1 is stored as 0xffff.
        const auto v = static_cast<uint16_t>(value);
        // Swapping before writing little-endian puts big-endian bytes in the data. The value comes
        // back through the slideWord call in hexWords.
        const uint16_t stored = m_slide.bigEndian ? swapped16(v) : v;
        char bytes[2];
        qToLittleEndian(stored, bytes);
        m_slide.records.append(bytes, 2);
    }
    // Single-byte operands keep their low 8 bits and are never swapped: -3 becomes 0xfd.
    void byte(qint64 value) { m_slide.records.append(static_cast<char>(value & 0xff)); }

private:
    ParsedSlide &m_slide;
};

// Splits off a trailing "low=N" token, the ignored low byte of a record word.
int takeLowByte(QStringList &operands)
{
    if (operands.isEmpty() || !operands.last().startsWith(QLatin1String("low=")))
        return 0;
    const int low = int(parseNumber(operands.takeLast().mid(4), 0, 255, QStringLiteral("low")));
    return low;
}

void expectOperands(const QString &keyword, const QStringList &operands, int count)
{
    if (operands.size() != count)
        throw TextError(QStringLiteral("%1 takes %2 value(s), not %3").arg(keyword).arg(count).arg(operands.size()));
}

// rest is the unsplit text after the keyword, which the id needs because quoted text can hold
// spaces. recordsStarted persists across calls, so the order of header lines and records can be
// enforced.
void parseLine(const QString &keyword, QStringList operands, const QString &rest, ParsedSlide &slide,
               bool &recordsStarted)
{
    RecordEncoder out(slide);
    auto number = [&](int i, qint64 low, qint64 high) {
        return parseNumber(operands.at(i), low, high, keyword);
    };
    // Header fields are only accepted before the first record line.
    auto header = [&]() {
        if (recordsStarted)
            throw TextError(QStringLiteral("%1 must come before the first record").arg(keyword));
    };

    if (keyword == QLatin1String("id")) {
        header();
        slide.id = parseId(rest);
    } else if (keyword == QLatin1String("type") || keyword == QLatin1String("level")) {
        header();
        expectOperands(keyword, operands, 1);
        (keyword == QLatin1String("type") ? slide.type : slide.level) = int(number(0, 0, 255));
    } else if (keyword == QLatin1String("high")) {
        header();
        expectOperands(keyword, operands, 2);
        slide.highX = int(number(0, 0, 65535));
        slide.highY = int(number(1, 0, 65535));
    } else if (keyword == QLatin1String("aspect")) {
        header();
        expectOperands(keyword, operands, 1);
        slide.aspect = quint32(number(0, 0, 0xffffffffLL));
    } else if (keyword == QLatin1String("hardware-fill")) {
        header();
        expectOperands(keyword, operands, 1);
        slide.hardwareFill = int(number(0, 0, 65535));
    } else if (keyword == QLatin1String("order")) {
        header();
        expectOperands(keyword, operands, 1);
        // A null error pointer is passed because this code builds its own message.
        const std::optional<ByteOrder> order = byteOrderFromName(operands.at(0), nullptr);
        if (!order)
            throw TextError(QStringLiteral("order is \"little\" or \"big\", not \"%1\"").arg(operands.at(0)));
        slide.bigEndian = *order == ByteOrder::BigEndian;
    } else {
        // Any other keyword, even an unknown one, ends the header section.
        recordsStarted = true;
        if (keyword == QLatin1String("vector")) {
            expectOperands(keyword, operands, 4);
            // The first value is the record word itself, so it must stay below 0x8000, where skip
            // words begin. The other three are whole unsigned words.
            out.word(number(0, 0, 32767));
            for (int i = 1; i < 4; ++i)
                out.word(number(i, 0, 65535));
        } else if (keyword == QLatin1String("offset")) {
            expectOperands(keyword, operands, 4);
            // The kind goes in the high byte and dx1 goes as a two's-complement low byte: -3 gives
            // low byte 0xfd. dy1, dx2 and dy2 follow as single bytes.
            out.word((kOffsetVectorKind << 8) | (number(0, -128, 127) & 0xff));
            for (int i = 1; i < 4; ++i)
                out.byte(number(i, -128, 127));
        } else if (keyword == QLatin1String("endpoint")) {
            expectOperands(keyword, operands, 2);
            // Like an offset record, but with only dx in the word and dy as one byte.
            out.word((kEndpointVectorKind << 8) | (number(0, -128, 127) & 0xff));
            out.byte(number(1, -128, 127));
        } else if (keyword == QLatin1String("fill")) {
            // X and Y are signed, so a negative Y, the polygon boundary, is stored as its
            // two's-complement word.
            const int low = takeLowByte(operands);
            expectOperands(keyword, operands, 2);
            out.word((kSolidFillKind << 8) | low);
            out.word(number(0, -32768, 32767));
            out.word(number(1, -32768, 32767));
        } else if (keyword == QLatin1String("colour") || keyword == QLatin1String("color")) {
            expectOperands(keyword, operands, 1);
            out.word((kColourKind << 8) | number(0, 0, 255));
        } else if (keyword == QLatin1String("end")) {
            const int low = takeLowByte(operands);
            expectOperands(keyword, operands, 0);
            out.word((kEndKind << 8) | low);
        } else if (keyword == QLatin1String("skip")) {
            expectOperands(keyword, operands, 1);
            // The range keeps the word's high byte from 0x80 up to just below the offset-vector
            // kind, so the walk reads it back as an ignored record.
            out.word(number(0, 0x8000, (kOffsetVectorKind << 8) - 1));
        } else if (keyword == QLatin1String("words")) {
            if (operands.isEmpty())
                throw TextError(QStringLiteral("words takes at least one value"));
            for (int i = 0; i < operands.size(); ++i)
                out.word(number(i, 0, 0xffff));
        } else if (keyword == QLatin1String("bytes")) {
            if (operands.isEmpty())
                throw TextError(QStringLiteral("bytes takes at least one value"));
            // The tokens are bare hex of at most two digits. A negative value such as "-1" parses
            // but is rejected.
            for (const QString &token : operands) {
                bool ok = false;
                const int byte = token.toInt(&ok, 16);
                if (!ok || token.size() > 2 || byte < 0)
                    throw TextError(QStringLiteral("bytes takes two-digit hex values, not \"%1\"").arg(token));
                out.byte(byte);
            }
        } else {
            throw TextError(QStringLiteral("unknown keyword \"%1\"").arg(keyword));
        }
    }
}

// A ';' or '#' inside double quotes is kept, and a backslash inside quotes skips the next
// character, so \" does not end the quote. In id "a;b" ; note, only " ; note" is dropped.
QString stripComment(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && quoted) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char(';') || c == QLatin1Char('#'))) {
            return line.left(i);
        }
    }
    return line;
}

// Both high values are dereferenced; slideFromText has made sure they are set. The header bytes
// come first, then the encoded records.
QByteArray assemble(const ParsedSlide &slide)
{
    NewSlideHeader header;
    header.id = slide.id;
    header.type = slide.type;
    header.level = slide.level;
    header.highX = *slide.highX;
    header.highY = *slide.highY;
    header.aspect = slide.aspect;
    header.hardwareFill = slide.hardwareFill;
    header.bigEndian = slide.bigEndian;
    return slideHeaderBytes(header) + slide.records;
}

} // namespace

// Trailing NUL bytes are dropped so a padded id prints as its text, while a NUL inside the text
// prints as \x00. Printable ASCII is kept as is and any other byte becomes \xHH: 0x07 gives \x07.
QString slideIdText(QByteArray id)
{
    while (id.endsWith('\0'))
        id.chop(1);
    QString text = QStringLiteral("\"");
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r': text += QStringLiteral("\\r"); break;
        case '\n': text += QStringLiteral("\\n"); break;
        case '\t': text += QStringLiteral("\\t"); break;
        case '"': text += QStringLiteral("\\\""); break;
        case '\\': text += QStringLiteral("\\\\"); break;
        default:
            if (byte >= 0x20 && byte < 0x7f)
                text += QLatin1Char(c);
            else
                text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        }
    }
    return text + QLatin1Char('"');
}

// A negative data length is refused too, before it could be used as a size. The header lines come
// out in a fixed order, then one line per record, then whatever the walk left.
std::optional<QString> slideToText(const SlideStruct &slide, QString *error)
{
    if (!slide.data || !isKnownTestNumber(slide.testNumber) || slide.dataLength < 0)
        return nothingBecause(error, QStringLiteral("it holds no slide"));
    const SlideHeader header = slideHeader(slide);
    TextWriter out;
    out.line(QStringLiteral("id ") + slideIdText(header.id));
    out.line(QStringLiteral("type %1").arg(header.type));
    out.line(QStringLiteral("level %1").arg(header.level));
    out.line(QStringLiteral("high %1 %2").arg(header.highX).arg(header.highY));
    out.line(QStringLiteral("aspect %1").arg(header.aspect));
    out.line(QStringLiteral("hardware-fill %1").arg(header.hardwareFill));
    out.line(QStringLiteral("order %1").arg(byteOrderName(header.byteOrder)));
    const bool swap = header.byteOrder == ByteOrder::BigEndian;
    // Records are written as the walk visits them, so the lines keep the data's order.
    auto write = [&](const SlideRecord &record) { writeRecord(out, slide.data, swap, record); };
    const WalkResult walk = walkSlideRecords(slide.data, slide.dataLength, swap, write);
    const unsigned char *tail = slide.data + walk.stop;
    const int tailSize = slide.dataLength - walk.stop;
    // An abandoned walk stops at the abandoned record's start, so its word is written as one value
    // that follows the byte order. Any single-byte operands present follow as raw bytes. An offset
    // record with 3 bytes left gives one words line and one bytes line; with 2 bytes left, only
    // the words line.
    if (walk.end == WalkEnd::Abandoned) {
        // The abandoned record's word, then the single-byte operands it found.
        out.words(tail, 1, swap, tailComment(walk.end, tailSize));
        if (tailSize > 2)
            out.bytes(tail + 2, tailSize - 2, QString());
    } else if (tailSize > 0) {
        // After an end record these are the bytes that were never read. Otherwise they are what
        // the walk could not read.
        out.bytes(tail, tailSize, tailComment(walk.end, tailSize));
    }
    return out.text();
}

QString byteOrderName(ByteOrder order)
{
    return order == ByteOrder::BigEndian ? QStringLiteral("big") : QStringLiteral("little");
}

// Matching is exact and case-sensitive: "Big" is rejected.
std::optional<ByteOrder> byteOrderFromName(const QString &name, QString *error)
{
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
        if (name == byteOrderName(order))
            return order;
    return nothingBecause(error, QStringLiteral("the byte order is \"little\" or \"big\", not \"%1\"").arg(name));
}

std::optional<QByteArray> slideFromText(const QString &text, std::optional<ByteOrder> byteOrder, QString *error)
{
    // Built once, and reused by every call.
    static const QRegularExpression kSpace(QStringLiteral("\\s"));
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    ParsedSlide slide;
    bool recordsStarted = false;
    // A '\r' before each '\n' is removed later by trimmed().
    const QStringList lines = text.split(QLatin1Char('\n'));
    try {
        // An order given by the caller holds for the records and every order line.
        slide.bigEndian = byteOrder == ByteOrder::BigEndian;
        for (int i = 0; i < lines.size(); ++i) {
            try {
                const QString content = stripComment(lines.at(i)).trimmed();
                if (content.isEmpty())
                    continue;
                const int space = content.indexOf(kSpace);
                const QString keyword = space < 0 ? content : content.left(space);
                const QString rest = space < 0 ? QString() : content.mid(space + 1);
                QStringList operands = rest.split(kSpaces, Qt::SkipEmptyParts);
                // The caller's order replaces whatever the order line names, so even an unknown
                // name passes there. If no order line exists, the setting made before the loop
                // holds.
                if (keyword == QLatin1String("order") && byteOrder)
                    operands = QStringList{byteOrderName(*byteOrder)};
                parseLine(keyword, operands, rest, slide, recordsStarted);
            } catch (const TextError &e) {
                // The inner catch adds the 1-based line number. The outer catch turns the error
                // into the error result, and the whole text is then rejected.
                throw TextError(QStringLiteral("line %1: %2").arg(i + 1).arg(e.message()));
            }
        }
        if (!slide.highX || !slide.highY)
            throw TextError(QStringLiteral("there is no \"high\" line giving the slide's width and height"));
    } catch (const TextError &e) {
        return nothingBecause(error, e.message());
    }
    return assemble(slide);
}

} // namespace v2
} // namespace lv
