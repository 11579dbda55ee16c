// The host interface of libLvImages: slides in memory and their drawing,
// slide libraries, image libraries and the metafile and bitmap holders.
// Every declaration here is what a host links against: names, argument types
// and layouts stay exactly as they are.
#ifndef LVIMAGES_H
#define LVIMAGES_H

#include "lvimages_export.h"
#include "LvHost.h"

#include <QColor>
#include <QPolygon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QFile;
class QPainter;
class QPixmap;

// ---------------------------------------------------------------------------
// Published Windows structures that appear in the holders' signatures.

struct tagPOINT {
    int32_t x;
    int32_t y;
};

struct tagBITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};

struct tagBITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct tagRGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

#pragma pack(push, 2)
struct ALDUSMFHEADER {
    uint32_t key;
    uint16_t hmf;
    int16_t bboxLeft;
    int16_t bboxTop;
    int16_t bboxRight;
    int16_t bboxBottom;
    uint16_t inch;
    uint32_t reserved;
    uint16_t checksum;
};
#pragma pack(pop)

// ---------------------------------------------------------------------------
// Slides

// One slide in memory. The eight header fields lie as in the 31-byte slide
// header, so that one read fills them; they keep the file's byte order.
struct SlideStruct {
    char idString[17];
    uint8_t typeIndicator;
    uint8_t levelIndicator;
    uint16_t highXDot __attribute__((packed));
    uint16_t highYDot __attribute__((packed));
    uint32_t aspectRatio __attribute__((packed));
    uint16_t hardwareFill __attribute__((packed));
    uint16_t testNumber __attribute__((packed));
    // On entry to a read: the slide's total length, or 0 or less for the
    // whole file. After a read: the number of record bytes in data.
    int32_t dataLength;
    // Record data, owned by the record: odrxAlloc'd, odrxFree'd.
    unsigned char *data;
};

// Holder of one slide; its destructor releases the data block.
class LVIMAGES_EXPORT C_SLD
{
public:
    C_SLD();
    virtual ~C_SLD();

    bool IsValid();
    int OpenSLD(QFile *file);
    int OpenSLD(QString path);
    // Draws the slide into the rectangle (x1, y1)-(x2, y2) of pixmap; the
    // last argument is accepted and ignored.
    int DrawSLD(QPixmap &pixmap, int x1, int y1, int x2, int y2, int unused);

    SlideStruct slide;

private:
    C_SLD(const C_SLD &) = delete;
    C_SLD &operator=(const C_SLD &) = delete;
};

// ---------------------------------------------------------------------------
// Slide library directories

// One node of a directory chain.
struct ImageList {
    char name[256];
    uint16_t type;
    uint32_t offset;
    ImageList *next;
};

// The host's progress callback: code, message, always-null pointer.
typedef int (*LvProgressCallback)(int code, QString message, void *context);

// ---------------------------------------------------------------------------
// Metafile and bitmap holders

class LVIMAGES_EXPORT C_WMF
{
public:
    C_WMF();
    virtual ~C_WMF();

    int IsValid();
    int OpenAldusWMF(QFile *file);

    ALDUSMFHEADER header;
    void *bits;
    int16_t extra;
} __attribute__((packed));

class LVIMAGES_EXPORT C_DIB
{
public:
    C_DIB();
    ~C_DIB();

    int DestroyDib();
    int DestroyDibMem(void *block);
    int ReadPackedFileHeader(QFile *file, tagBITMAPFILEHEADER *header, unsigned int *position);
    void *CreateDIBPalette();
    int IsValid();
    void *BitmapFromDIB(void *bitmap);
    void *CreateBIPalette(tagBITMAPINFOHEADER *info);
    int ColorTableSize(tagBITMAPINFOHEADER *info);
    int DIBNumColors(tagBITMAPINFOHEADER *info);
    void *CreatePaletteFromRGBQUAD(tagRGBQUAD *colours, unsigned short count);
    void *OpenDIB(QFile *file);
    void *ReadDIBBitmapInfo(QFile *file, int *size);

    void *dibMem;

private:
    C_DIB(const C_DIB &) = delete;
    C_DIB &operator=(const C_DIB &) = delete;
};

// ---------------------------------------------------------------------------
// The facade: class-level entry points, no data.

class LVIMAGES_EXPORT CLvImages
{
public:
    CLvImages();
    virtual ~CLvImages();

    // Slides
    static int OpenSlideFile(QString path, SlideStruct *slide);
    static int DestroySlideData(SlideStruct *slide);
    static int DrawSlideToQPixmap(QPixmap &pixmap, int x1, int y1, int x2, int y2, SlideStruct *slide);

    // Slide retrieval
    static int LVLB_GetSLD(C_SLD &sld, QString libraryName, QString slideName);
    static int LVLB_GetSLDFromSLB(C_SLD &sld, QString libraryName, QString slideName);
    static int LVLB_GetSLDwithHandle(C_SLD &sld, QFile *file, QString slideName);
    static int LVLB_GetSLDFromSLBwithHandle(C_SLD &sld, QFile *file, QString slideName);
    static int LVLB_GetSLDandStruct(SlideStruct *target, QString libraryName, QString slideName);

    // Slide library writer
    static int createSlideLibrary(QStringList files, QString libraryName, LvProgressCallback callback);

    // Image libraries
    static int LVLB_GetImageType(QString libraryName, QString entryName);
    static int LVLB_GetSlideStructFromILB(SlideStruct *target, QString libraryName, QString entryName);
    static int LVLB_DrawBMPFromILB(QPixmap &pixmap, QString libraryName, QString entryName);
    static int LVLB_AddImageLib(QString const &libraryName, QString const &entryName,
                                QString const &dataFileName, unsigned short type);
    static int LVLB_DelImageLib(QString const &libraryName, QString const &entryName);
};

// ---------------------------------------------------------------------------
// Free functions

// Slide reading and the byte routines of the record walk.
LVIMAGES_EXPORT int OpenSlideFileHandle(QFile *file, SlideStruct *slide);
LVIMAGES_EXPORT int memread(void **cursor, void *destination, int count);
LVIMAGES_EXPORT short fixchar(unsigned char byte);
LVIMAGES_EXPORT short fetchoffset(void **cursor);
LVIMAGES_EXPORT void SwapWordBytes(unsigned short *value, int swap);
LVIMAGES_EXPORT void SwapDWordBytes(unsigned int *value, int swap);
LVIMAGES_EXPORT unsigned short SwapReadTwoBytes(void **cursor, int swap, int *remaining);

// Drawing and the colour palette.
LVIMAGES_EXPORT void DrawVec(QPainter *painter, QColor colour, int x1, int y1, int x2, int y2);
LVIMAGES_EXPORT int PolygonFill(QPainter *painter, QColor colour, QPolygon polygon);
LVIMAGES_EXPORT void DrawVec(void *device, unsigned int colour, int x1, int y1, int x2, int y2);
LVIMAGES_EXPORT int PolygonFill(void *device, unsigned int colour, std::vector<tagPOINT> points);
LVIMAGES_EXPORT unsigned int LVDR_ColorRef(short index);

// Slide library directories, preparation.
LVIMAGES_EXPORT int GetSlideLibListHandle(QFile *file, ImageList *head);
LVIMAGES_EXPORT int GetSlideLibList(wchar_t const *path, ImageList *head);
LVIMAGES_EXPORT int DelEntryLibList(ImageList *head);
LVIMAGES_EXPORT bool PrepareSlidesImageList(QStringList files, ImageList &head, int &entryCount,
                                            LvProgressCallback callback);

// Library type detection.
LVIMAGES_EXPORT int LVLB_GetLibraryTypeHandle(QFile *file);
LVIMAGES_EXPORT int LVLB_GetLibraryType(CLvString fileName);

// Image retrieval into the holders.
LVIMAGES_EXPORT int LVLB_GetWMF(C_WMF &wmf, wchar_t const *libraryName, wchar_t const *entryName);
LVIMAGES_EXPORT int LVLB_GetDIB(C_DIB &dib, wchar_t const *libraryName, wchar_t const *entryName);

// Holders' drawing and reading, inert on this platform.
LVIMAGES_EXPORT int DrawMetaToDC(void *dc, int x, int y, int width, int height, void *bits,
                                 ALDUSMFHEADER header);
LVIMAGES_EXPORT int DrawBitmapToDC(void *dc, int x, int y, int width, int height, void *bits,
                                   void *info);
LVIMAGES_EXPORT int OpenAldusMetaFileHandle(QFile *file, ALDUSMFHEADER *header, void **bits,
                                            short *extra);

#endif
