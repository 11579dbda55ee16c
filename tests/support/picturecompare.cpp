// Pictures compared by where they draw and in what colours (see
// picturecompare.h).
#include "picturecompare.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// How far apart the two pictures may put one edge (see expectSamePicture).
constexpr int kReach = 2;
// Levels a colour may stray where smoothed edges overlap or meet the edge of
// the picture: each smoothed edge rounds its blend to whole levels.
constexpr int kRounding = 8;

// The channels of the colours at most kReach pixels from (x, y), as a box:
// lowest and highest red, green and blue.
struct ColourBox {
    int low[3] = {255, 255, 255};
    int high[3] = {0, 0, 0};
    bool holds(QRgb c) const
    {
        const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int i = 0; i < 3; ++i)
            if (v[i] < low[i] - kRounding || v[i] > high[i] + kRounding)
                return false;
        return true;
    }
};

ColourBox around(const QImage &image, int x, int y)
{
    ColourBox box;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx) {
            if (!image.valid(x + dx, y + dy))
                continue;
            const QRgb c = image.pixel(x + dx, y + dy);
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int i = 0; i < 3; ++i) {
                box.low[i] = std::min(box.low[i], v[i]);
                box.high[i] = std::max(box.high[i], v[i]);
            }
        }
    return box;
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

void expectSamePicture(const QImage &drawn, const QImage &raster, QRgb background, const char *kind,
                       const std::string &name)
{
    ASSERT_EQ(drawn.size(), raster.size());
    QString fault;
    for (int y = 0; y < raster.height() && fault.isEmpty(); ++y)
        for (int x = 0; x < raster.width() && fault.isEmpty(); ++x) {
            const QRgb s = drawn.pixel(x, y);
            const QRgb r = raster.pixel(x, y);
            if (!around(raster, x, y).holds(s)) {
                fault = QStringLiteral("%4 pixel (%1, %2) is #%3, no mix of the raster colours around it")
                            .arg(x).arg(y).arg(s & 0xffffff, 6, 16, QLatin1Char('0')).arg(QLatin1String(kind));
                continue;
            }
            // Near the edges a line's counterpart may lie outside the picture.
            const bool nearEdge = x < kReach || y < kReach || x >= raster.width() - kReach
                                  || y >= raster.height() - kReach;
            if (nearEdge || qRgb(qRed(r), qGreen(r), qBlue(r)) == (background | 0xff000000))
                continue;
            bool found = false;
            for (int dy = -kReach; dy <= kReach && !found; ++dy)
                for (int dx = -kReach; dx <= kReach && !found; ++dx)
                    found = drawn.valid(x + dx, y + dy)
                            && 4 * distance(drawn.pixel(x + dx, y + dy), background) >= distance(r, background);
            if (!found)
                fault = QStringLiteral("raster pixel (%1, %2) #%3 has no %4 pixel of its colour near it")
                            .arg(x).arg(y).arg(r & 0xffffff, 6, 16, QLatin1Char('0')).arg(QLatin1String(kind));
        }
    if (fault.isEmpty())
        return;
    const QString base = QDir::temp().filePath(QString::fromStdString(name));
    drawn.save(base + QStringLiteral("-drawn.png"));
    raster.save(base + QStringLiteral("-raster.png"));
    ADD_FAILURE() << fault.toStdString() << "; pictures: " << base.toStdString() << "-drawn.png and -raster.png";
}

