/*
 * Builds slide libraries and image libraries byte by byte: the setters only record parts and
 * faults, and build() lays everything out in file order. A slide library is the padded header, one
 * entry per slide plus the terminator, the gap, the slides and the trailing bytes. An image
 * library is the header and directory from directory(), then the blocks and the trailing bytes.
 * positionOf() and blockPosition() count the same sizes build() writes, so ask them only once
 * every slide, entry and gap is set.
 */
#include "librarybuilder.h"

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
    // index must name a slide already added; the stored value is written as given, whether or not
    // it matches where the slide lies.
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

SlideLibraryBuilder &SlideLibraryBuilder::terminatorPosition(uint32_t position)
{
    m_terminatorPosition = position;
    return *this;
}

SlideLibraryBuilder &SlideLibraryBuilder::gap(const QByteArray &bytes)
{
    m_gap = bytes;
    return *this;
}

int SlideLibraryBuilder::directorySize() const
{
    // The terminator takes one entry of its own: two slides with it give 3 × 36 = 108 bytes.
    return SlideLibraryFormat::kEntrySize * (m_slides.size() + (m_terminator ? 1 : 0));
}

uint32_t SlideLibraryBuilder::positionOf(int index) const
{
    // With two 100-byte slides, a terminator and no gap, slide 0 lies at 32 + 108 = 140 and slide
    // 1 at 240.
    uint32_t position = SlideLibraryFormat::kHeaderSize + directorySize() + m_gap.size();
    for (int i = 0; i < index; ++i)
        position += m_slides[i].bytes.size();
    return position;
}

QByteArray SlideLibraryBuilder::build() const
{
    // fixedField cuts or pads each part, so a signature or tail of the wrong length still leaves
    // the header 32 bytes and every later offset unchanged.
    QByteArray bytes = fixedField(m_signature, SlideLibraryFormat::kSignatureSize)
        + fixedField(m_headerTail, SlideLibraryFormat::kHeaderTailSize);
    uint32_t position = positionOf(0);
    for (const Slide &slide : m_slides) {
        bytes += fixedField(slide.name, SlideLibraryFormat::kNameSize);
        // A storedPosition of -1 means none was set, so the running position of the slide is used.
        bytes += le32(slide.storedPosition >= 0 ? uint32_t(slide.storedPosition) : position);
        position += slide.bytes.size();
    }
    if (m_terminator) {
        bytes += QByteArray(SlideLibraryFormat::kNameSize, '\0');
        // By default the terminator stores the first slide's position.
        bytes += le32(m_terminatorPosition >= 0 ? uint32_t(m_terminatorPosition) : positionOf(0));
    }
    bytes += m_gap;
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
    // The reserved bytes start as six zeros until reserved() replaces them.
    m_entries.append({name, type, size, bytes, QByteArray(ImageLibraryFormat::kReservedSize, '\0')});
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::reserved(const QByteArray &sixBytes)
{
    // Must follow entry() or entryClaiming(): it changes the last entry added.
    m_entries.last().reserved = sixBytes;
    return *this;
}

ImageLibraryBuilder &ImageLibraryBuilder::trailing(const QByteArray &bytes)
{
    m_trailing = bytes;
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
    // Sums the claimed sizes in 64 bits, so several claims near 2^32 cannot wrap; with
    // entryClaiming the result is where a block would start if every claim were true.
    int64_t position = ImageLibraryFormat::kHeaderSize + int64_t(ImageLibraryFormat::kEntrySize) * m_entries.size();
    for (int i = 0; i < index; ++i)
        position += m_entries[i].size;
    return position;
}

QByteArray ImageLibraryBuilder::directory() const
{
    QByteArray bytes = fixedField(m_magic, ImageLibraryFormat::kMagicSize);
    bytes += le32(m_version);
    // A given count is written even when it differs from the entries that follow.
    bytes += le32(m_countGiven ? m_count : m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        bytes += fixedField(entry.name, ImageLibraryFormat::kNameSize);
        // Ordinals count from 1 in directory order.
        bytes += le32(i + 1);
        bytes += le32(entry.size);
        bytes += le16(entry.type);
        bytes += fixedField(entry.reserved, ImageLibraryFormat::kReservedSize);
    }
    // Cuts at header plus m_cutAt bytes; a cut past the end leaves the bytes whole.
    if (m_cutAt >= 0)
        bytes.truncate(ImageLibraryFormat::kHeaderSize + m_cutAt);
    return bytes;
}

QByteArray ImageLibraryBuilder::build() const
{
    QByteArray bytes = directory();
    // A cut file ends there, with no blocks and no trailing bytes.
    if (m_cutAt >= 0)
        return bytes;
    // The bytes actually held are appended, so a claimed size that differs from them shifts every
    // later block away from blockPosition().
    for (const Entry &entry : m_entries)
        bytes += entry.bytes;
    return bytes + m_trailing;
}

QByteArray imageLibrary(const std::vector<ImageLibraryEntry> &entries, const QByteArray &trailing)
{
    ImageLibraryBuilder builder;
    for (const ImageLibraryEntry &entry : entries)
        builder.entry(entry.name, entry.type, entry.data).reserved(entry.reserved);
    return builder.trailing(trailing).build();
}
