// The baseline of bench_render: a bare QPainter program that draws the lines
// and polygons of a file of drawing operations into a QImage and saves it as
// a PNG, the least a process drawing the same picture does.
//
// The file (QDataStream, Qt 5.15): the picture's width, height and
// background, the window's width and height, the viewport's x and y (the
// viewport is the window flipped upward, as a slide's Y axis is up), then
// operations: 0 and a colour (QRgb), 1 and a line (x1, y1, x2, y2), 2 and a
// polygon (a count, then the points), all qint32 but the colours.
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: barepainter OPERATIONS OUT.png\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_15);
    qint32 width = 0, height = 0, windowWidth = 0, windowHeight = 0, viewportX = 0, viewportY = 0;
    quint32 background = 0;
    in >> width >> height >> background >> windowWidth >> windowHeight >> viewportX >> viewportY;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(background));
    {
        QPainter painter(&image);
        painter.setWindow(0, 0, windowWidth, windowHeight);
        painter.setViewport(viewportX, viewportY, windowWidth, -windowHeight);
        QColor colour;
        while (!in.atEnd()) {
            qint32 kind = 0;
            in >> kind;
            if (kind == 0) {
                quint32 rgb = 0;
                in >> rgb;
                colour = QColor::fromRgb(rgb);
                painter.setPen(QPen(QBrush(colour), 1, Qt::SolidLine));
            } else if (kind == 1) {
                qint32 x1, y1, x2, y2;
                in >> x1 >> y1 >> x2 >> y2;
                const QLine line(x1, y1, x2, y2);
                painter.drawLines(&line, 1);
            } else {
                qint32 count = 0;
                in >> count;
                QPolygon polygon(count);
                for (QPoint &point : polygon) {
                    qint32 x, y;
                    in >> x >> y;
                    point = QPoint(x, y);
                }
                painter.setPen(QPen(QBrush(colour), 0, Qt::SolidLine));
                painter.setBrush(QBrush(colour, Qt::SolidPattern));
                painter.drawPolygon(polygon, Qt::OddEvenFill);
                painter.setPen(QPen(QBrush(colour), 1, Qt::SolidLine));
            }
        }
    }
    return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
