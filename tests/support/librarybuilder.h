// Slide libraries and image libraries built in code, byte by byte as their
// formats lay them out, with the faults that libraries found in the world
// show: a missing terminating entry, bytes after the last slide, a directory
// shorter than its count, positions and sizes that lie.
#ifndef LV_TEST_LIBRARYBUILDER_H
#define LV_TEST_LIBRARYBUILDER_H

#include <QByteArray>
#include <QVector>

#include <cstdint>

class SlideLibraryBuilder
{
public:
    // A slide stored under name (written as given, case included).
    SlideLibraryBuilder &slide(const QByteArray &name, const QByteArray &bytes);
    // The first 25 header bytes, in place of "AutoCAD Slide Library 1.0".
    SlideLibraryBuilder &signature(const QByteArray &text);
    // Header bytes 25 to 31, in place of CR LF 0x1A and four zero bytes.
    SlideLibraryBuilder &headerTail(const QByteArray &bytes);
    // Stores position for entry index instead of where its slide lies.
    SlideLibraryBuilder &position(int index, uint32_t position);
    // Leaves out the terminating entry: the first slide follows the last entry.
    SlideLibraryBuilder &withoutTerminator();
    // Bytes after the last slide.
    SlideLibraryBuilder &trailing(const QByteArray &bytes);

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

    QByteArray m_signature = QByteArrayLiteral("AutoCAD Slide Library 1.0");
    QByteArray m_headerTail = QByteArray("\r\n\x1a\0\0\0\0", 7);
    QVector<Slide> m_slides;
    bool m_terminator = true;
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
    ImageLibraryBuilder &magic(const QByteArray &eightBytes);
    ImageLibraryBuilder &version(int32_t version);
    // The count field, in place of the number of entries added.
    ImageLibraryBuilder &count(int32_t count);
    // Stops the file after this many bytes of the directory.
    ImageLibraryBuilder &cutDirectoryAt(int bytes);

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
    };

    QByteArray m_magic = QByteArray("IMGLIB \0", 8);
    int32_t m_version = 1;
    int32_t m_count = 0;
    bool m_countGiven = false;
    int m_cutAt = -1;
    QVector<Entry> m_entries;
};

#endif
