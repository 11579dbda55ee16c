// Reading DXF group codes (see dxfgroups_p.h). Both forms meet one type
// table: the text form writes every value as text, and a number that does not
// read as one is refused there; the binary form stores each value in the
// width its code's range gives it.
#include "dxfgroups_p.h"

#include "fileio/failure_p.h"

#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>

namespace lv {
inline namespace v2 {

namespace {

const QByteArray kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// The highest group code DXF has (extended data's 32-bit integer).
constexpr int kMaxGroupCode = 1071;

// How the binary form stores a value.
enum class Storage { String, Real, Int16, Int32, Int64, Bool, Chunk };

Storage storageOf(int code)
{
    const auto in = [code](int first, int last) { return code >= first && code <= last; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return Storage::Real;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
        return Storage::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return Storage::Int32;
    if (in(160, 169))
        return Storage::Int64;
    if (in(290, 299))
        return Storage::Bool;
    if (in(310, 319) || code == 1004)
        return Storage::Chunk;
    return Storage::String;
}

QByteArray trimmed(const char *data, int size)
{
    return QByteArray::fromRawData(data, size).trimmed();
}

// A number written as text, in the C locale whatever the process's is.
bool parseReal(QByteArray text, double *value)
{
    text = text.trimmed();
    const char *first = text.constData();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last && first != last;
}

QString shown(const QByteArray &text)
{
    constexpr int kShownBytes = 40;
    QString shown = QString::fromLatin1(text.left(kShownBytes));
    return text.size() > kShownBytes ? shown + QStringLiteral("...") : shown;
}

} // namespace

DxfValueType dxfValueType(int code)
{
    switch (storageOf(code)) {
    case Storage::Real: return DxfValueType::Real;
    case Storage::Int16:
    case Storage::Int32:
    case Storage::Int64:
    case Storage::Bool: return DxfValueType::Integer;
    case Storage::Chunk: return DxfValueType::Binary;
    case Storage::String: break;
    }
    return DxfValueType::String;
}

bool DxfGroup::is(const char *value) const
{
    const int length = int(std::strlen(value));
    return size == length && std::memcmp(data, value, size_t(length)) == 0;
}

DxfGroupReader::DxfGroupReader(const QByteArray &bytes, DrawingKind kind)
    : m_bytes(bytes), m_binary(kind == DrawingKind::BinaryDxf)
{
    if (m_binary) {
        m_position = kBinarySentinel.size();
        // The older binary form (R12) writes its first code, 0, as one byte:
        // SECTION follows at once instead of the code's second byte.
        m_oneByteCodes = bytes.size() > m_position + 1 && bytes[m_position] == 0 && bytes[m_position + 1] == 'S';
    } else if (bytes.startsWith("\xef\xbb\xbf")) {
        m_position = 3;
    }
}

QString DxfGroupReader::where() const
{
    return m_binary ? QStringLiteral("byte %1").arg(m_groupStart) : QStringLiteral("line %1").arg(m_groupStart);
}

bool DxfGroupReader::next(QString *error)
{
    if (m_unread) {
        m_unread = false;
        return true;
    }
    if (atEnd())
        return false;
    return m_binary ? nextBinary(error) : nextText(error);
}

bool DxfGroupReader::cutShort(QString *error) const
{
    return failBecause(error, QStringLiteral("%1: group code %2 has no value: the drawing is cut short")
                                  .arg(where())
                                  .arg(m_group.code));
}

bool DxfGroupReader::takeLine(const char **start, int *size)
{
    if (atEnd())
        return false;
    const char *data = m_bytes.constData();
    const int end = m_bytes.size();
    const void *newline = std::memchr(data + m_position, '\n', size_t(end - m_position));
    const int lineEnd = newline ? int(static_cast<const char *>(newline) - data) : end;
    *start = data + m_position;
    *size = lineEnd - m_position;
    if (*size > 0 && (*start)[*size - 1] == '\r')
        --*size;
    m_position = newline ? lineEnd + 1 : end;
    ++m_line;
    return true;
}

bool DxfGroupReader::nextText(QString *error)
{
    const char *start = nullptr;
    int size = 0;
    if (!takeLine(&start, &size))
        return false;
    m_groupStart = m_line;
    bool isNumber = false;
    const QByteArray codeText = trimmed(start, size);
    m_group.code = codeText.toInt(&isNumber);
    if (!isNumber)
        return failBecause(error, QStringLiteral("%1: group code \"%2\" is not a number").arg(where(), shown(codeText)));
    if (m_group.code < 0 || m_group.code > kMaxGroupCode)
        return failBecause(error,
                           QStringLiteral("%1: group code %2 is not one DXF has").arg(where()).arg(m_group.code));
    if (!takeLine(&start, &size))
        return cutShort(error);
    m_group.data = start;
    m_group.size = size;
    const DxfValueType type = dxfValueType(m_group.code);
    if (type != DxfValueType::Real && type != DxfValueType::Integer)
        return true;
    const QByteArray text = QByteArray::fromRawData(start, size);
    double value = 0;
    // An integer written as a real (some programs write 70 as "1.0") is
    // taken as the whole number it stands for.
    if (!parseReal(text, &value))
        return failBecause(error, QStringLiteral("line %1: \"%2\" is not a number, as group code %3 needs")
                                      .arg(m_line)
                                      .arg(shown(trimmed(start, size)))
                                      .arg(m_group.code));
    if (!std::isfinite(value))
        return failBecause(error, QStringLiteral("line %1: group code %2 holds \"%3\", which is not a finite number")
                                      .arg(m_line)
                                      .arg(m_group.code)
                                      .arg(shown(trimmed(start, size))));
    m_group.real = value;
    m_group.integer = std::abs(value) < 9.2e18 ? qint64(value) : 0;
    return true;
}

bool DxfGroupReader::nextBinary(QString *error)
{
    const char *data = m_bytes.constData();
    const int end = m_bytes.size();
    m_groupStart = m_position;
    if (m_oneByteCodes) {
        // 255 escapes to a code of two bytes, for extended data's 1000 and up.
        const uchar first = uchar(data[m_position]);
        if (first == 255) {
            if (end - m_position < 3)
                return failBecause(error, QStringLiteral("byte %1: the group code is cut short").arg(m_groupStart));
            m_group.code = qFromLittleEndian<quint16>(data + m_position + 1);
            m_position += 3;
        } else {
            m_group.code = first;
            m_position += 1;
        }
    } else {
        if (end - m_position < 2)
            return failBecause(error, QStringLiteral("byte %1: the group code is cut short").arg(m_groupStart));
        m_group.code = qFromLittleEndian<quint16>(data + m_position);
        m_position += 2;
    }
    if (m_group.code > kMaxGroupCode)
        return failBecause(error,
                           QStringLiteral("%1: group code %2 is not one DXF has").arg(where()).arg(m_group.code));

    const auto fixed = [&](int width) {
        if (end - m_position < width)
            return false;
        m_group.data = data + m_position;
        m_group.size = width;
        m_position += width;
        return true;
    };
    switch (storageOf(m_group.code)) {
    case Storage::String: {
        const void *nul = std::memchr(data + m_position, '\0', size_t(end - m_position));
        if (!nul)
            return cutShort(error);
        m_group.data = data + m_position;
        m_group.size = int(static_cast<const char *>(nul) - m_group.data);
        m_position += m_group.size + 1;
        return true;
    }
    case Storage::Chunk: {
        if (end - m_position < 1)
            return cutShort(error);
        const int length = uchar(data[m_position++]);
        return fixed(length) || cutShort(error);
    }
    case Storage::Real: {
        if (!fixed(8))
            return cutShort(error);
        const quint64 bits = qFromLittleEndian<quint64>(m_group.data);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            return failBecause(error, QStringLiteral("%1: group code %2 holds %3, which is not a finite number")
                                          .arg(where())
                                          .arg(m_group.code)
                                          .arg(value));
        m_group.real = value;
        m_group.integer = std::abs(value) < 9.2e18 ? qint64(value) : 0;
        return true;
    }
    case Storage::Int16:
        if (!fixed(2))
            return cutShort(error);
        m_group.integer = qFromLittleEndian<qint16>(m_group.data);
        break;
    case Storage::Int32:
        if (!fixed(4))
            return cutShort(error);
        m_group.integer = qFromLittleEndian<qint32>(m_group.data);
        break;
    case Storage::Int64:
        if (!fixed(8))
            return cutShort(error);
        m_group.integer = qFromLittleEndian<qint64>(m_group.data);
        break;
    case Storage::Bool:
        if (!fixed(1))
            return cutShort(error);
        m_group.integer = uchar(*m_group.data);
        break;
    }
    m_group.real = double(m_group.integer);
    return true;
}

} // namespace v2
} // namespace lv
