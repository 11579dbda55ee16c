// Reading DXF group codes (see dxfgroups_p.h). Both forms meet one type
// table: the text form writes every value as text, and a number that does not
// read as one is refused there; the binary form stores each value in the
// width its code's range gives it.
#include "dxfgroups_p.h"

#include "fileio/failure_p.h"

#include <QtEndian>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lv {
inline namespace v2 {

namespace {

const QByteArray kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// The highest group code DXF has (extended data's 32-bit integer).
constexpr int kMaxGroupCode = 1071;

// How much of a drawing is read at a time, and how little may be left
// unread in the window before more is taken: any group of a real drawing
// fits in what is left. The fuzzing build takes a few bytes at a time.
#ifdef LV_DXF_SMALL_WINDOW
constexpr qint64 kWindow = 64;
constexpr qint64 kLowWater = 16;
#else
constexpr qint64 kWindow = 4 << 20;
constexpr qint64 kLowWater = 1 << 20;
#endif

// How the binary form stores a value.
enum class Storage { String, Real, Int16, Int32, Int64, Bool, Chunk };

constexpr Storage storageByRange(int code)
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

// Every group is typed by its code: looked up, not worked out each time.
constexpr std::array<Storage, kMaxGroupCode + 1> kStorage = [] {
    std::array<Storage, kMaxGroupCode + 1> table{};
    for (int code = 0; code <= kMaxGroupCode; ++code)
        table[size_t(code)] = storageByRange(code);
    return table;
}();

Storage storageOf(int code)
{
    return kStorage[size_t(code)];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(const char *data, int size)
{
    const char *first = data, *last = data + size;
    while (first != last && isBlank(*first))
        ++first;
    while (last != first && isBlank(last[-1]))
        --last;
    return std::string_view(first, size_t(last - first));
}

// A group code: decimal digits, a sign allowed, spaces around them.
bool parseCode(std::string_view text, int *code)
{
    // Nearly always a few digits alone.
    if (!text.empty() && text.size() <= 4) {
        int value = 0;
        size_t i = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i++] - '0');
        if (i == text.size()) {
            *code = value;
            return true;
        }
    }
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *code);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The numbers drawings are mostly made of, a few digits with a point and no
// exponent, read directly from p on: the digits as a whole number of at
// most 2^53 and a power of ten of at most 10^18 are both exact doubles, so
// their quotient is the correctly rounded value (Clinger's fast path), as
// from_chars would give. Returns where the number ends, or null where there
// is none of that shape, which from_chars then reads.
const char *readPlainDecimal(const char *p, const char *end, double *value)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    constexpr int kMostDigits = 18; // 10^18 - 1 fits 64 bits
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    // Digits past the 18th would wrap the sum; it is then refused by their
    // count before it is used.
    quint64 digits = 0;
    const char *wholeStart = p;
    while (p != end && uchar(*p - '0') < 10)
        digits = digits * 10 + quint64(*p++ - '0');
    const int whole = int(p - wholeStart);
    int fraction = 0;
    if (p != end && *p == '.') {
        const char *fractionStart = ++p;
        while (p != end && uchar(*p - '0') < 10)
            digits = digits * 10 + quint64(*p++ - '0');
        fraction = int(p - fractionStart);
    }
    const int count = whole + fraction;
    if (count == 0 || count > kMostDigits || digits > (1ull << 53))
        return nullptr;
    const double magnitude = double(digits) / kPowersOfTen[fraction];
    *value = negative ? -magnitude : magnitude;
    return p;
}

// A number written as text, in the C locale whatever the process's is.
bool parseReal(std::string_view text, double *value)
{
    const char *end = text.data() + text.size();
    if (readPlainDecimal(text.data(), end, value) == end)
        return true;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

QString shown(std::string_view text)
{
    constexpr size_t kShownBytes = 40;
    const QString shown = QString::fromLatin1(text.data(), int(std::min(text.size(), kShownBytes)));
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

std::string_view DxfGroup::word() const
{
    return trimmed(data, size);
}

QByteArray DxfGroup::wordText() const
{
    const std::string_view view = word();
    return QByteArray(view.data(), int(view.size()));
}

DxfGroupReader::DxfGroupReader(QIODevice &device, DrawingKind kind, qint64 limit)
    : m_device(device), m_limit(limit), m_binary(kind == DrawingKind::BinaryDxf)
{
    // A device holding more than the limit is refused by the first read of
    // a group, as by every later one.
    QString ignored;
    (void)refill(kWindow, &ignored);
    if (m_binary) {
        m_position = kBinarySentinel.size();
        // The older binary form (R12) writes its first code, 0, as one byte:
        // SECTION follows at once instead of the code's second byte.
        m_oneByteCodes =
            m_bytes.size() > m_position + 1 && m_bytes.at(m_position) == 0 && m_bytes.at(m_position + 1) == 'S';
    } else if (m_bytes.startsWith("\xef\xbb\xbf")) {
        m_position = 3;
    }
}

QString DxfGroupReader::where() const
{
    return m_binary ? QStringLiteral("byte %1").arg(m_groupStart) : QStringLiteral("line %1").arg(m_groupStart);
}

bool DxfGroupReader::refill(qint64 wanted, QString *error)
{
    if (m_position > 0) {
        m_bytes.remove(0, m_position);
        m_offset += m_position;
        m_position = 0;
    }
    while (!m_deviceDone && m_bytes.size() < wanted) {
        const int before = m_bytes.size();
        const qint64 asked = std::min<qint64>(wanted - before, m_limit + 1 - (m_offset + before));
        if (asked <= 0)
            return failBecause(error, QStringLiteral("it holds more than %1 bytes, more than a drawing is read with")
                                          .arg(m_limit));
        m_bytes.resize(before + int(asked));
        const qint64 got = m_device.read(m_bytes.data() + before, asked);
        m_bytes.resize(before + int(std::max<qint64>(got, 0)));
        m_deviceDone = got <= 0;
    }
    return true;
}

bool DxfGroupReader::readGroup(QString *error)
{
    if (!m_deviceDone && m_bytes.size() - m_position < kLowWater && !refill(kWindow, error))
        return false;
    for (;;) {
        if (windowDone() && m_deviceDone)
            return false;
        const int position = m_position, line = m_line;
        const bool read = m_binary ? nextBinary(error) : quickText() || nextTextChecked(error);
        // A group read whole before the window's end is whole; one that
        // reached the end, or failed, may go on past it: read again with
        // the window grown, until the device has no more.
        if (m_deviceDone || (read && !windowDone()))
            return read;
        m_position = position;
        m_line = line;
        if (error)
            error->clear();
        if (!refill(2 * qint64(m_bytes.size() - m_position) + kWindow, error))
            return false;
    }
}

bool DxfGroupReader::cutShort(QString *error) const
{
    return failBecause(error, QStringLiteral("%1: group code %2 has no value: the drawing is cut short")
                                  .arg(where())
                                  .arg(m_group.code));
}

inline bool DxfGroupReader::takeLine(const char **start, int *size)
{
    if (windowDone())
        return false;
    // Lines are a few bytes long: looked through here, not handed to memchr.
    const char *data = m_bytes.constData();
    const char *first = data + m_position, *end = data + m_bytes.size();
    const char *p = first;
    while (p != end && *p != '\n')
        ++p;
    *start = first;
    *size = int(p - first);
    if (*size > 0 && p[-1] == '\r')
        --*size;
    m_position = int(p - data) + (p != end);
    ++m_line;
    return true;
}

bool DxfGroupReader::quickText()
{
    const char *data = m_bytes.constData();
    const char *p = data + m_position, *end = data + m_bytes.size();
    while (p != end && *p == ' ')
        ++p;
    const char *codeStart = p;
    int code = 0;
    while (p != end && uchar(*p - '0') < 10 && p - codeStart < 4)
        code = code * 10 + (*p++ - '0');
    if (p == codeStart || code > kMaxGroupCode)
        return false;
    if (p != end && *p == '\r')
        ++p;
    if (p == end || *p != '\n')
        return false;
    const char *value = ++p;
    if (value == end)
        return false; // the value is missing: said by the full reading

    const Storage storage = storageOf(code);
    const bool numeric = storage != Storage::String && storage != Storage::Chunk;
    double real = 0;
    if (numeric) {
        while (p != end && *p == ' ')
            ++p;
        p = readPlainDecimal(p, end, &real);
        if (!p)
            return false;
        while (p != end && *p == ' ')
            ++p;
    } else {
        while (p != end && *p != '\n')
            ++p;
        if (p != value && p[-1] == '\r')
            --p;
    }
    // p is where the value's line ends.
    const char *lineEnd = p;
    if (p != end && *p == '\r')
        ++p;
    if (p != end && *p != '\n')
        return false;

    m_group.code = code;
    m_group.data = value;
    m_group.size = int(lineEnd - value);
    if (numeric) {
        m_group.real = real;
        m_group.integer = qint64(real);
    }
    m_position = int(p - data) + (p != end);
    m_line += 2;
    m_groupStart = m_line - 1;
    return true;
}

bool DxfGroupReader::nextTextChecked(QString *error)
{
    const char *start = nullptr;
    int size = 0;
    if (!takeLine(&start, &size))
        return false;
    m_groupStart = m_line;
    const std::string_view codeText = trimmed(start, size);
    // A last line without its end that does not read is where a drawing was
    // cut, mostly: said so, rather than that what is left is not a number.
    if (!parseCode(codeText, &m_group.code))
        return endsCut() ? failBecause(error, QStringLiteral("%1: the drawing is cut short inside a group code").arg(where()))
                       : failBecause(error, QStringLiteral("%1: group code \"%2\" is not a number").arg(where(), shown(codeText)));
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
    const std::string_view text = trimmed(start, size);
    double value = 0;
    // An integer written as a real (some programs write 70 as "1.0") is
    // taken as the whole number it stands for.
    if (!parseReal(text, &value)) {
        if (endsCut())
            return failBecause(error, QStringLiteral("line %1: the drawing is cut short inside the value of group code %2")
                                          .arg(m_line)
                                          .arg(m_group.code));
        return failBecause(error, QStringLiteral("line %1: \"%2\" is not a number, as group code %3 needs")
                                      .arg(m_line)
                                      .arg(shown(text))
                                      .arg(m_group.code));
    }
    if (!std::isfinite(value))
        return failBecause(error, QStringLiteral("line %1: group code %2 holds \"%3\", which is not a finite number")
                                      .arg(m_line)
                                      .arg(m_group.code)
                                      .arg(shown(text)));
    m_group.real = value;
    m_group.integer = std::abs(value) < 9.2e18 ? qint64(value) : 0;
    return true;
}

bool DxfGroupReader::nextBinary(QString *error)
{
    const char *data = m_bytes.constData();
    const int end = m_bytes.size();
    m_groupStart = m_offset + m_position;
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
