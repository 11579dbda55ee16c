// The printed catalogue of a library: every entry in a cell of a grid, page
// after page, its picture above its name, with the library's name and the
// page's number at the head of each page, as the symbol catalogues kept
// beside a drawing program's menus. Slides are drawn in vectors, names as
// text in an embedded font, and each page is drawn and handed to the device
// before the next is begun.
#include "exports_p.h"
#include "fileio/failure_p.h"
#include "libraries/entrydrawing_p.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace lv {
inline namespace v2 {

namespace {

constexpr int kMaxGrid = 50;
constexpr double kPointsPerInch = 72;
constexpr double kPointsPerMm = kPointsPerInch / 25.4;
// The page: a header of the title and the page's number, then the grid.
constexpr double kHeaderMm = 10;
constexpr double kHeaderPoints = 9;
// A cell: its drawing inset by a padding, the name in a band under it.
constexpr double kPaddingMm = 1.5;
constexpr double kNameBandMm = 4.5;
constexpr double kNamePoints = 7;
// A bitmap is drawn with no more pixels to the inch than a printer shows, so
// that a large one does not swell the file.
constexpr double kBitmapPixelsPerInch = 300;

const QColor kInk(24, 24, 24);
const QColor kNoteInk(110, 110, 110);
const QColor kFrame(190, 190, 190);

// Lengths on the device, from points.
struct Units {
    double perPoint;
    double points(double value) const { return value * perPoint; }
    double mm(double value) const { return value * kPointsPerMm * perPoint; }
};

// Where the cells of a page lie, in device units from the paintable area's
// corner.
struct PageGrid {
    QRectF header;
    QPointF origin; // the first cell's corner
    QSizeF cell;
    int columns;
    int rows;

    QRectF cellAt(int index) const
    {
        return QRectF(origin + QPointF(index % columns * cell.width(), index / columns * cell.height()), cell);
    }
};

PageGrid gridOn(const QRectF &area, const CatalogueLayout &layout, const Units &units)
{
    PageGrid grid;
    grid.columns = layout.columns;
    grid.rows = layout.rows;
    grid.header = QRectF(area.topLeft(), QSizeF(area.width(), units.mm(kHeaderMm)));
    grid.origin = QPointF(area.left(), grid.header.bottom());
    grid.cell = QSizeF(area.width() / layout.columns, (area.bottom() - grid.header.bottom()) / layout.rows);
    return grid;
}

QFont fontOf(double points, const Units &units)
{
    QFont font = nameFont();
    // In device units, so that the text is as large on any device's
    // resolution.
    font.setPixelSize(std::max(1, int(std::lround(units.points(points)))));
    // Ligatures would put one glyph for "fi" into the text a reader copies
    // and searches; Qt forms none where letters are spaced, here by a
    // thousandth of a point.
    font.setLetterSpacing(QFont::AbsoluteSpacing, units.points(0.001));
    return font;
}

// A bitmap at no more than 300 pixels to the inch in the rectangle it fills.
QImage printableBitmap(const QImage &bitmap, const QRectF &at, const Units &units)
{
    const double inches = std::max(at.width(), at.height()) / units.points(kPointsPerInch);
    const int longest = std::max(1, int(std::ceil(inches * kBitmapPixelsPerInch)));
    if (std::max(bitmap.width(), bitmap.height()) <= longest)
        return bitmap;
    return bitmap.scaled(longest, longest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

class CataloguePainter
{
public:
    CataloguePainter(QPainter &painter, const CatalogueLayout &layout, const Units &units, const PageGrid &grid)
        : m_painter(painter), m_layout(layout), m_units(units), m_grid(grid),
          m_nameFont(fontOf(kNamePoints, units)), m_headerFont(fontOf(kHeaderPoints, units))
    {
    }

    void header(const QString &title, int page, int pages)
    {
        const QRectF band = m_grid.header.adjusted(0, 0, 0, -m_units.mm(2));
        m_painter.setFont(m_headerFont);
        m_painter.setPen(kInk);
        const QString number = QStringLiteral("page %1 of %2").arg(page).arg(pages);
        const QFontMetricsF metrics(m_headerFont, m_painter.device());
        const double numberWidth = metrics.horizontalAdvance(number);
        const QString shown = metrics.elidedText(title, Qt::ElideMiddle, band.width() - numberWidth - m_units.mm(5));
        m_painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, shown);
        m_painter.drawText(band, Qt::AlignRight | Qt::AlignBottom, number);
        m_painter.setPen(QPen(kFrame, m_units.points(0.5)));
        m_painter.drawLine(QPointF(band.left(), band.bottom() + m_units.mm(1)),
                           QPointF(band.right(), band.bottom() + m_units.mm(1)));
    }

    void cell(int index, QIODevice &library, const LibraryEntry &entry, const QString &name)
    {
        const QRectF cell = m_grid.cellAt(index);
        const double padding = m_units.mm(kPaddingMm);
        const QRectF drawing(cell.left() + padding, cell.top() + padding, cell.width() - 2 * padding,
                             cell.height() - 2 * padding - m_units.mm(kNameBandMm));
        const QRectF nameBand(cell.left() + padding, drawing.bottom(), drawing.width(), m_units.mm(kNameBandMm));
        if (drawing.width() <= 0 || drawing.height() <= 0)
            return;

        // The frame stands a point clear of the drawing, so that a slide's
        // outermost lines never touch it.
        const double frame = m_units.points(kPdfLineWidth);
        const double clear = m_units.points(1);
        m_painter.fillRect(drawing.adjusted(-clear, -clear, clear, clear), m_layout.background);
        m_painter.setPen(QPen(kFrame, frame));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(drawing.adjusted(-clear - frame / 2, -clear - frame / 2, clear + frame / 2, clear + frame / 2));

        EntryToDraw read;
        readEntryToDraw(library, entry, &read);
        if (read.isSlide()) {
            paintSlideVectors(m_painter, read.slide.slide, drawing, m_layout.background.rgb(),
                              m_units.points(kPdfLineWidth));
        } else if (!read.bitmap.isNull()) {
            const QRectF at = fittedRect(drawing, read.bitmap.size());
            m_painter.drawImage(at, printableBitmap(read.bitmap, at, m_units));
        } else {
            m_painter.setFont(m_nameFont);
            m_painter.setPen(kNoteInk);
            m_painter.drawText(drawing, Qt::AlignCenter | Qt::TextWordWrap, read.note);
        }

        m_painter.setFont(m_nameFont);
        m_painter.setPen(kInk);
        const QFontMetricsF metrics(m_nameFont, m_painter.device());
        m_painter.drawText(nameBand, Qt::AlignHCenter | Qt::AlignVCenter,
                           metrics.elidedText(name, Qt::ElideMiddle, nameBand.width()));
    }

private:
    QPainter &m_painter;
    const CatalogueLayout &m_layout;
    Units m_units;
    PageGrid m_grid;
    QFont m_nameFont;
    QFont m_headerFont;
};

[[nodiscard]] bool checkLayout(const CatalogueLayout &layout, QString *error)
{
    if (layout.columns < 1 || layout.columns > kMaxGrid || layout.rows < 1 || layout.rows > kMaxGrid)
        return failBecause(error, QStringLiteral("a catalogue page holds 1 to %1 cells either way, not %2 x %3")
                                      .arg(kMaxGrid)
                                      .arg(layout.columns)
                                      .arg(layout.rows));
    return true;
}

} // namespace

std::optional<int> paintLibraryCatalogue(QPagedPaintDevice &device, const QString &path,
                                         const CatalogueLayout &layout, const NameEncoding &encoding,
                                         const CatalogueProgress &progress, QString *error)
{
    if (!checkLayout(layout, error))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nothingBecause(error, QStringLiteral("it cannot be opened: %1").arg(file.errorString()));
    const std::optional<LibraryListing> listing = readLibraryListing(file, encoding, error);
    if (!listing)
        return std::nullopt;
    const int count = int(listing->entries.size());
    if (count == 0)
        return nothingBecause(error, QStringLiteral("it holds no entries to draw"));
    const int perPage = layout.columns * layout.rows;
    const int pages = (count + perPage - 1) / perPage;
    const QString title = layout.title.isEmpty() ? QFileInfo(path).fileName() : layout.title;

    QPainter painter;
    if (!painter.begin(&device))
        return nothingBecause(error, QStringLiteral("the catalogue cannot be drawn on this device"));
    const Units units{device.logicalDpiX() / kPointsPerInch};
    const QRectF area = pageArea(device);
    const PageGrid grid = gridOn(area, layout, units);
    CataloguePainter cataloguePainter(painter, layout, units, grid);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            painter.end();
            return nothingBecause(error, QStringLiteral("the catalogue cannot be drawn on this device"));
        }
        cataloguePainter.header(title, page + 1, pages);
        for (int i = page * perPage; i < std::min(count, (page + 1) * perPage); ++i) {
            const LibraryEntry &entry = listing->entries[size_t(i)];
            cataloguePainter.cell(i - page * perPage, file, entry, listing->names.display(entry.name));
        }
        if (progress)
            progress(page + 1, pages);
    }
    painter.end();
    return pages;
}

std::optional<int> writeLibraryCatalogue(QIODevice &out, const QString &path, const QPageSize &size,
                                         PageOrientation orientation, const CatalogueLayout &layout,
                                         const NameEncoding &encoding, const CatalogueProgress &progress,
                                         QString *error)
{
    QPdfWriter writer(&out);
    writer.setCreator(QStringLiteral("lvimages"));
    writer.setTitle(layout.title.isEmpty() ? QFileInfo(path).fileName() : layout.title);
    // Portrait unless asked: a catalogue's shape is its grid's, not an entry's.
    writer.setPageLayout(
        pictureLayout(size, orientation == PageOrientation::FromShape ? PageOrientation::Portrait : orientation, 1, 1));
    return paintLibraryCatalogue(writer, path, layout, encoding, progress, error);
}

} // namespace v2
} // namespace lv
