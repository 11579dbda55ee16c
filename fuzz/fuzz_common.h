// Open and walk everything: each function takes one input as a reader meets
// it (slide bytes, slide text, a library file) and drives every entry point
// that reads it, the host's and the core's, checking as it goes what the
// library promises about the result. The fuzz targets and the ordinary tests
// that replay their findings both run inputs through here, so a fixed fault
// stays fixed in every build.
//
// Each walk answers the first broken promise as a sentence, or an empty
// string when the library kept every one. Crashes, leaks and sanitizer
// reports are the other findings; they need no checking here.
#ifndef LVIMAGES_FUZZ_COMMON_H
#define LVIMAGES_FUZZ_COMMON_H

#include "LvImagesCore.h"
#include "slidebuilder.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace lvfuzz {

// Every entry of a library is fetched by each reader, so the time one input
// takes grows with its entries twice over; a few dozen exercise every path.
constexpr int kMaxEntriesVisited = 32;

// Collects the first promise that did not hold.
// Whether a walk sends its slides and libraries out too, as DXF read back
// and as PDF: Qt's PDF writer with the fonts it embeds, and the DXF
// reader's window, cost megabytes whatever the input, which a measure of
// what an input's claims cost leaves out.
enum class Exports { Written, Skipped };

class Checks
{
public:
    explicit Checks(Exports exports = Exports::Written) : m_exports(exports) {}
    bool writesExports() const { return m_exports == Exports::Written; }

    void require(bool condition, const char *promise)
    {
        if (!condition && m_broken.empty())
            m_broken = promise;
    }
    std::string broken() const { return m_broken; }

private:
    Exports m_exports;
    std::string m_broken;
};

// A directory of this process's own for the files that readers open by name:
// in memory where the system has it (/dev/shm), as every input is written and
// every library change is flushed to the disk.
class Scratch
{
public:
    Scratch()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/lvfuzz-XXXXXX"));
    }

    bool isValid() const { return m_dir->isValid(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Writes bytes to a file of this directory, replacing what was there.
    QString put(const QString &name, const QByteArray &bytes) const
    {
        const QString where = path(name);
        QFile file(where);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return where;
    }

    // Files beside the named one that share its base name: a backup or a
    // temporary file left by a change to it.
    QStringList strays(const QString &name) const
    {
        const QString base = QFileInfo(name).completeBaseName();
        QStringList names = QDir(m_dir->path()).entryList({base + QLatin1Char('*')},
                                                           QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(name);
        return names;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray recordBytes(const SlideStruct &slide)
{
    return QByteArray(reinterpret_cast<const char *>(slide.data), slide.dataLength);
}

inline QByteArray headerBytes(const SlideStruct &slide)
{
    return QByteArray(reinterpret_cast<const char *>(&slide), SlideFormat::kHeaderSize);
}

inline bool isAllZero(const SlideStruct &slide)
{
    static const SlideStruct zero{};
    return std::memcmp(&slide, &zero, sizeof slide) == 0;
}

// The rectangles every slide is drawn into: the picture itself, the same
// corners swapped, an empty one, and one so large that scaled points leave
// the int range.
struct DrawRect {
    int x1, y1, x2, y2;
};
constexpr DrawRect kDrawRects[] = {
    {0, 0, 47, 35},
    {47, 35, 0, 0},
    {10, 10, 10, 30},
    {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2},
};

// The slide out as DXF, which the importer takes back onto the slide's own
// screen (unless all of it lies off the screen, which the importer clips),
// and as a page of PDF.
inline void exportSlide(const SlideStruct &slide, bool drawable, Checks &checks)
{
    if (!checks.writesExports())
        return;
    const std::optional<lv::SlideDxf> dxf = lv::renderSlideDxf(slide, 1, nullptr);
    checks.require(dxf.has_value(), "every slide the reader takes is written as DXF");
    if (!dxf)
        return;
    checks.require((dxf->drawing == lv::SlideDrawing::Whole) == drawable, "the DXF holds what the pixmap path draws");
    checks.require(dxf->dxf.endsWith("  0\nEOF\n"), "a DXF ends with its end of file");
    const lv::SlideHeader header = lv::slideHeader(slide);
    if (header.highX >= 1 && header.highY >= 1 && header.highX <= 32767 && header.highY <= 32767) {
        QBuffer buffer;
        buffer.setData(dxf->dxf);
        buffer.open(QIODevice::ReadOnly);
        lv::ImportOptions options;
        options.size = QSize(header.highX, header.highY);
        options.window = QRectF(0, 0, header.highX, header.highY);
        options.margin = 0;
        QString why;
        const std::optional<lv::ImportedSlide> back = lv::importDrawing(buffer, options, &why);
        checks.require(back || why == QStringLiteral("it draws nothing inside the window"),
                       "the importer takes back every DXF written");
        checks.require(!back || back->report.notDrawn.empty(), "the importer draws every entity of a DXF written");
    }
    lv::PdfPage page;
    page.size = QPageSize(QSizeF(20, 20), QPageSize::Millimeter);
    const std::optional<lv::SlidePdf> pdf = lv::renderSlidePdf(slide, page, nullptr);
    checks.require(pdf && pdf->pdf.startsWith("%PDF-"), "every slide the reader takes is written as PDF");
    checks.require(!pdf || (pdf->drawing == lv::SlideDrawing::Whole) == drawable, "the PDF draws what the pixmap path draws");
}

// Draws a slide that was read whole through the host's drawing entry points
// and the core's SVG and picture paths. A slide draws exactly when its
// records do not run out inside a one-byte operand, whatever the rectangle;
// a failed drawing leaves the pixmap as it was, and no drawing changes the
// slide.
inline void drawSlide(const SlideStruct &slide, Checks &checks)
{
    const bool drawable = !lv::summarizeSlide(slide).abandoned;
    const QByteArray header = headerBytes(slide);
    const QByteArray records = recordBytes(slide);
    QPixmap pixmap(48, 36);
    pixmap.fill(Qt::white);
    for (const DrawRect &r : kDrawRects) {
        const QImage before = pixmap.toImage();
        SlideStruct borrowed = slide;
        const int drawn = CLvImages::DrawSlideToQPixmap(pixmap, r.x1, r.y1, r.x2, r.y2, &borrowed);
        checks.require(drawn == (drawable ? 1 : 0), "a slide draws exactly when its records are complete");
        checks.require(std::memcmp(&borrowed, &slide, sizeof slide) == 0, "drawing leaves the record as it was");
        if (!drawn)
            checks.require(pixmap.toImage() == before, "a failed drawing leaves the pixmap as it was");
    }
    checks.require(headerBytes(slide) == header && recordBytes(slide) == records,
                   "drawing leaves the slide's bytes as they were");

    const std::optional<lv::SlideSvg> svg = lv::renderSlideSvg(slide, QSize(48, 36), Qt::black, nullptr);
    const bool svgWhole = svg && svg->drawing == lv::SlideDrawing::Whole;
    checks.require(svgWhole == drawable, "the SVG path draws what the pixmap path draws");
    checks.require(!svg || svg->svg.contains("<svg"), "a drawn SVG is a document");

    const std::optional<lv::SlidePicture> image =
        lv::renderSlideImage(slide, lv::slideImageSize(slide, 48), Qt::black, nullptr);
    const bool imageWhole = image && image->drawing == lv::SlideDrawing::Whole;
    checks.require(imageWhole == drawable, "the picture path draws what the pixmap path draws");
    checks.require(!image || !image->image.isNull(), "a drawn picture is not empty");

    exportSlide(slide, drawable, checks);
}

// A slide file: read by the host's reader, compared with the file's bytes,
// and drawn.
inline std::string walkSlideFile(const QByteArray &bytes, const Scratch &scratch)
{
    Checks checks;
    const QString path = scratch.put(QStringLiteral("slide.sld"), bytes);
    checks.require(!path.isEmpty(), "the input can be written to a scratch file");
    if (path.isEmpty())
        return checks.broken();
    C_SLD holder;
    const int read = holder.OpenSLD(path);
    const bool whole = bytes.size() >= SlideFormat::kHeaderSize;
    const uint16_t testNumber =
        whole ? qFromLittleEndian<uint16_t>(bytes.constData() + SlideFormat::kTestNumberField) : 0;
    const bool isSlide =
        whole && (testNumber == SlideFormat::kTestNumber || testNumber == SlideFormat::kSwappedTestNumber);
    checks.require(read == (isSlide ? 1 : 0), "a file is read exactly when it has a header with a known test number");
    if (!read) {
        checks.require(!holder.IsValid(), "a failed read leaves no data block");
        return checks.broken();
    }
    checks.require(holder.IsValid(), "a slide read holds a data block");
    checks.require(headerBytes(holder.slide) == bytes.left(SlideFormat::kHeaderSize),
                   "the header is kept exactly as stored");
    checks.require(recordBytes(holder.slide) == bytes.mid(SlideFormat::kHeaderSize), "the records are read whole");
    drawSlide(holder.slide, checks);
    return checks.broken();
}

// The byte order a slide is stored in, as its test number tells it: stored
// 12 34, the number reads 0x3412 and every 16-bit value is big-endian.
inline lv::ByteOrder byteOrderOf(const QByteArray &slide)
{
    const bool big = slide.size() >= SlideFormat::kHeaderSize
                     && qFromLittleEndian<uint16_t>(slide.constData() + SlideFormat::kTestNumberField)
                            == SlideFormat::kSwappedTestNumber;
    return big ? lv::ByteOrder::BigEndian : lv::ByteOrder::LittleEndian;
}

// Slide bytes to text and back (lvimages dump, then make), also through the
// other byte order and back again.
inline void dumpAndMake(const QByteArray &slideBytes, Checks &checks)
{
    QByteArray copy = slideBytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    C_SLD holder;
    if (!lv::readSlide(buffer, 0, &holder.slide, nullptr))
        return;
    const std::optional<QString> dumped = lv::slideToText(holder.slide, nullptr);
    checks.require(dumped.has_value(), "every slide that is read has a text form");
    const QString text = dumped.value_or(QString());
    const std::optional<QByteArray> again = lv::slideFromText(text, std::nullopt, nullptr);
    checks.require(again.has_value(), "a slide's text form makes a slide");
    checks.require(again == slideBytes, "dump and make give the slide back byte for byte");

    const lv::ByteOrder order = byteOrderOf(slideBytes);
    const lv::ByteOrder other = order == lv::ByteOrder::BigEndian ? lv::ByteOrder::LittleEndian : lv::ByteOrder::BigEndian;
    const std::optional<QByteArray> turned = lv::slideFromText(text, other, nullptr);
    checks.require(turned.has_value(), "a text form makes a slide in either byte order");
    QByteArray turnedCopy = turned.value_or(QByteArray());
    QBuffer turnedBuffer(&turnedCopy);
    turnedBuffer.open(QIODevice::ReadOnly);
    C_SLD turnedHolder;
    checks.require(lv::readSlide(turnedBuffer, 0, &turnedHolder.slide, nullptr), "a slide made from text can be read");
    const std::optional<QString> turnedDump = lv::slideToText(turnedHolder.slide, nullptr);
    checks.require(turnedDump.has_value(), "a slide made from text has a text form");
    const QString turnedText = turnedDump.value_or(QString());
    const std::optional<QByteArray> back = lv::slideFromText(turnedText, order, nullptr);
    checks.require(back.has_value(), "a slide turned to the other byte order has a text form");
    checks.require(back == slideBytes, "a slide turned to the other byte order and back is the same slide");
}

// The input both ways: as a slide file (dump, then make) and as slide text
// (make, then dump and make again).
inline std::string walkSlideText(const QByteArray &bytes)
{
    Checks checks;
    dumpAndMake(bytes, checks);
    if (const std::optional<QByteArray> made = lv::slideFromText(QString::fromUtf8(bytes), std::nullopt, nullptr)) {
        checks.require(made->size() >= SlideFormat::kHeaderSize, "a slide made from text has a whole header");
        dumpAndMake(*made, checks);
        QByteArray copy = *made;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        C_SLD holder;
        checks.require(lv::readSlide(buffer, 0, &holder.slide, nullptr), "a slide made from text can be read");
    }
    return checks.broken();
}

// The names the directory walk found, as the host reads them back.
inline QStringList chainNames(const ImageList &head)
{
    QStringList names;
    for (const ImageList *node = &head; node && names.size() < kMaxEntriesVisited; node = node->next)
        names << QTextCodec::codecForLocale()->toUnicode(node->name);
    return names;
}

// One entry fetched through every retrieval that serves its library's kind.
inline void fetchEverywhere(const QString &path, const QString &name, bool slideLibrary, Checks &checks)
{
    C_SLD held;
    const int got = CLvImages::LVLB_GetSLD(held, path, name);
    checks.require(got == 0 || held.IsValid(), "a fetched slide holds a data block");
    if (got)
        drawSlide(held.slide, checks);

    SlideStruct target{};
    const int delivered = CLvImages::LVLB_GetSLDandStruct(&target, path, name);
    checks.require(delivered == got, "a slide is delivered into a record exactly when it is fetched into a holder");
    checks.require(delivered || isAllZero(target), "a failed delivery leaves the record empty");
    if (delivered && got)
        checks.require(headerBytes(target) == headerBytes(held.slide) && recordBytes(target) == recordBytes(held.slide),
                       "both retrievals deliver the same slide");
    CLvImages::DestroySlideData(&target);

    if (slideLibrary) {
        C_SLD fromSlb;
        checks.require(CLvImages::LVLB_GetSLDFromSLB(fromSlb, path, name) == got,
                       "a slide library's own retrieval agrees with the general one");
    }

    C_SLD core;
    QString why;
    if (lv::fetchLibrarySlide(path, name, lv::NameEncoding::automatic(), &core.slide, &why))
        checks.require(core.IsValid(), "a slide fetched by the core holds a data block");
    else
        checks.require(isAllZero(core.slide), "a failed fetch by the core leaves the record empty");
}

// Every entry of the listing read through the core: its bytes, decoded
// where it claims to be a bitmap, and read as a slide.
inline void readListedEntries(const QString &path, const lv::LibraryListing &listing, Checks &checks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const int visited = qMin<int>(int(listing.entries.size()), kMaxEntriesVisited);
    for (int i = 0; i < visited; ++i) {
        const lv::LibraryEntry &entry = listing.entries[size_t(i)];
        QString why;
        if (const std::optional<QByteArray> bytes = lv::readLibraryEntryBytes(file, entry, &why))
            checks.require(bytes->size() == entry.size, "an entry's bytes are read whole");
        if (entry.type == lv::ImageType::Bitmap)
            if (const std::optional<QImage> bitmap = lv::readLibraryBitmap(file, entry, &why))
                checks.require(!bitmap->isNull(), "a decoded bitmap is a picture");
        C_SLD holder;
        if (lv::readLibrarySlide(file, entry, &holder.slide, &why))
            checks.require(holder.slide.dataLength == entry.size - SlideFormat::kHeaderSize,
                           "a library slide is read whole");
        else
            checks.require(isAllZero(holder.slide), "a failed library slide read leaves the record empty");
        const std::optional<int> typedBack =
            lv::findLibraryEntry(listing, QLatin1Char('=') + lv::libraryEntryName(entry), &why);
        checks.require(typedBack && *typedBack <= i && listing.entries[size_t(*typedBack)].name == entry.name,
                       "a name as shown, typed back, finds the first entry of exactly its bytes");
        checks.require(lv::findLibraryEntry(listing, QStringLiteral("#%1").arg(i + 1), &why) == i,
                       "an entry is found by its position");
    }
}

inline void drawSheet(const QString &path, Checks &checks)
{
    lv::SheetLayout layout;
    layout.picture = QSize(16, 12);
    if (const std::optional<QImage> sheet = lv::renderLibrarySheet(path, layout, lv::NameEncoding::automatic(), nullptr))
        checks.require(!sheet->isNull(), "a drawn contact sheet is a picture");
    if (!checks.writesExports())
        return;
    // Its catalogue: a page of each entry, on paper a few centimetres wide.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    lv::CatalogueLayout grid;
    grid.columns = 1;
    grid.rows = 1;
    const std::optional<int> pages = lv::writeLibraryCatalogue(pdf, path, QPageSize(QSizeF(40, 40), QPageSize::Millimeter),
                                                               lv::PageOrientation::Portrait, grid,
                                                               lv::NameEncoding::automatic(), {}, nullptr);
    checks.require(!pages || (*pages >= 1 && pdf.data().startsWith("%PDF-")), "a catalogue written is a PDF of its pages");
}

// A slide library: its directory as the host's chain and as the core's
// listing, and every named slide through every retrieval.
inline std::string walkSlideLibrary(const QByteArray &bytes, const Scratch &scratch,
                                    Exports exports = Exports::Written)
{
    Checks checks(exports);
    const QString path = scratch.put(QStringLiteral("library.slb"), bytes);
    checks.require(!path.isEmpty(), "the input can be written to a scratch file");
    if (path.isEmpty())
        return checks.broken();
    const int type = LVLB_GetLibraryType(CLvString(path));

    ImageList head;
    std::memset(&head, 0, sizeof head);
    const std::wstring widePath = path.toStdWString();
    const int listed = GetSlideLibList(widePath.c_str(), &head);
    QStringList names;
    int nodes = 0;
    if (listed) {
        names = chainNames(head);
        for (const ImageList *node = &head; node; node = node->next)
            ++nodes;
    }
    DelEntryLibList(&head);

    QString why;
    const std::optional<lv::LibraryListing> read = lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), &why);
    const bool haveListing = read.has_value();
    const lv::LibraryListing listing = read.value_or(lv::LibraryListing());
    if (type == 4) {
        checks.require(haveListing && listing.kind == lv::LibraryKind::SlideLibrary, "a slide library has a listing");
        checks.require(listed ? nodes == int(listing.entries.size()) : listing.entries.empty(),
                       "the host's chain and the core's listing hold the same entries");
    }
    for (const QString &name : names)
        fetchEverywhere(path, name, type == 4, checks);
    if (haveListing) {
        readListedEntries(path, listing, checks);
        drawSheet(path, checks);
    }
    return checks.broken();
}

// The name as the host reads it: decoded in the locale's encoding.
inline QString hostName(const lv::LibraryEntry &entry)
{
    return lv::localeEncoding()->toUnicode(entry.name);
}

// The index of the first entry the host's lookups find by name: the decoded
// names compared by the host string class, ignoring case.
inline int hostIndex(const lv::LibraryListing &listing, const QString &name)
{
    for (size_t i = 0; i < listing.entries.size(); ++i)
        if (CLvString(hostName(listing.entries[i])).compareNoCase(CLvString(name)) == 0)
            return int(i);
    return -1;
}

// The entry found as the host finds it, decoded by the core into picture.
inline bool coreDecodes(const QString &path, const QString &name, const QImage &picture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<lv::LibraryListing> listing = lv::readLibraryListing(file, lv::NameEncoding::automatic(), nullptr);
    const int index = listing ? hostIndex(*listing, name) : -1;
    if (index < 0)
        return false;
    const std::optional<QImage> decoded = lv::readLibraryBitmap(file, listing->entries[size_t(index)], nullptr);
    return decoded && QPixmap::fromImage(*decoded).toImage() == picture;
}

// One entry through the image library's own retrievals: as a slide record,
// as a decoded bitmap, and into the holders, which hold nothing here.
inline void retrieveImage(const QString &path, const QString &name, bool imageLibrary, int imageType,
                          Checks &checks)
{
    SlideStruct target{};
    const int slide = CLvImages::LVLB_GetSlideStructFromILB(&target, path, name);
    checks.require(slide == 0 || imageLibrary, "only image libraries give slides by this way");
    checks.require(slide == 1 || isAllZero(target), "a slide that is not delivered leaves the record empty");
    if (slide) {
        C_SLD held;
        checks.require(CLvImages::LVLB_GetSLD(held, path, name) == 1 && headerBytes(held.slide) == headerBytes(target)
                           && recordBytes(held.slide) == recordBytes(target),
                       "an image library's slide is the one the general retrieval fetches");
    }
    CLvImages::DestroySlideData(&target);

    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    const QImage before = pixmap.toImage();
    const int bitmap = CLvImages::LVLB_DrawBMPFromILB(pixmap, path, name);
    checks.require(bitmap == 0 || (imageLibrary && imageType == 0), "only bitmap entries are drawn as bitmaps");
    if (!bitmap)
        checks.require(pixmap.toImage() == before, "a bitmap that is not drawn leaves the pixmap as it was");
    else
        checks.require(coreDecodes(path, name, pixmap.toImage()),
                       "a bitmap the host draws is the picture the core decodes from that entry");

    const std::wstring widePath = path.toStdWString();
    const std::wstring wideName = name.toStdWString();
    C_WMF metafile;
    checks.require(LVLB_GetWMF(metafile, widePath.c_str(), wideName.c_str()) == 0,
                   "no metafile is held on this platform");
    C_DIB dib;
    checks.require(LVLB_GetDIB(dib, widePath.c_str(), wideName.c_str()) == 0, "no bitmap is held on this platform");
}

// An image library: type queries, the listing, and every named entry through
// every retrieval.
inline std::string walkImageLibrary(const QByteArray &bytes, const Scratch &scratch,
                                    Exports exports = Exports::Written)
{
    Checks checks(exports);
    const QString path = scratch.put(QStringLiteral("library.ilb"), bytes);
    checks.require(!path.isEmpty(), "the input can be written to a scratch file");
    if (path.isEmpty())
        return checks.broken();
    const int type = LVLB_GetLibraryType(CLvString(path));
    QString why;
    const std::optional<lv::LibraryListing> read = lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), &why);
    const bool haveListing = read.has_value();
    const lv::LibraryListing listing = read.value_or(lv::LibraryListing());
    QStringList names;
    if (haveListing) {
        const int visited = qMin<int>(int(listing.entries.size()), kMaxEntriesVisited);
        for (int i = 0; i < visited; ++i)
            names << hostName(listing.entries[size_t(i)]);
    }
    names << QStringLiteral("no such entry");
    for (const QString &name : names) {
        const int imageType = CLvImages::LVLB_GetImageType(path, name);
        if (type == 3 && haveListing) {
            // An empty name is no name, even where an entry's name is empty.
            const int index = name.isEmpty() ? -1 : hostIndex(listing, name);
            const int expected = index < 0 ? -1 : int(listing.entries[size_t(index)].type);
            checks.require(imageType == (expected > 2 ? -1 : expected),
                           "the type query answers the type of the first entry of that name");
        }
        fetchEverywhere(path, name, type == 4, checks);
        retrieveImage(path, name, type == 3, imageType, checks);
    }
    if (haveListing) {
        readListedEntries(path, listing, checks);
        drawSheet(path, checks);
    }
    return checks.broken();
}

// The name under which the image library walk adds its entry.
inline QString addedEntryName()
{
    return QStringLiteral("FUZZ-ADDED");
}

inline lv::LibraryListing listingOf(const QString &path)
{
    return lv::readLibraryListingFile(path, lv::NameEncoding::automatic(), nullptr).value_or(lv::LibraryListing());
}

inline bool sameEntries(const std::vector<lv::LibraryEntry> &a, const std::vector<lv::LibraryEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size)
            return false;
    return true;
}

// An image library changed on a scratch copy: an entry added, deleted again,
// and the first entry deleted. A change either happens whole or leaves the
// library's bytes exactly as they were, and leaves no backup or temporary
// file behind; adding an entry and deleting it again gives the library back
// byte for byte.
inline std::string editImageLibrary(const QByteArray &bytes, const Scratch &scratch)
{
    Checks checks;
    const QString libraryName = QStringLiteral("edited.ilb");
    const QString dataName = QStringLiteral("added.sld");
    // A slide of 16 by 16 dots, little-endian, holding nothing but its end record.
    const QByteArray added = SlideBuilder(16, 16).end().build();
    const QString path = scratch.put(libraryName, bytes);
    const QString dataFile = scratch.put(dataName, added);
    checks.require(!path.isEmpty() && !dataFile.isEmpty(), "the input can be written to a scratch file");
    if (path.isEmpty() || dataFile.isEmpty())
        return checks.broken();
    const lv::LibraryListing before = listingOf(path);

    const int addResult = CLvImages::LVLB_AddImageLib(path, addedEntryName(), dataFile, 2);
    checks.require(scratch.strays(libraryName).isEmpty(), "adding leaves no backup or temporary file");
    if (!addResult) {
        checks.require(fileBytes(path) == bytes, "a failed add leaves the library's bytes as they were");
    } else {
        const lv::LibraryListing grown = listingOf(path);
        std::vector<lv::LibraryEntry> old(grown.entries.begin(), grown.entries.end() - (grown.entries.empty() ? 0 : 1));
        checks.require(grown.entries.size() == before.entries.size() + 1 && sameEntries(old, before.entries),
                       "adding appends one entry and keeps the others");
        QFile grownFile(path);
        checks.require(!grown.entries.empty() && grownFile.open(QIODevice::ReadOnly)
                           && lv::readLibraryEntryBytes(grownFile, grown.entries.back(), nullptr) == added,
                       "the added entry holds the data file");
        const int deleteAdded = CLvImages::LVLB_DelImageLib(path, addedEntryName());
        checks.require(deleteAdded == 1, "an entry just added can be deleted");
        checks.require(fileBytes(path) == bytes, "adding an entry and deleting it gives the library back");
        checks.require(scratch.strays(libraryName).isEmpty(), "deleting leaves no backup or temporary file");
    }

    if (before.entries.empty())
        return checks.broken();
    const QByteArray unchanged = fileBytes(path);
    const QString first = hostName(before.entries.front());
    const int deleteResult = CLvImages::LVLB_DelImageLib(path, first);
    checks.require(scratch.strays(libraryName).isEmpty(), "deleting leaves no backup or temporary file");
    if (!deleteResult) {
        checks.require(fileBytes(path) == unchanged, "a failed delete leaves the library's bytes as they were");
    } else {
        const lv::LibraryListing shrunk = listingOf(path);
        checks.require(shrunk.entries.size() + 1 == before.entries.size(), "deleting removes one entry");
    }
    return checks.broken();
}

// Whether a change of the slide library whose directory holds count
// entries and its opposite give it back byte for byte: when its directory
// ends with a terminating entry (a record whose name begins with a 0 byte)
// that points where a change moves it along (the first slide, the end of the
// file) or at 0. A terminating entry that points anywhere else stays where
// it points, and may by chance point at the first slide or the end of the
// library as the first change leaves it, which the second then moves.
inline bool changeUndoesExactly(const QByteArray &bytes, const lv::LibraryListing &listing)
{
    const int at = SlideLibraryFormat::entryAt(int(listing.entries.size()));
    if (bytes.size() < at + SlideLibraryFormat::kEntrySize || bytes.at(at) != 0)
        return false;
    const qint64 points = qFromLittleEndian<quint32>(bytes.constData() + at + SlideLibraryFormat::kPositionField);
    const qint64 firstSlide = listing.entries.empty() ? bytes.size() : listing.entries.front().position;
    return points == 0 || points == firstSlide || points == bytes.size();
}

// A slide library changed on a scratch copy: a slide added first and deleted
// again, the last entry moved to the front and back, the first renamed. Each
// change happens whole or leaves the library's bytes exactly as they were,
// and leaves no lock or temporary file behind; a change undone gives back
// the library byte for byte where changeUndoesExactly says it must.
inline std::string editSlideLibrary(const QByteArray &bytes, const Scratch &scratch)
{
    Checks checks;
    const QString libraryName = QStringLiteral("edited.slb");
    const QByteArray added = SlideBuilder(16, 16).end().build();
    const QString path = scratch.put(libraryName, bytes);
    const QString dataFile = scratch.put(QStringLiteral("added.sld"), added);
    checks.require(!path.isEmpty() && !dataFile.isEmpty(), "the input can be written to a scratch file");
    if (path.isEmpty() || dataFile.isEmpty())
        return checks.broken();
    const lv::NameCodec names(lv::localeEncoding());
    const lv::LibraryListing before = listingOf(path);
    const auto changed = [&](bool done, const QByteArray &previous, const char *promise) {
        checks.require(scratch.strays(libraryName).isEmpty(), "a change leaves no lock or temporary file");
        if (!done)
            checks.require(fileBytes(path) == previous, promise);
        return done;
    };

    QString why;
    const bool addDone = lv::addLibraryEntries(path, {{addedEntryName(), dataFile}}, 1, lv::ChangeOptions{names},
                                               lv::ExistingName::Refused, &why);
    if (changed(addDone, bytes, "a failed add leaves the library's bytes as they were")) {
        const lv::LibraryListing grown = listingOf(path);
        const std::vector<lv::LibraryEntry> old(grown.entries.begin() + (grown.entries.empty() ? 0 : 1),
                                                grown.entries.end());
        checks.require(grown.entries.size() == before.entries.size() + 1 && sameEntries(old, before.entries),
                       "adding puts one entry first and keeps the others");
        const QByteArray withAdded = fileBytes(path);
        const bool deleted = lv::deleteLibraryEntries(path, QStringLiteral("#1"), lv::ChangeOptions{names}, &why).has_value();
        checks.require(changed(deleted, withAdded, "a failed delete leaves the library's bytes as they were"),
                       "an entry just added can be deleted");
        checks.require(sameEntries(listingOf(path).entries, before.entries), "deleting an added entry keeps the others");
        if (changeUndoesExactly(bytes, before))
            checks.require(fileBytes(path) == bytes, "adding an entry and deleting it gives the library back");
    }

    const lv::LibraryListing beforeMove = listingOf(path);
    const int count = int(beforeMove.entries.size());
    if (count == 0)
        return checks.broken();
    const QByteArray unmoved = fileBytes(path);
    const QString last = QStringLiteral("#%1").arg(count);
    if (changed(lv::moveLibraryEntries(path, last, 1, lv::ChangeOptions{names}, &why), unmoved,
                "a failed move leaves the library's bytes as they were")) {
        const QByteArray moved = fileBytes(path);
        if (changed(lv::moveLibraryEntries(path, QStringLiteral("#1"), count, lv::ChangeOptions{names}, &why), moved,
                    "a failed move leaves the library's bytes as they were")
            && changeUndoesExactly(unmoved, beforeMove))
            checks.require(fileBytes(path) == unmoved, "moving an entry and back gives the library back");
    }
    const QByteArray unrenamed = fileBytes(path);
    if (changed(lv::renameLibraryEntry(path, QStringLiteral("#1"), QStringLiteral("fuzz-renamed"), lv::ChangeOptions{names}, &why),
                unrenamed, "a failed rename leaves the library's bytes as they were")) {
        const lv::LibraryListing renamed = listingOf(path);
        checks.require(!renamed.entries.empty() && renamed.entries.front().name == "FUZZ-RENAMED",
                       "a renamed entry has its new name");
    }
    return checks.broken();
}

// A drawing (DXF or SVG) made into a slide on a small screen: refused with a
// sentence, or a slide that reads back whole, the size its header and the
// report give, never larger than the same picture written simply, and that
// draws to its end record.
inline std::string walkDrawing(const QByteArray &bytes)
{
    Checks checks;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    lv::ImportOptions options;
    options.size = QSize(320, 200);
    QString why;
    const std::optional<lv::ImportedSlide> imported = lv::importDrawing(buffer, options, &why);
    if (!imported) {
        checks.require(!why.isEmpty(), "a refused drawing says why");
        return checks.broken();
    }
    const lv::ImportReport &report = imported->report;
    checks.require(report.slideBytes == imported->slide.size(), "the report gives the slide's size");
    checks.require(report.slideBytes <= report.simpleBytes, "a slide is no larger than its simple encoding");
    QBuffer slideBytes;
    slideBytes.setData(imported->slide);
    slideBytes.open(QIODevice::ReadOnly);
    C_SLD slide;
    if (!lv::readSlide(slideBytes, imported->slide.size(), &slide.slide, &why)) {
        checks.require(false, "a slide made from a drawing reads back");
        return checks.broken();
    }
    const lv::SlideHeader header = lv::slideHeader(slide.slide);
    checks.require(header.highX == 320 && header.highY == 200, "the slide's screen is the one asked for");
    const lv::SlideSummary summary = lv::summarizeSlide(slide.slide);
    checks.require(summary.ended && !summary.abandoned && summary.unreadBytes == 0,
                   "a slide made from a drawing ends with its end record");
    const std::optional<lv::SlidePicture> picture = lv::renderSlideImage(slide.slide, QSize(64, 40), Qt::black, &why);
    checks.require(picture && picture->drawing == lv::SlideDrawing::Whole, "a slide made from a drawing draws whole");
    checks.require(!lv::importReportJson(report, options).isEmpty(), "the report is written as JSON");
    return checks.broken();
}

// The fuzz targets by name, as their corpora and regression fixtures are
// filed: the input goes through the walk the target of that name runs.
inline bool isTarget(const QString &target)
{
    static const QStringList targets{QStringLiteral("fuzz_slide"), QStringLiteral("fuzz_slidetext"),
                                     QStringLiteral("fuzz_slidelib"), QStringLiteral("fuzz_imagelib"),
                                     QStringLiteral("fuzz_imagelibedit"), QStringLiteral("fuzz_slidelibedit"),
                                     QStringLiteral("fuzz_dxf"), QStringLiteral("fuzz_dxfbinary"),
                                     QStringLiteral("fuzz_svg")};
    return targets.contains(target);
}

inline std::string runTarget(const QString &target, const QByteArray &input, const Scratch &scratch)
{
    if (target == QLatin1String("fuzz_slide"))
        return walkSlideFile(input, scratch);
    if (target == QLatin1String("fuzz_slidetext"))
        return walkSlideText(input);
    if (target == QLatin1String("fuzz_slidelib"))
        return walkSlideLibrary(input, scratch);
    if (target == QLatin1String("fuzz_imagelib"))
        return walkImageLibrary(input, scratch);
    if (target == QLatin1String("fuzz_imagelibedit"))
        return editImageLibrary(input, scratch);
    if (target == QLatin1String("fuzz_slidelibedit"))
        return editSlideLibrary(input, scratch);
    // One walk for every kind of drawing: the targets differ in their seeds,
    // from which each explores its own reader.
    if (target == QLatin1String("fuzz_dxf") || target == QLatin1String("fuzz_dxfbinary")
        || target == QLatin1String("fuzz_svg"))
        return walkDrawing(input);
    return "no fuzz target is named " + target.toStdString();
}

} // namespace lvfuzz

#endif
