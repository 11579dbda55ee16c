// The placeable-metafile and device-independent-bitmap holders. This platform
// has no device contexts or metafile player: the holders keep their fields
// and ownership rules, and every reading, decoding and drawing operation
// answers with a fixed value. Bitmaps reach the host decoded into pixmaps
// through the image library retrieval instead.
#include "LvImages.h"

#include <QFile>
#include <QtEndian>

#include <cstddef>
#include <cstring>

// The host shares these by reference: their layouts are fixed.
static_assert(sizeof(ALDUSMFHEADER) == 22, "placeable metafile header");
static_assert(sizeof(tagBITMAPFILEHEADER) == 16 && offsetof(tagBITMAPFILEHEADER, bfSize) == 4,
              "bitmap file header: the twelve bytes after the type are contiguous");
static_assert(sizeof(tagBITMAPINFOHEADER) == 40, "bitmap information header");
static_assert(sizeof(tagRGBQUAD) == 4, "palette entry");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(C_WMF, header) == sizeof(void *) && offsetof(C_WMF, bits) == sizeof(void *) + 22
                  && offsetof(C_WMF, extra) == sizeof(void *) + 30 && sizeof(C_WMF) == sizeof(void *) + 32,
              "metafile holder: vtable, header, bits, extra, without gaps");
#pragma GCC diagnostic pop
static_assert(sizeof(C_DIB) == sizeof(void *), "bitmap holder: one block pointer");

C_WMF::C_WMF()
    : bits(nullptr), extra(0)
{
    std::memset(&header, 0, sizeof header);
}

C_WMF::~C_WMF()
{
    // The bits are not the holder's to free.
}

int C_WMF::IsValid()
{
    return bits != nullptr ? 1 : 0;
}

int C_WMF::OpenAldusWMF(QFile *)
{
    return 0;
}

C_DIB::C_DIB()
    : dibMem(nullptr)
{
}

C_DIB::~C_DIB()
{
    DestroyDib();
}

int C_DIB::DestroyDib()
{
    const int result = DestroyDibMem(dibMem);
    dibMem = nullptr;
    return result;
}

int C_DIB::DestroyDibMem(void *block)
{
    if (!block)
        return 0;
    odrxFree(block);
    return 1;
}

int C_DIB::ReadPackedFileHeader(QFile *file, tagBITMAPFILEHEADER *header, unsigned int *position)
{
    if (!file || !header || !position)
        return 0;
    *position = static_cast<unsigned int>(file->pos());
    // On disk the 14-byte header has no gap after its 2-byte type.
    uchar type[2] = {0, 0};
    uchar rest[12] = {};
    file->read(reinterpret_cast<char *>(type), sizeof type);
    const qint64 restRead = file->read(reinterpret_cast<char *>(rest), sizeof rest);
    header->bfType = qFromLittleEndian<uint16_t>(type);
    header->bfSize = qFromLittleEndian<uint32_t>(rest);
    header->bfReserved1 = qFromLittleEndian<uint16_t>(rest + 4);
    header->bfReserved2 = qFromLittleEndian<uint16_t>(rest + 6);
    header->bfOffBits = qFromLittleEndian<uint32_t>(rest + 8);
    return static_cast<int>(qMax<qint64>(restRead, 0));
}

void *C_DIB::CreateDIBPalette()
{
    if (!dibMem)
        return nullptr;
    return CreateBIPalette(static_cast<tagBITMAPINFOHEADER *>(dibMem));
}

int C_DIB::IsValid()
{
    return 1;
}

void *C_DIB::BitmapFromDIB(void *)
{
    return nullptr;
}

void *C_DIB::CreateBIPalette(tagBITMAPINFOHEADER *)
{
    return nullptr;
}

int C_DIB::ColorTableSize(tagBITMAPINFOHEADER *)
{
    return 0;
}

int C_DIB::DIBNumColors(tagBITMAPINFOHEADER *)
{
    return 0;
}

void *C_DIB::CreatePaletteFromRGBQUAD(tagRGBQUAD *, unsigned short)
{
    return nullptr;
}

void *C_DIB::OpenDIB(QFile *)
{
    return nullptr;
}

void *C_DIB::ReadDIBBitmapInfo(QFile *, int *)
{
    return nullptr;
}

int DrawMetaToDC(void *, int, int, int, int, void *, ALDUSMFHEADER)
{
    return 1;
}

int DrawBitmapToDC(void *, int, int, int, int, void *, void *)
{
    return 1;
}

int OpenAldusMetaFileHandle(QFile *, ALDUSMFHEADER *, void **, short *)
{
    return 0;
}
