// Integers as the bytes a file stores them in, for building and patching
// file images in tests.
#ifndef LV_TEST_BYTES_H
#define LV_TEST_BYTES_H

#include <QByteArray>
#include <QtEndian>

template<typename T>
QByteArray littleEndianBytes(T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, int(sizeof bytes));
}

template<typename T>
QByteArray bigEndianBytes(T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, int(sizeof bytes));
}

inline QByteArray le16(quint16 value) { return littleEndianBytes(value); }
inline QByteArray le32(quint32 value) { return littleEndianBytes(value); }
inline QByteArray be16(quint16 value) { return bigEndianBytes(value); }
inline QByteArray be32(quint32 value) { return bigEndianBytes(value); }

#endif
