// Slides drawn into pictures for people: a raster image through the host's
// own pixmap path, or an SVG document in the slide's own units through the
// same record walk.
#include "LvImagesCore.h"
#include "slidefit_p.h"
#include "slideformat_p.h"
#include "slideshapes_p.h"
#include "fileio/failure_p.h"

#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

namespace lv {
inline namespace v2 {

namespace {

// The slide's corner points land on the picture's first and last pixels.
QRect drawingRect(QSize size)
{
    return QRect(0, 0, size.width(), size.height());
}

// The proportions are those of the slide's corner points, which land on the
// picture's first and last pixels.
int sideFor(int side, int fromHigh, int toHigh)
{
    const double other = std::round(double(side - 1) * toHigh / fromHigh) + 1;
    return int(qBound(1.0, other, 65536.0));
}

// The slide painted onto picture, fitted into r, with how much of it was
// drawn.
std::optional<SlidePicture> paintedPicture(QImage picture, const SlideStruct &slide, QRect r, QRgb background,
                                           QString *error)
{
    QPainter painter(&picture);
    const std::optional<SlideDrawing> drawing =
        paintSlide(painter, slide, r.left(), r.top(), r.right(), r.bottom(), background, error);
    painter.end();
    if (!drawing)
        return std::nullopt;
    return SlidePicture{picture, *drawing};
}

} // namespace

bool pictureSizeAllowed(QSize size, QString *error)
{
    if (size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
        && qint64(size.width()) * size.height() <= kMaxPicturePixels)
        return true;
    if (error)
        *error = QStringLiteral("a picture of %1 x %2 pixels is past the limit of %3 pixels (8192 x 8192), "
                                "each side 1 to %4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(kMaxPicturePixels)
                     .arg(kMaxPictureSide);
    return false;
}

std::optional<QSize> parsePictureSize(const QString &text, QString *error)
{
    const QString typed = text.trimmed();
    const int x = typed.indexOf(QLatin1Char('x'));
    const QString width = x < 0 ? typed : typed.left(x).trimmed();
    const QString height = x < 0 ? QString() : typed.mid(x + 1).trimmed();
    // A side left out is 0, for the picture's proportions to give.
    const auto side = [](const QString &given) -> std::optional<int> {
        if (given.isEmpty())
            return 0;
        bool ok = false;
        const int value = given.toInt(&ok);
        if (!ok || value < 1)
            return std::nullopt;
        return value;
    };
    const std::optional<int> w = side(width);
    const std::optional<int> h = side(height);
    const bool sideGiven = !width.isEmpty() || !height.isEmpty();
    const bool heightAfterX = x < 0 || !height.isEmpty();
    if (!sideGiven || !heightAfterX || !w || !h)
        return nothingBecause(error, QStringLiteral("the size is WIDTHxHEIGHT, WIDTH or xHEIGHT in pixels, not \"%1\"").arg(text));
    return QSize(*w, *h);
}

QSize slideImageSize(const SlideStruct &slide, int width)
{
    return slideImageSizeWithin(slide, QSize(width, kMaxPictureSide));
}

QSize slideImageSize(const SlideStruct &slide, QSize wanted)
{
    const bool swap = slide.testNumber == kTestNumberBig;
    const int highX = slideWord(slide.highXDot, swap);
    const int highY = slideWord(slide.highYDot, swap);
    int width = wanted.width();
    int height = wanted.height();
    if (width < 1 && height < 1)
        width = 1;
    if (width >= 1 && height >= 1)
        return QSize(width, height);
    if (highX == 0 || highY == 0)
        return width >= 1 ? QSize(width, width) : QSize(height, height);
    return width >= 1 ? QSize(width, sideFor(width, highX, highY)) : QSize(sideFor(height, highY, highX), height);
}

namespace {

// The wide size when its height fits the box, else the one the box's height
// gives, which is then no wider than the box: each side follows the other by
// sideFor's rounding.
QSize fittedInto(const SlideStruct &slide, QSize box)
{
    const QSize wide = slideImageSize(slide, QSize(box.width(), 0));
    if (wide.height() <= box.height())
        return wide;
    return slideImageSize(slide, QSize(0, box.height()));
}

} // namespace

QSize slideImageSizeWithin(const SlideStruct &slide, QSize box)
{
    box = box.boundedTo(QSize(kMaxPictureSide, kMaxPictureSide)).expandedTo(QSize(1, 1));
    const QSize size = fittedInto(slide, box);
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= kMaxPicturePixels)
        return size;
    // Both sides shortened by the square root of the excess make a box of at
    // most the limit's pixels, and the fitted size never leaves its box.
    const double shrink = std::sqrt(double(kMaxPicturePixels) / double(pixels));
    return fittedInto(slide, QSize(qMax(1, int(size.width() * shrink)), qMax(1, int(size.height() * shrink))));
}

std::optional<SlidePicture> renderSlideImage(const SlideStruct &slide, QSize size, QColor background, QString *error)
{
    if (!drawableSlide(slide, error) || !pictureSizeAllowed(size, error))
        return std::nullopt;
    // Unlike a pixmap, an image may be drawn off the GUI thread.
    std::optional<QImage> picture = filledPicture(size, background, error);
    if (!picture)
        return std::nullopt;
    // The background as the host's drawing samples it: the picture's pixel
    // (1, 1), or its nearest.
    const QRgb sampled = picture->pixel(qMin(1, size.width() - 1), qMin(1, size.height() - 1));
    const QRect r = drawingRect(size);
    return paintedPicture(std::move(*picture), slide, r, sampled, error);
}

std::optional<SlidePicture> renderSlideImagePart(const SlideStruct &slide, QSize size, QRect part, QColor background,
                                                 QString *error)
{
    if (!drawableSlide(slide, error))
        return std::nullopt;
    if (size.isEmpty() || size.width() > kMaxPartedPictureSide || size.height() > kMaxPartedPictureSide) {
        return nothingBecause(error, QStringLiteral("a picture of %1 x %2 pixels cannot be drawn in parts: each side is 1 to %3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(kMaxPartedPictureSide));
    }
    const QRect whole = drawingRect(size);
    if (!part.intersects(whole)) {
        return nothingBecause(error, QStringLiteral("the part of %1 x %2 pixels at (%3, %4) lies outside the picture of "
                                                    "%5 x %6 pixels")
                                         .arg(part.width())
                                         .arg(part.height())
                                         .arg(part.x())
                                         .arg(part.y())
                                         .arg(size.width())
                                         .arg(size.height()));
    }
    part &= whole;
    if (!pictureSizeAllowed(part.size(), error))
        return std::nullopt;
    std::optional<QImage> picture = filledPicture(part.size(), background, error);
    if (!picture)
        return std::nullopt;
    // Every pixel of the whole picture holds the same background, so the
    // part samples what the whole would.
    const QRgb sampled = picture->pixel(0, 0);
    // The slide is fitted into the whole picture moved by the part's corner:
    // the fit is worked out in whole pixels from the rectangle's corner, so
    // the drawing lands where it would in the whole, up to the painter's
    // rounding of a slanting line.
    const QRect r = whole.translated(-part.topLeft());
    return paintedPicture(std::move(*picture), slide, r, sampled, error);
}

namespace {

// Lines are a hair over one pixel wide: a renderer draws a line of one pixel
// or less as a hairline, without the square ends and corners that make it
// cover the pixels the raster pen sets (and a line of no length not at all).
// The hair adds under a tenth of a level of any pixel's colour.
constexpr double kLineWidth = 1.001;

// Corners are square, as the raster pen's pixels meet, and sharp ones cut
// off rather than drawn as spikes the raster pen never makes. Qt's renderer
// takes the join from each path, not from the group around it.
const char *const kJoin = " stroke-linejoin=\"miter\" stroke-miterlimit=\"1.5\"";

QByteArray number(double value)
{
    return QByteArray::number(value, 'g', 10);
}

QByteArray colourText(const QColor &colour)
{
    return colour.name(QColor::HexRgb).toLatin1();
}

// The colour a shape is drawn in: the interpreter's black before any colour
// record, else the palette's, its complement where it equals the background.
QColor shapeColour(int colour, QRgb background)
{
    return colour == kNoColourYet ? QColor(0, 0, 0) : paletteColour(colour, background);
}

// Writes the shapes as SVG in the slide's own units. Runs of one colour
// drawn one after the other make one path, each run a subpath of it in
// relative steps, so that a slide of thousands of short vectors costs a few
// bytes per vector. A polygon ends the path before it and is a path of its
// own, so that the drawing order is the slide's.
class SvgShapes
{
public:
    // dot: a thousandth of a pixel in slide units.
    SvgShapes(QByteArray *svg, QRgb background, double dot)
        : m_svg(svg), m_background(background), m_dot("h" + number(dot))
    {
    }

    void run(int colour, const std::vector<SlidePoint> &points)
    {
        moveTo(colour, points.front());
        for (size_t i = 1; i < points.size(); ++i)
            m_path += "l" + QByteArray::number(qint64(points[i].x) - points[i - 1].x) + ' '
                      + QByteArray::number(qint64(points[i].y) - points[i - 1].y);
        m_pen = points.back();
    }

    // A line of no length sets the pixel of its point, as the raster pen
    // does. Its square ends draw that pixel only when the line has some
    // length (Qt's renderer skips subpaths of none): a thousandth of a pixel.
    void point(int colour, SlidePoint at)
    {
        moveTo(colour, at);
        m_path += m_dot;
        m_penKnown = false; // the next run starts a subpath of its own
    }

    void polygon(int colour, const std::vector<SlidePoint> &vertices)
    {
        endPath();
        QByteArray d = "M";
        for (size_t i = 0; i < vertices.size(); ++i)
            d += (i == 0 ? "" : " ") + QByteArray::number(vertices[i].x) + ' ' + QByteArray::number(vertices[i].y);
        const QByteArray fill = colourText(shapeColour(colour, m_background));
        *m_svg += "<path fill=\"" + fill + "\" fill-rule=\"evenodd\" stroke=\"" + fill + "\"" + kJoin + " d=\"" + d + "Z\"/>\n";
    }

    void endPath()
    {
        if (m_path.isEmpty())
            return;
        *m_svg += "<path stroke=\"" + colourText(m_colour) + "\"" + kJoin + " d=\"" + m_path + "\"/>\n";
        m_path.clear();
    }

private:
    void moveTo(int colour, SlidePoint at)
    {
        const QColor wanted = shapeColour(colour, m_background);
        if (wanted != m_colour)
            endPath();
        m_colour = wanted;
        if (m_path.isEmpty() || !m_penKnown || at.x != m_pen.x || at.y != m_pen.y)
            m_path += "M" + QByteArray::number(at.x) + ' ' + QByteArray::number(at.y);
        m_pen = at;
        m_penKnown = true;
    }

    QByteArray *m_svg;
    QRgb m_background;
    QByteArray m_dot;
    QColor m_colour = QColor(0, 0, 0);
    QByteArray m_path;
    SlidePoint m_pen{0, 0};
    bool m_penKnown = false;
};

} // namespace

std::optional<SlideSvg> renderSlideSvg(const SlideStruct &slide, QSize size, QColor background, QString *error)
{
    if (!drawableSlide(slide, error) || !pictureSizeAllowed(size, error))
        return std::nullopt;
    const bool swap = slide.testNumber == kTestNumberBig;
    const QRect r = drawingRect(size);
    const SlideFit fit = fitSlide(r.left(), r.top(), r.right(), r.bottom(), slideWord(slide.highXDot, swap),
                                  slideWord(slide.highYDot, swap));
    // The view box is the picture in slide units, y up: a slide point (x, y)
    // lands where the raster renderer puts it, (viewportX + x * scale,
    // viewportY - y * scale), shifted by half a pixel so that a one-pixel
    // line covers the pixels the raster pen sets rather than straddling two.
    const double scale = fit.drawable ? fit.scale : 1.0;
    const double left = -(fit.viewportX + 0.5) / scale;
    const double top = -(fit.viewportY + 0.5) / scale;
    const double width = size.width() / scale;
    const double height = size.height() / scale;
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\""
                          + QByteArray::number(size.width()) + "\" height=\"" + QByteArray::number(size.height())
                          + "\" viewBox=\"" + number(left) + ' ' + number(top) + ' ' + number(width) + ' '
                          + number(height) + "\" preserveAspectRatio=\"none\">\n";
    // The background reaches a pixel past every edge, so that no smoothed
    // edge of it lets a trace of anything behind the picture through.
    const double pixel = 1.0 / scale;
    document += "<rect x=\"" + number(left - pixel) + "\" y=\"" + number(top - pixel) + "\" width=\""
                + number(width + 2 * pixel) + "\" height=\"" + number(height + 2 * pixel) + "\" fill=\""
                + colourText(background) + "\"/>\n";
    // Lines are (a hair over) one pixel wide, as the raster pen draws them,
    // with square ends that reach over the end points' pixels.
    document += "<g transform=\"scale(1 -1)\" fill=\"none\" stroke-width=\"" + number(kLineWidth / scale)
                + "\" stroke-linecap=\"square\">\n";
    QByteArray drawing;
    SvgShapes shapes(&drawing, background.rgb(), 0.001 / scale);
    // A slide cut short keeps what its records drew before the cut, for a
    // caller that shows what it can; the answer says it was cut short.
    const WalkResult walk = walkSlideShapes(slide.data, slide.dataLength, swap, shapes);
    shapes.endPath();
    if (fit.drawable)
        document += drawing;
    document += "</g>\n</svg>\n";
    return SlideSvg{document, walk.end == WalkEnd::Abandoned ? SlideDrawing::CutShort : SlideDrawing::Whole};
}

} // namespace v2
} // namespace lv
