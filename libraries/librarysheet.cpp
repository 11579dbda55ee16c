// The contact sheet of a library: every entry drawn into a cell of fixed
// size, in directory order, with its name centred under it, so that a person
// sees at once what an unknown library holds.
#include "LvImagesCore.h"
#include "entrydrawing_p.h"
#include "fileio/failure_p.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace lv {
inline namespace v2 {

namespace {

constexpr int kPadding = 8;
constexpr int kLabelPixels = 12;
// A sheet stays a picture a viewer can open: no side past what QPainter's
// raster engine draws exactly, and at most 512 MB of pixels.
constexpr int kMaxSheetSide = 32767;
constexpr qint64 kMaxSheetPixels = qint64(1) << 27;

// Names stand on the sheet around the drawings: a dark sheet with light
// names behind dark drawings, and for a light background (a sheet to print)
// the background itself with dark names.
struct SheetColours {
    QColor sheet;
    QColor name;
    QColor note;
};

SheetColours coloursFor(const QColor &background)
{
    if (background.lightness() >= 128)
        return {background, QColor(24, 24, 24), QColor(110, 110, 110)};
    return {QColor(48, 48, 48), QColor(232, 232, 232), QColor(150, 150, 150)};
}

// The names' font at the sheet's size.
QFont labelFont()
{
    QFont font = nameFont();
    font.setPixelSize(kLabelPixels);
    return font;
}

struct Grid {
    int columns = 0;
    int rows = 0;
    QSize pitch; // one cell: picture, padding and the name under it
    int labelHeight = 0;
};

Grid gridFor(int entries, const SheetLayout &layout, const QFontMetrics &metrics)
{
    Grid grid;
    const int square = int(std::ceil(std::sqrt(double(entries))));
    grid.columns = layout.columns > 0 ? qMin(layout.columns, entries) : qMin(entries, qMax(4, square));
    grid.rows = (entries + grid.columns - 1) / grid.columns;
    grid.labelHeight = metrics.height() + kPadding / 2;
    grid.pitch = QSize(layout.picture.width() + 2 * kPadding,
                       layout.picture.height() + 2 * kPadding + grid.labelHeight);
    return grid;
}

QImage blankPicture(const SheetLayout &layout)
{
    QImage picture(layout.picture, QImage::Format_RGB32);
    picture.fill(layout.background);
    return picture;
}

// The entry's picture: a slide through the same renderer as lvimages render,
// a bitmap fitted as render fits it, else the note saying why there is none.
QImage drawEntry(QIODevice &device, const LibraryEntry &entry, const SheetLayout &layout)
{
    EntryToDraw read;
    readEntryToDraw(device, entry, &read);
    QString note = read.note;
    if (read.isSlide()) {
        const std::optional<SlidePicture> drawn =
            renderSlideImage(read.slide.slide, layout.picture, layout.background, nullptr);
        if (drawn)
            return drawn->image;
        note = QStringLiteral("cannot be drawn");
    } else if (!read.bitmap.isNull()) {
        const std::optional<QImage> fitted = fitBitmapImage(read.bitmap, layout.picture, layout.background, nullptr);
        if (fitted)
            return *fitted;
        note = QStringLiteral("cannot be drawn");
    }
    QImage picture = blankPicture(layout);
    QPainter painter(&picture);
    painter.setFont(labelFont());
    painter.setPen(coloursFor(layout.background).note);
    painter.drawText(picture.rect(), Qt::AlignCenter, note);
    return picture;
}

} // namespace

std::optional<QImage> renderLibrarySheet(const QString &path, const SheetLayout &layout, const NameEncoding &encoding,
                                         QString *error)
{
    if (layout.picture.width() < 1 || layout.picture.height() < 1 || layout.picture.width() > kMaxSheetSide
        || layout.picture.height() > kMaxSheetSide) {
        return nothingBecause(error, QStringLiteral("a cell of %1 x %2 pixels cannot be drawn")
                                         .arg(layout.picture.width())
                                         .arg(layout.picture.height()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nothingBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    const std::optional<LibraryListing> read = readLibraryListing(file, encoding, error);
    if (!read)
        return std::nullopt;
    const LibraryListing &listing = *read;
    const int count = int(listing.entries.size());
    if (count == 0)
        return nothingBecause(error, QStringLiteral("it holds no entries to draw"));

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const Grid grid = gridFor(count, layout, metrics);
    const qint64 width = qint64(grid.columns) * grid.pitch.width();
    const qint64 height = qint64(grid.rows) * grid.pitch.height();
    if (width > kMaxSheetSide || height > kMaxSheetSide || width * height > kMaxSheetPixels) {
        return nothingBecause(error, QStringLiteral("its %1 entries in %2 columns would make a sheet of %3 x %4 "
                                                    "pixels, more than one picture can hold")
                                         .arg(count)
                                         .arg(grid.columns)
                                         .arg(width)
                                         .arg(height));
    }

    QImage picture(int(width), int(height), QImage::Format_RGB32);
    const SheetColours colours = coloursFor(layout.background);
    picture.fill(colours.sheet);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colours.name);
    const NameCodec names = listing.names;
    for (int i = 0; i < count; ++i) {
        const LibraryEntry &entry = listing.entries[size_t(i)];
        const QPoint cell((i % grid.columns) * grid.pitch.width(), (i / grid.columns) * grid.pitch.height());
        painter.drawImage(cell + QPoint(kPadding, kPadding), drawEntry(file, entry, layout));
        const QRect label(cell.x(), cell.y() + kPadding + layout.picture.height(), grid.pitch.width(),
                          grid.labelHeight + kPadding);
        const QString name = metrics.elidedText(names.label(entry.name), Qt::ElideMiddle,
                                                grid.pitch.width() - kPadding);
        painter.drawText(label, Qt::AlignCenter, name);
    }
    painter.end();
    return picture;
}

} // namespace v2
} // namespace lv
