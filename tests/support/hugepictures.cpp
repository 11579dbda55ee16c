#include "hugepictures.h"

#include "formatkit.h"

namespace {

constexpr int kBound = 1 << 26;

QString pastTheBound(const char *format, int width, int height)
{
    return QStringLiteral("(%1) claims a picture of %2 x %3 pixels, more than %4 pixels")
        .arg(QString::fromLatin1(format))
        .arg(width)
        .arg(height)
        .arg(kBound);
}

// BITMAPINFOHEADER of an uncompressed picture.
QByteArray dibHeader(qint32 width, qint32 height, quint16 bitsPerPixel)
{
    return le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(bitsPerPixel) + le32(0)
           + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
}

// A BMP file: the file header, the info header and a few rows' worth of pixels.
QByteArray bmp(qint32 width, qint32 height)
{
    const QByteArray pixels(64, '\0');
    return QByteArray("BM", 2) + le32(14 + 40 + quint32(pixels.size())) + le32(0) + le32(14 + 40)
           + dibHeader(width, height, 24) + pixels;
}

// The CRC-32 that closes every PNG chunk (the decoder checks it).
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(pngCrc(type + data));
}

// A GIF of one frame of one pixel's code stream in a logical screen.
QByteArray gif(quint16 screenWidth, quint16 screenHeight, quint16 frameWidth, quint16 frameHeight)
{
    return QByteArray("GIF89a") + le16(screenWidth) + le16(screenHeight)
           + QByteArray("\x80\x00\x00" "\x00\x00\x00" "\xff\xff\xff", 9) // global table of two colours
           + QByteArray(",", 1) + le16(0) + le16(0) + le16(frameWidth) + le16(frameHeight) + QByteArray(1, '\0')
           + QByteArray("\x02\x02\x44\x01\x00;", 6);
}

// A baseline JPEG: quantisation and Huffman tables of one code each, and a
// scan of a hundred zero bytes.
QByteArray jpeg(quint16 width, quint16 height)
{
    const QByteArray quantisation = QByteArray("\xff\xdb", 2) + be16(67) + QByteArray(1, '\0') + QByteArray(64, '\x01');
    const QByteArray frame = QByteArray("\xff\xc0", 2) + be16(11) + QByteArray(1, '\x08') + be16(height) + be16(width)
                             + QByteArray("\x01\x01\x11\x00", 4);
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');
    const QByteArray dcTable = QByteArray("\xff\xc4", 2) + be16(20) + QByteArray(1, '\x00') + oneCode;
    const QByteArray acTable = QByteArray("\xff\xc4", 2) + be16(20) + QByteArray(1, '\x10') + oneCode;
    const QByteArray scan = QByteArray("\xff\xda", 2) + be16(8) + QByteArray("\x01\x01\x00\x00\x3f\x00", 6);
    return QByteArray("\xff\xd8", 2) + quantisation + frame + dcTable + acTable + scan + QByteArray(100, '\0')
           + QByteArray("\xff\xd9", 2);
}

// An icon file (type 1) or cursor file (type 2) of one image, whose
// directory claims the image's size or bytes.
QByteArray icon(quint16 type, const QByteArray &image, quint32 bytes = 0)
{
    const QByteArray directory = le16(0) + le16(type) + le16(1);
    // Width and height 0 stand for 256.
    const QByteArray entry = QByteArray(4, '\0') + le16(1) + le16(32) + le32(bytes ? bytes : quint32(image.size()))
                             + le32(6 + 16);
    return directory + entry + image;
}

} // namespace

QByteArray pngClaiming(quint32 width, quint32 height)
{
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray("\x78\x9c\x62", 3));
}

std::vector<HugePicture> hugePictures()
{
    const QByteArray twoHundredZeros = QByteArray(100, '0').replace('0', "0 ");
    return {
        {"bmp_bottom_up", bmp(9000, 9000), pastTheBound("bmp", 9000, 9000)},
        // Negative height: stored top down, as tall as the magnitude.
        {"bmp_top_down", bmp(5, -33554435), pastTheBound("bmp", 5, 33554435)},
        {"png", pngClaiming(20000, 20000), pastTheBound("png", 20000, 20000)},
        {"gif_large_frame", gif(0, 0, 9000, 9000), pastTheBound("gif", 9000, 9000)},
        // A one-pixel frame in a large logical screen: the picture is the screen.
        {"gif_large_screen", gif(9000, 9000, 1, 1), pastTheBound("gif", 9000, 9000)},
        {"jpeg", jpeg(20000, 20000), pastTheBound("jpeg", 20000, 20000)},
        {"pbm_binary", QByteArray("P4\n20000 20000\n") + QByteArray(50, '\0'), pastTheBound("pbm", 20000, 20000)},
        {"pgm_binary", QByteArray("P5\n20000 20000\n255\n") + QByteArray(50, '\0'), pastTheBound("pgm", 20000, 20000)},
        {"ppm_binary", QByteArray("P6\n20000 20000\n255\n") + QByteArray(50, '\0'), pastTheBound("ppm", 20000, 20000)},
        {"pbm_text", QByteArray("P1\n20000 20000\n") + twoHundredZeros, pastTheBound("pbm", 20000, 20000)},
        {"pgm_text", QByteArray("P2\n20000 20000\n255\n") + twoHundredZeros, pastTheBound("pgm", 20000, 20000)},
        {"ppm_text", QByteArray("P3\n20000 20000\n255\n") + twoHundredZeros, pastTheBound("ppm", 20000, 20000)},
        {"xpm", QByteArray("/* XPM */\nstatic char *huge[] = {\n\"20000 20000 1 1\",\n\"  c #000000\",\n\"  \"\n};\n"),
         pastTheBound("xpm", 20000, 20000)},
        {"xbm", QByteArray("#define huge_width 20000\n#define huge_height 20000\nstatic char huge_bits[] = {\n0x00, 0x00 };\n"),
         pastTheBound("xbm", 20000, 20000)},
        // The directory says 256 x 256; the PNG inside is what is decoded.
        {"ico_png", icon(1, pngClaiming(20000, 20000)), pastTheBound("ico", 20000, 20000)},
        {"cur_png", icon(2, pngClaiming(20000, 20000)), pastTheBound("ico", 20000, 20000)},
        // A directory claiming 2 GB of icon bytes, which the reader would
        // allocate before reading the PNG.
        {"ico_png_claiming_2gb", icon(1, pngClaiming(16, 16), 0x7ffffff0u),
         QStringLiteral("(ico) holds a picture of unknown size")},
        // An icon's DIB claiming more than its directory: the reader refuses it.
        {"ico_bmp", icon(1, dibHeader(20000, 40000, 24) + QByteArray(64, '\0')),
         QStringLiteral("cannot be decoded: Unable to read image data")},
        {"svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"20000\">"
                           "<rect width=\"10\" height=\"10\"/></svg>"),
         pastTheBound("svg", 20000, 20000)},
    };
}
