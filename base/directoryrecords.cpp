// Bounded, buffered reading of fixed-size directory records.
#include "directoryrecords_p.h"

#include <QIODevice>

#include <cstring>

namespace lv {
inline namespace v2 {

namespace {

// Large enough that a directory of 10,000 entries takes a handful of reads,
// and the same whatever a directory claims about itself.
constexpr int kBufferBytes = 64 * 1024;

} // namespace

DirectoryRecordReader::DirectoryRecordReader(QIODevice &device, int recordSize)
    : m_device(device),
      m_recordSize(recordSize),
      m_capacity(qMax(1, kBufferBytes / recordSize) * recordSize),
      m_buffer(new char[static_cast<size_t>(m_capacity)]),
      m_bufferStart(device.pos())
{
}

DirectoryRecordReader::~DirectoryRecordReader()
{
    if (m_device.pos() != position())
        m_device.seek(position());
}

bool DirectoryRecordReader::refill()
{
    // A record cut by the end of the buffer moves to its front and is
    // completed by the next read.
    const int kept = m_filled - m_cursor;
    std::memmove(m_buffer.get(), m_buffer.get() + m_cursor, static_cast<size_t>(kept));
    m_bufferStart += m_cursor;
    m_cursor = 0;
    m_filled = kept;
    while (!m_ended && m_filled < m_recordSize) {
        const qint64 got = m_device.read(m_buffer.get() + m_filled, m_capacity - m_filled);
        if (got <= 0)
            m_ended = true;
        else
            m_filled += static_cast<int>(got);
    }
    return m_filled >= m_recordSize;
}

} // namespace v2
} // namespace lv
