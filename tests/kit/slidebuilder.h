// Slide files built in code, record by record, in either byte order.
#ifndef LV_TEST_SLIDEBUILDER_H
#define LV_TEST_SLIDEBUILDER_H

#include "formatkit.h"

#include <QByteArray>

#include <cstdint>

class SlideBuilder
{
public:
    explicit SlideBuilder(int highX = 1000, int highY = 500, bool bigEndian = false);

    // The size of the slide built so far, header included.
    int size() const { return SlideFormat::kHeaderSize + m_records.size(); }

    SlideBuilder &vector(int fromX, int fromY, int toX, int toY);
    SlideBuilder &offset(int dx1, int dy1, int dx2, int dy2);
    SlideBuilder &endpoint(int dx, int dy);
    SlideBuilder &fill(int x, int y);
    SlideBuilder &colour(int number);
    SlideBuilder &end();
    // A 16-bit value in the slide's byte order (a record word or an operand).
    SlideBuilder &word(uint16_t value);
    // Bytes as they are, never reordered.
    SlideBuilder &raw(const QByteArray &bytes);
    // The two test-number bytes as stored, overriding the byte order's own.
    SlideBuilder &testNumberBytes(uint8_t first, uint8_t second);

    QByteArray records() const { return m_records; }
    QByteArray header() const;
    // The whole slide file: header and records.
    QByteArray build() const { return header() + m_records; }

private:
    int m_highX;
    int m_highY;
    bool m_bigEndian;
    int m_testFirst = -1;
    int m_testSecond = -1;
    QByteArray m_records;
};

#endif
