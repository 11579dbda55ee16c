// The byte-stream and byte-order routines of the record walk, exported for
// hosts that walk slide records themselves. None of them checks the end of a
// block: callers bound them by a count of the bytes that remain.
#include "LvImages.h"
// Words are swapped as the record walk swaps them.
#include "slides/slideformat_p.h"

#include <QtEndian>

#include <cstring>

int memread(void **cursor, void *destination, int count)
{
    if (!destination || !cursor || !*cursor || count < 1)
        return 0;
    auto *&bytes = reinterpret_cast<unsigned char *&>(*cursor);
    std::memcpy(destination, bytes, static_cast<size_t>(count));
    bytes += count;
    return count;
}

short fixchar(unsigned char byte)
{
    return static_cast<int8_t>(byte);
}

short fetchoffset(void **cursor)
{
    unsigned char byte = 0;
    memread(cursor, &byte, 1);
    return fixchar(byte);
}

void SwapWordBytes(unsigned short *value, int swap)
{
    if (value && swap)
        *value = lv::swapped16(*value);
}

void SwapDWordBytes(unsigned int *, int)
{
    // Four-byte values of a slide are never reordered.
}

unsigned short SwapReadTwoBytes(void **cursor, int swap, int *remaining)
{
    *remaining -= 2;
    if (*remaining < 0)
        return 0;
    unsigned char bytes[2] = {0, 0};
    memread(cursor, bytes, 2);
    unsigned short value = qFromLittleEndian<uint16_t>(bytes);
    SwapWordBytes(&value, swap);
    return value;
}
