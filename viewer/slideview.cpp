// Drawing the selected entry large, through the core, at any zoom.
#include "slideview.h"

#include "pictureexport.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace lvview {

namespace {

// Each key press multiplies the scale by this, and each wheel notch of 120 units does too: two
// steps give 1.5625.
constexpr double kZoomStep = 1.25;
// Past this a dot or pixel fills a block of the screen; nothing more to see.
constexpr double kMaxScale = 64.0;
// The whole picture is never shown smaller than this, however far out one zooms.
constexpr int kSmallestSide = 16;

} // namespace

// Black breaks out of the switch to the one return after it, so a value the switch does not name
// is also drawn black.
QColor backgroundColour(Background background)
{
    switch (background) {
    case Background::White:
        return Qt::white;
    case Background::Transparent:
        return Qt::transparent;
    case Background::Black:
        break;
    }
    return Qt::black;
}

QString backgroundName(Background background)
{
    switch (background) {
    case Background::White:
        return QStringLiteral("white");
    case Background::Transparent:
        return QStringLiteral("transparent");
    case Background::Black:
        break;
    }
    return QStringLiteral("black");
}

// Any other name, an empty or stale setting included, reads as Black, the same default that
// backgroundName and backgroundColour fall back to.
Background backgroundFromName(const QString &name)
{
    if (name == QLatin1String("white"))
        return Background::White;
    if (name == QLatin1String("transparent"))
        return Background::Transparent;
    return Background::Black;
}

SlideView::SlideView(QWidget *parent)
    : QWidget(parent)
{
    // The entry list keeps the keyboard; zoom keys are the window's actions.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    // paintEvent always fills the whole widget with the backdrop first, so Qt need not clear it
    // before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Dropping the cached picture and its size makes the next paint draw the new entry, and each new
// entry starts fitted.
void SlideView::setContent(const EntryContent &content)
{
    m_content = content;
    m_rendered = QImage();
    m_renderedSize = QSize();
    m_fitted = true;
    applyFit();
    update();
}

void SlideView::setBackground(Background background)
{
    m_background = background;
    // Only the cached size is cleared: the next paint sees it differ from the size shown and draws
    // again in the new colour.
    m_renderedSize = QSize();
    update();
}

QSize SlideView::naturalSize() const
{
    return naturalPictureSize(m_content);
}

QSize SlideView::displayedSize() const
{
    const QSize natural = naturalSize();
    if (natural.isEmpty())
        return QSize();
    if (m_content.kind == EntryContent::Kind::Slide && m_fitted) {
        // Fitted, the picture takes the core's proportions for the side that
        // fills the widget, so that it is the picture the tool would draw.
        return lv::slideImageSizeWithin(m_content.slide->slide, size());
    }
    // Unfitted, the size is the natural size times the scale, rounded, and never less than 1 pixel
    // either way: 400 x 300 at 0.1 gives 40 x 30.
    return QSize(qMax(1, int(std::lround(natural.width() * m_scale))),
                 qMax(1, int(std::lround(natural.height() * m_scale))));
}

double SlideView::fittedScale() const
{
    const QSize natural = naturalSize();
    if (natural.isEmpty())
        return 1.0;
    // The smaller ratio makes the whole picture fit: 400 x 300 in a 1000 x 600 widget gives
    // min(2.5, 2.0) = 2.0; a side of at least 1 keeps a widget not yet laid out from giving zero.
    return qMin(double(qMax(1, width())) / natural.width(), double(qMax(1, height())) / natural.height());
}

// Capped where a dot fills a block, and where the whole picture would pass
// the side the core draws parts of.
double SlideView::largestScale() const
{
    const QSize natural = naturalSize();
    if (natural.isEmpty())
        return kMaxScale;
    const double side = qMax(natural.width(), natural.height());
    // For a longer side of 400 the cap is kMaxScale unless kMaxPartedPictureSide / 400 is smaller;
    // the fitted scale is a floor, so a widget wider than that cap still fits the picture.
    return qMax(fittedScale(), qMin(kMaxScale, (lv::kMaxPartedPictureSide - 1) / side));
}

double SlideView::smallestScale() const
{
    const QSize natural = naturalSize();
    if (natural.isEmpty())
        return 1.0;
    // The shorter side may shrink to 16 pixels: 400 x 300 gives 16 / 300, about 0.053, unless the
    // fitted scale is already smaller.
    return qMin(fittedScale(), double(kSmallestSide) / qMax(1, qMin(natural.width(), natural.height())));
}

void SlideView::applyFit()
{
    m_scale = fittedScale();
    const QSize shown = displayedSize();
    // Integer halves centre the picture on a whole pixel: a 1000-wide widget and an 800-wide
    // picture put the corner at x = 100.
    m_origin = QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    Q_EMIT zoomChanged(m_scale);
}

void SlideView::fitToWindow()
{
    m_fitted = true;
    applyFit();
    update();
}

void SlideView::oneToOne()
{
    // Going through setScale about the middle leaves the fitted state, so a resize afterwards
    // keeps 1:1 rather than fitting again.
    setScale(1.0, QPointF(width() / 2.0, height() / 2.0));
}

void SlideView::zoomIn()
{
    zoomAt(kZoomStep, QPointF(width() / 2.0, height() / 2.0));
}

void SlideView::zoomOut()
{
    zoomAt(1.0 / kZoomStep, QPointF(width() / 2.0, height() / 2.0));
}

void SlideView::zoomAt(double factor, QPointF anchor)
{
    setScale(m_scale * factor, anchor);
}

void SlideView::setScale(double scale, QPointF anchor)
{
    if (naturalSize().isEmpty())
        return;
    // The point under the anchor is taken in the size shown now, which,
    // fitted, follows the core's proportions rather than the scale.
    const QSize before = displayedSize();
    // The anchor is kept as a fraction of the picture: anchor x 500, corner 100, width 800 give
    // 0.5; doubled to 1600 wide, the corner moves to 500 - 800 = -300.
    const QPointF at((anchor.x() - m_origin.x()) / qMax(1, before.width()),
                     (anchor.y() - m_origin.y()) / qMax(1, before.height()));
    // The scale is clamped before the new size is taken, so the corner is placed for the scale
    // actually used.
    m_scale = qBound(smallestScale(), scale, largestScale());
    m_fitted = false;
    const QSize after = displayedSize();
    m_origin = QPointF(anchor.x() - at.x() * after.width(), anchor.y() - at.y() * after.height());
    // Clamping to the widget can pull the corner off the anchor, as when the picture gets smaller
    // than the widget and is centred.
    keepPictureInView();
    Q_EMIT zoomChanged(m_scale);
    update();
}

// A picture smaller than the widget stands in its middle; a larger one
// cannot be pulled past its edges.
void SlideView::keepPictureInView()
{
    const QSize shown = displayedSize();
    // With a 1000-wide widget and a 1600-wide picture the corner may lie between -600 and 0: 50
    // becomes 0 and -700 becomes -600; a picture that fits is centred whatever the corner was.
    const auto place = [](double origin, int picture, int view) {
        if (picture <= view)
            return double((view - picture) / 2);
        return qBound(double(view - picture), std::round(origin), 0.0);
    };
    m_origin = QPointF(place(m_origin.x(), shown.width(), width()), place(m_origin.y(), shown.height(), height()));
}

void SlideView::resizeEvent(QResizeEvent *)
{
    // A fitted view fits again at every resize; a zoomed one keeps its scale and is only held in
    // view.
    if (m_fitted)
        applyFit();
    else
        keepPictureInView();
}

QImage SlideView::drawVisiblePart(QRect part) const
{
    const QSize shown = displayedSize();
    const QColor background = backgroundColour(m_background);
    if (m_content.kind == EntryContent::Kind::Slide) {
        const std::optional<lv::SlidePicture> picture =
            lv::renderSlideImagePart(m_content.slide->slide, shown, part, background, nullptr);
        return picture ? picture->image : QImage();
    }
    if (m_content.kind != EntryContent::Kind::Bitmap)
        return QImage();
    // When the whole picture is in view, the bitmap is drawn by the core's fit, the same picture
    // the tests and the thumbnails compare against.
    if (part.size() == shown)
        return lv::fitBitmapImage(m_content.bitmap, shown, background, nullptr).value_or(QImage());
    // Larger than the view: only the pixels in view, zoomed in as blocks
    // (a person zooms in to see them), zoomed out smoothly.
    QImage picture(part.size(), background.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 1.0);
    // The whole bitmap is placed at the size shown, shifted by the part's corner, so only the
    // pixels falling inside the part reach the image.
    painter.drawImage(QRect(-part.topLeft(), shown), m_content.bitmap);
    return picture;
}

void SlideView::paintBackdrop(QPainter &painter, QRect area) const
{
    if (m_background != Background::Transparent) {
        painter.fillRect(area, backgroundColour(m_background));
        return;
    }
    constexpr int kSquare = 8;
    painter.fillRect(area, QColor(0xcc, 0xcc, 0xcc));
    // Rows start on a square's edge at or above the area and every other row is shifted by one
    // square; each dark square is clipped to the area, so repainting part of the widget keeps the
    // pattern aligned.
    for (int y = area.top() / kSquare * kSquare; y <= area.bottom(); y += kSquare)
        for (int x = area.left() / kSquare * kSquare + ((y / kSquare) % 2) * kSquare; x <= area.right(); x += 2 * kSquare)
            painter.fillRect(QRect(x, y, kSquare, kSquare) & area, QColor(0x99, 0x99, 0x99));
}

void SlideView::paintMessage(QPainter &painter, const QString &text) const
{
    // Black text only on white; over black and over the grey checkerboard the text is white.
    painter.setPen(m_background == Background::White ? Qt::black : Qt::white);
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void SlideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBackdrop(painter, rect());
    switch (m_content.kind) {
    case EntryContent::Kind::None:
        return;
    case EntryContent::Kind::Metafile:
        paintMessage(painter, QStringLiteral("This entry is a metafile: it is listed and can be extracted, "
                                             "but it is not drawn."));
        return;
    case EntryContent::Kind::Failed:
        paintMessage(painter, QStringLiteral("This entry cannot be shown: %1").arg(m_content.error));
        return;
    default:
        break;
    }
    const QSize shown = displayedSize();
    if (shown.isEmpty()) {
        paintMessage(painter, QStringLiteral("This entry has no size to draw at."));
        return;
    }
    const QRect placed(m_origin.toPoint(), shown);
    const QRect visible = placed & rect();
    if (visible.isEmpty())
        return;
    const QRect part = visible.translated(-placed.topLeft());
    // The core draws again only when the size shown or the visible part changed, or nothing is
    // cached; a repaint of the same view reuses m_rendered, and setBackground forces a new drawing
    // by clearing m_renderedSize.
    if (m_renderedSize != shown || m_renderedPart != part || m_rendered.isNull()) {
        m_rendered = drawVisiblePart(part);
        m_renderedSize = shown;
        m_renderedPart = part;
    }
    m_renderedRect = visible;
    painter.drawImage(visible.topLeft(), m_rendered);
}

void SlideView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        event->ignore();
        return;
    }
    // 120 units are one notch, so six notches up multiply the scale by 1.25^6, about 3.81, and a
    // negative delta zooms out.
    zoomAt(std::pow(kZoomStep, steps / 120.0), event->position());
    event->accept();
}

void SlideView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = event->pos();
    setCursor(Qt::ClosedHandCursor);
}

void SlideView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The corner moves by the mouse's step since the last event, and the last point is updated
    // each time, so steps are never counted twice; clamping keeps the picture within its edges.
    m_origin += event->pos() - m_dragFrom;
    m_dragFrom = event->pos();
    keepPictureInView();
    update();
}

void SlideView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    unsetCursor();
}

} // namespace lvview
