/*
 * Builds a slide file image record by record: each record method appends through word or raw to
 * m_records in call order, and header() writes the fixed header from the sizes and byte order
 * given at construction. build() can run at any point and holds the records added so far.
 */
#include "slidebuilder.h"

SlideBuilder::SlideBuilder(int highX, int highY, bool bigEndian)
    : m_highX(highX), m_highY(highY), m_bigEndian(bigEndian)
{
}

SlideBuilder &SlideBuilder::word(uint16_t value)
{
    m_records.append(m_bigEndian ? be16(value) : le16(value));
    return *this;
}

SlideBuilder &SlideBuilder::raw(const QByteArray &bytes)
{
    m_records.append(bytes);
    return *this;
}

SlideBuilder &SlideBuilder::vector(int fromX, int fromY, int toX, int toY)
{
    return word(uint16_t(fromX)).word(uint16_t(fromY)).word(uint16_t(toX)).word(uint16_t(toY));
}

SlideBuilder &SlideBuilder::offset(int dx1, int dy1, int dx2, int dy2)
{
    // Only dx1's low eight bits go into the record word, so -1 becomes 0xff; the other three
    // deltas follow as single bytes, never reordered.
    word(uint16_t(0xfb00 | (dx1 & 0xff)));
    return raw(QByteArray(1, char(dy1))).raw(QByteArray(1, char(dx2))).raw(QByteArray(1, char(dy2)));
}

SlideBuilder &SlideBuilder::endpoint(int dx, int dy)
{
    word(uint16_t(0xfe00 | (dx & 0xff)));
    return raw(QByteArray(1, char(dy)));
}

SlideBuilder &SlideBuilder::fill(int x, int y)
{
    return word(0xfd00).word(uint16_t(int16_t(x))).word(uint16_t(int16_t(y)));
}

SlideBuilder &SlideBuilder::colour(int number)
{
    return word(uint16_t(0xff00 | (number & 0xff)));
}

SlideBuilder &SlideBuilder::end()
{
    return word(0xfc00);
}

SlideBuilder &SlideBuilder::testNumberBytes(uint8_t first, uint8_t second)
{
    m_testFirst = first;
    m_testSecond = second;
    return *this;
}

QByteArray SlideBuilder::header() const
{
    using namespace SlideFormat;
    QByteArray h = id();
    h.append(char(kType)).append(char(kLevel));
    auto put16 = [&](int value) {
        h.append(m_bigEndian ? be16(uint16_t(value)) : le16(uint16_t(value)));
    };
    put16(m_highX);
    put16(m_highY);
    // Stored little-endian whatever the slide's byte order; 1000 by 500 gives 2.0 * 1e7 =
    // 20000000, and a zero highY stores 0 instead of dividing.
    h.append(le32(uint32_t(m_highY ? double(m_highX) / m_highY * 1e7 : 0)));
    put16(0);
    put16(kTestNumber);
    // Comes after put16(kTestNumber), so the two bytes it overwrites already exist; m_testFirst
    // stays -1 until testNumberBytes is called.
    if (m_testFirst >= 0) {
        h[kTestNumberField] = char(m_testFirst);
        h[kTestNumberField + 1] = char(m_testSecond);
    }
    return h;
}
