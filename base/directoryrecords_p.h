// Fixed-size directory records read through one bounded buffer. Both library
// formats keep a directory of fixed-size entries ahead of their data; reading
// it entry by entry costs a read call per entry, which dominates a lookup in
// a directory of thousands of entries. This reader fetches many entries per
// read and, when done, puts the device where entry-by-entry reading would
// have left it, so callers see the same file position either way.
#ifndef LV_DIRECTORYRECORDS_P_H
#define LV_DIRECTORYRECORDS_P_H

#include <QtGlobal>

#include <memory>

class QIODevice;

namespace lv {
inline namespace v2 {

class DirectoryRecordReader
{
public:
    // Reads records of recordSize bytes from the device's current position.
    DirectoryRecordReader(QIODevice &device, int recordSize);
    // Leaves the device just after the last record handed out.
    ~DirectoryRecordReader();

    // The next record, or null when fewer than recordSize bytes remain. The
    // pointer stays valid until the next call.
    const char *next()
    {
        if (m_filled - m_cursor < m_recordSize && !refill())
            return nullptr;
        const char *record = m_buffer.get() + m_cursor;
        m_cursor += m_recordSize;
        return record;
    }
    // File position of the record that next() would hand out.
    qint64 position() const { return m_bufferStart + m_cursor; }

    // The records that follow, as many whole ones as the buffer holds (at
    // least one), in *count, or null when fewer than recordSize bytes remain.
    // They stay where they are until handed out with take(); a walk over a
    // run keeps its place in registers instead of in the reader.
    const char *run(int *count)
    {
        if (m_filled - m_cursor < m_recordSize && !refill())
            return nullptr;
        *count = (m_filled - m_cursor) / m_recordSize;
        return m_buffer.get() + m_cursor;
    }
    // Hands out the first count records of the run, as count calls of next().
    void take(int count) { m_cursor += count * m_recordSize; }

private:
    DirectoryRecordReader(const DirectoryRecordReader &) = delete;
    DirectoryRecordReader &operator=(const DirectoryRecordReader &) = delete;

    bool refill();

    QIODevice &m_device;
    const int m_recordSize;
    const int m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bufferStart;
    int m_cursor = 0;
    int m_filled = 0;
    bool m_ended = false;
};

} // namespace v2
} // namespace lv

#endif
