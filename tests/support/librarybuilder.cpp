/*
 * Assembles two kinds of library file. SlideLibraryBuilder writes a 32-byte header, 36-byte
 * directory entries each holding a slide's name and byte position, an optional all-zero
 * terminating entry, then the slides in order and any trailing bytes. ImageLibraryBuilder writes a
 * 16-byte header and 272-byte entries, then each entry's bytes. Setters only record values or
 * overrides, and build() derives positions and counts from what has been added by then, so the
 * calls may come in any order.
 */
#include "librarybuilder.h"

#include <QtEndian>

namespace {

constexpr int kSlideLibHeaderSize = 32;
constexpr int kSlideLibEntrySize = 36;
constexpr int kSlideLibNameSize = 32;
constexpr int kImageLibHeaderSize = 16;
constexpr int kImageLibEntrySize = 272;
constexpr int kImageLibNameSize = 256;

template<typename T>
void appendLittleEndian(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof raw);
}

// name, cut or zero-filled to exactly size bytes.
QByteArray field(const QByteArray &name, int size)
{
    // A name of size bytes or more keeps no terminating zero.
    QByteArray bytes = name.left(size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

} // namespace

SlideLibraryBuilder &SlideLibraryBuilder::slide(const QByteArray &name, const QByteArray &bytes)
{
    m_slides.append({name, bytes});
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::signature(const QByteArray &text)
{
    m_signature = text;
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::headerTail(const QByteArray &bytes)
{
    m_headerTail = bytes;
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::position(int index, uint32_t position)
{
    m_slides[index].storedPosition = position;
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::withoutTerminator()
{
    m_terminator = false;
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::trailing(const QByteArray &bytes)
{
    m_trailing = bytes;
    return *this;
}

int SlideLibraryBuilder::directorySize() const
{
    // The terminating entry takes a directory slot, so it shifts every slide's position.
    return kSlideLibEntrySize * (m_slides.size() + (m_terminator ? 1 : 0));
}

uint32_t SlideLibraryBuilder::positionOf(int index) const
{
    // Example: slides of 100 and 200 bytes with the terminator give a 108-byte directory, so slide
    // 0 sits at 32 + 108 = 140 and slide 1 at 240.
    uint32_t position = kSlideLibHeaderSize + directorySize();
    for (int i = 0; i < index; ++i)
        position += m_slides[i].bytes.size();
    return position;
}

QByteArray SlideLibraryBuilder::build() const
{
    QByteArray bytes = field(m_signature, 25) + field(m_headerTail, 7);
    for (int i = 0; i < m_slides.size(); ++i) {
        bytes += field(m_slides[i].name, kSlideLibNameSize);
        const int64_t stored = m_slides[i].storedPosition;
        // A negative stored position means position() was not called for this slide, so the
        // computed one is written.
        appendLittleEndian<uint32_t>(bytes, stored >= 0 ? uint32_t(stored) : positionOf(i));
    }
    if (m_terminator) {
        bytes += QByteArray(kSlideLibNameSize, '\0');
        // Points at the first slide; with no slides that is just past the directory.
        appendLittleEndian<uint32_t>(bytes, positionOf(0));
    }
    for (const Slide &slide : m_slides)
        bytes += slide.bytes;
    return bytes + m_trailing;
}

ImageLibraryBuilder &ImageLibraryBuilder::entry(const QByteArray &name, uint16_t type, const QByteArray &bytes)
{
    return entryClaiming(name, type, uint32_t(bytes.size()), bytes);
}

ImageLibraryBuilder &ImageLibraryBuilder::entryClaiming(const QByteArray &name, uint16_t type, uint32_t size,
                                                        const QByteArray &bytes)
{
    m_entries.append({name, type, size, bytes});
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::magic(const QByteArray &eightBytes)
{
    m_magic = eightBytes;
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::version(int32_t version)
{
    m_version = version;
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::count(int32_t count)
{
    m_count = count;
    m_countGiven = true;
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::cutDirectoryAt(int bytes)
{
    m_cutAt = bytes;
    return *this;
}

int64_t ImageLibraryBuilder::blockPosition(int index) const
{
    // Sums each entry's claimed size, not its bytes' length, so after entryClaiming the result can
    // differ from where build() places later blocks; int64_t keeps sums of claims up to 0xffffffff
    // each from overflowing.
    int64_t position = kImageLibHeaderSize + int64_t(kImageLibEntrySize) * m_entries.size();
    for (int i = 0; i < index; ++i)
        position += m_entries[i].size;
    return position;
}

QByteArray ImageLibraryBuilder::directory() const
{
    QByteArray bytes = field(m_magic, 8);
    appendLittleEndian<int32_t>(bytes, m_version);
    // count() changes only this stored number, never how many entries follow.
    appendLittleEndian<int32_t>(bytes, m_countGiven ? m_count : m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        bytes += field(entry.name, kImageLibNameSize);
        // Entries are numbered from 1 in the order they were added.
        appendLittleEndian<int32_t>(bytes, i + 1);
        appendLittleEndian<uint32_t>(bytes, entry.size);
        appendLittleEndian<uint16_t>(bytes, entry.type);
        bytes += QByteArray(6, '\0');
    }
    if (m_cutAt >= 0)
        bytes.truncate(kImageLibHeaderSize + m_cutAt);
    return bytes;
}

QByteArray ImageLibraryBuilder::build() const
{
    QByteArray bytes = directory();
    // A cut directory is returned with no entry bytes after it.
    if (m_cutAt >= 0)
        return bytes;
    for (const Entry &entry : m_entries)
        bytes += entry.bytes;
    return bytes;
}
