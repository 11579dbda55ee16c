// Writing DXF drawings for tests (see dxfbuilder.h).
#include "dxfbuilder.h"

#include <QList>
#include <QtEndian>

#include <cstring>

namespace {

// A function, not a constant: builders run while tests set up their tables.
QByteArray sentinel()
{
    // The 22 bytes are the sentinel text, CR LF, 0x1A and a 0; the length is given so the 0 inside
    // the literal is kept.
    return QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22);
}

// How a value is stored in the binary forms: Text ends with a 0, Chunk is a length byte then raw
// bytes, the rest are fixed-size and little-endian.
enum class Width { Text, Double, Short, Long, LongLong, Byte, Chunk };

// DXF's value types by group code range.
Width widthOf(int code)
{
    // Both bounds are inclusive; any code in no range below, 0 and 8 among them, is written as
    // text.
    const auto in = [code](int low, int high) { return code >= low && code <= high; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return Width::Double;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return Width::Short;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return Width::Long;
    if (in(160, 169))
        return Width::LongLong;
    if (in(290, 299))
        return Width::Byte;
    if (in(310, 319) || code == 1004)
        return Width::Chunk;
    return Width::Text;
}

template<typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(int(sizeof value), '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

DxfBuilder &DxfBuilder::groups(const QByteArray &groups)
{
    for (const QByteArray &part : groups.split(';')) {
        const QByteArray group = part.trimmed();
        if (group.isEmpty())
            continue;
        const int space = group.indexOf(' ');
        // A part without a space is all code and gets an empty value, and a code that is not a
        // number reads as 0; "10 1.5" gives code 10 and value "1.5".
        const int code = (space < 0 ? group : group.left(space)).toInt();
        m_groups.push_back({code, space < 0 ? QByteArray() : group.mid(space + 1)});
    }
    return *this;
}

DxfBuilder &DxfBuilder::section(const QByteArray &name, const QByteArray &groups)
{
    this->groups("0 SECTION; 2 " + name);
    this->groups(groups);
    return this->groups("0 ENDSEC");
}

DxfBuilder &DxfBuilder::end()
{
    return groups("0 EOF");
}

QByteArray DxfBuilder::text(const QByteArray &lineEnd) const
{
    QByteArray out;
    for (const auto &[code, value] : m_groups)
        out += QByteArray::number(code).rightJustified(3, ' ') + lineEnd + value + lineEnd;
    return out;
}

QByteArray DxfBuilder::binary(bool oneByteCodes) const
{
    QByteArray out = sentinel();
    for (const auto &[code, value] : m_groups) {
        // With one-byte codes, codes below 255 take one byte; 255 and above take a 255 byte then
        // two little-endian bytes, so 1071 becomes FF 2F 04.
        if (!oneByteCodes)
            out += littleEndian<quint16>(quint16(code));
        else if (code < 255)
            out += char(code);
        else
            out += char(255) + littleEndian<quint16>(quint16(code));
        switch (widthOf(code)) {
        case Width::Text: out += value + '\0'; break;
        case Width::Double: out += littleEndian<double>(value.toDouble()); break;
        case Width::Short: out += littleEndian<qint16>(qint16(value.toInt())); break;
        case Width::Long: out += littleEndian<qint32>(value.toInt()); break;
        case Width::LongLong: out += littleEndian<qint64>(value.toLongLong()); break;
        case Width::Byte: out += char(value.toInt()); break;
        // The value is hex: "0A0B" is written 02 0A 0B, its decoded length first.
        case Width::Chunk: {
            const QByteArray bytes = QByteArray::fromHex(value);
            out += char(bytes.size()) + bytes;
            break;
        }
        }
    }
    return out;
}
