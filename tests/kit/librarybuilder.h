// Slide libraries and image libraries built in code, byte by byte as their
// formats lay them out, with the faults that libraries found in the world
// show: a missing terminating entry, bytes after the last slide, a directory
// shorter than its count, positions and sizes that lie.
#ifndef LV_TEST_LIBRARYBUILDER_H
#define LV_TEST_LIBRARYBUILDER_H

#include "formatkit.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <vector>

class SlideLibraryBuilder
{
public:
    // A slide stored under name (written as given, case included).
    SlideLibraryBuilder &slide(const QByteArray &name, const QByteArray &bytes);
    // The first 25 header bytes, in place of the signature.
    SlideLibraryBuilder &signature(const QByteArray &text);
    // Header bytes 25 to 31, in place of CR LF 0x1A and four zero bytes.
    SlideLibraryBuilder &headerTail(const QByteArray &bytes);
    // Stores position for entry index instead of where its slide lies.
    SlideLibraryBuilder &position(int index, uint32_t position);
    // Leaves out the terminating entry: the first slide follows the last entry.
    SlideLibraryBuilder &withoutTerminator();
    // Bytes after the last slide.
    SlideLibraryBuilder &trailing(const QByteArray &bytes);
    // The position the terminating entry stores, in place of the first
    // slide's (some writers store 0).
    SlideLibraryBuilder &terminatorPosition(uint32_t position);
    // Bytes between the directory and the first slide.
    SlideLibraryBuilder &gap(const QByteArray &bytes);

    // Where entry index's slide lies in the built library.
    uint32_t positionOf(int index) const;
    QByteArray build() const;

private:
    struct Slide {
        QByteArray name;
        QByteArray bytes;
        int64_t storedPosition = -1;
    };
    int directorySize() const;

    QByteArray m_signature = SlideLibraryFormat::signature();
    QByteArray m_headerTail = SlideLibraryFormat::headerTail();
    QVector<Slide> m_slides;
    bool m_terminator = true;
    int64_t m_terminatorPosition = -1;
    QByteArray m_gap;
    QByteArray m_trailing;
};

class ImageLibraryBuilder
{
public:
    // An entry of the given image type holding bytes.
    ImageLibraryBuilder &entry(const QByteArray &name, uint16_t type, const QByteArray &bytes);
    // An entry whose directory size is size while only bytes follow in the
    // data area (or none, for a block placed by the test itself).
    ImageLibraryBuilder &entryClaiming(const QByteArray &name, uint16_t type, uint32_t size,
                                       const QByteArray &bytes = QByteArray());
    // The six reserved bytes of the last entry added, in place of zeros.
    ImageLibraryBuilder &reserved(const QByteArray &sixBytes);
    ImageLibraryBuilder &magic(const QByteArray &eightBytes);
    ImageLibraryBuilder &version(int32_t version);
    // The count field, in place of the number of entries added.
    ImageLibraryBuilder &count(int32_t count);
    // Stops the file after this many bytes of the directory.
    ImageLibraryBuilder &cutDirectoryAt(int bytes);
    // Bytes after the last block.
    ImageLibraryBuilder &trailing(const QByteArray &bytes);

    // Where entry index's block starts, from the sizes the directory claims.
    int64_t blockPosition(int index) const;
    // Header and directory only.
    QByteArray directory() const;
    QByteArray build() const;

private:
    struct Entry {
        QByteArray name;
        uint16_t type;
        uint32_t size;
        QByteArray bytes;
        QByteArray reserved;
    };

    QByteArray m_magic = ImageLibraryFormat::magic();
    int32_t m_version = ImageLibraryFormat::kVersion;
    int32_t m_count = 0;
    bool m_countGiven = false;
    int m_cutAt = -1;
    QVector<Entry> m_entries;
    QByteArray m_trailing;
};

// An image library as written, from a list of entries.
struct ImageLibraryEntry {
    QByteArray name;
    QByteArray data;
    uint16_t type = 0;
    QByteArray reserved = QByteArray(ImageLibraryFormat::kReservedSize, '\0');
};
QByteArray imageLibrary(const std::vector<ImageLibraryEntry> &entries, const QByteArray &trailing = QByteArray());

#endif
