// The selected entry drawn large: fitted to the widget, or zoomed about a
// point and panned. Slides are drawn by the core at the size shown, and only
// the part that is visible, so that zooming in never asks for a picture
// larger than the widget.
#ifndef LVVIEW_SLIDEVIEW_H
#define LVVIEW_SLIDEVIEW_H

#include "openedfile.h"

#include <QImage>
#include <QWidget>

namespace lvview {

enum class Background {
    Black,
    White,
    Transparent, // a checkerboard shows through
};
QColor backgroundColour(Background background);
QString backgroundName(Background background);
Background backgroundFromName(const QString &name);

class SlideView : public QWidget
{
    Q_OBJECT
public:
    explicit SlideView(QWidget *parent = nullptr);

    void setContent(const EntryContent &content);
    const EntryContent &content() const { return m_content; }
    void setBackground(Background background);
    Background background() const { return m_background; }

    // Pixels shown per dot of the slide (or pixel of the bitmap).
    double scale() const { return m_scale; }
    bool isFitted() const { return m_fitted; }
    // The size the whole picture is shown at, and where its corner lies.
    QSize displayedSize() const;
    QPoint pictureOrigin() const { return m_origin.toPoint(); }
    // The picture drawn by the last paint (the visible part of the whole
    // picture), and where in the widget it was drawn.
    QImage renderedPicture() const { return m_rendered; }
    QRect renderedRect() const { return m_renderedRect; }
    // The size of the entry at one to one, as naturalPictureSize gives it.
    QSize naturalSize() const;
    QSize sizeHint() const override { return QSize(640, 480); }

public Q_SLOTS:
    void zoomIn();
    void zoomOut();
    void fitToWindow();
    void oneToOne();
    // Zooms by factor keeping the picture's point under anchor where it is.
    void zoomAt(double factor, QPointF anchor);

Q_SIGNALS:
    void zoomChanged(double scale);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyFit();
    void setScale(double scale, QPointF anchor);
    void keepPictureInView();
    double fittedScale() const;
    double largestScale() const;
    double smallestScale() const;
    // The visible part of the picture, drawn by the core.
    QImage drawVisiblePart(QRect part) const;
    void paintBackdrop(QPainter &painter, QRect area) const;
    void paintMessage(QPainter &painter, const QString &text) const;

    EntryContent m_content;
    Background m_background = Background::Black;
    double m_scale = 1.0;
    bool m_fitted = true;
    QPointF m_origin; // the picture's top-left corner in the widget
    QPoint m_dragFrom;
    bool m_dragging = false;
    QImage m_rendered;
    QRect m_renderedRect;
    // What m_rendered was drawn for, so that a repaint of the same view
    // does not draw again.
    QSize m_renderedSize;
    QRect m_renderedPart;
};

} // namespace lvview

#endif
