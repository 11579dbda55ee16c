// Pictures compared by where they draw and in what colours (see
// picturecompare.h).
#include "picturecompare.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Levels a colour may stray where smoothed edges overlap or meet the edge of
// the picture: each smoothed edge rounds its blend to whole levels.
constexpr int kRounding = 8;

// The channels of the colours at most reach pixels from each pixel, as a
// box: lowest and highest red, green and blue, worked out for the whole
// picture at once (a box's lowest is the lowest of the rows' lowest).
class ColourBoxes
{
public:
    ColourBoxes(const QImage &image, int reach) : m_width(image.width())
    {
        const size_t pixels = size_t(image.width()) * size_t(image.height());
        for (int channel = 0; channel < 3; ++channel) {
            std::vector<uint8_t> values(pixels);
            for (int y = 0; y < image.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    values[size_t(y) * size_t(m_width) + size_t(x)] = uint8_t(line[x] >> (16 - 8 * channel));
            }
            m_low[channel] = spread(values, image.size(), reach, [](uint8_t p, uint8_t q) { return std::min(p, q); });
            m_high[channel] = spread(values, image.size(), reach, [](uint8_t p, uint8_t q) { return std::max(p, q); });
        }
    }

    bool holds(int x, int y, QRgb c) const
    {
        const size_t at = size_t(y) * size_t(m_width) + size_t(x);
        const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int i = 0; i < 3; ++i)
            if (v[i] < m_low[i][at] - kRounding || v[i] > m_high[i][at] + kRounding)
                return false;
        return true;
    }

private:
    // pick over every window of reach either way, along rows, then columns.
    template <class Pick>
    static std::vector<uint8_t> spread(const std::vector<uint8_t> &values, QSize size, int reach, Pick pick)
    {
        const int w = size.width(), h = size.height();
        std::vector<uint8_t> rows(values.size()), out(values.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t v = values[size_t(y) * size_t(w) + size_t(x)];
                for (int dx = std::max(-reach, -x); dx <= reach && x + dx < w; ++dx)
                    v = pick(v, values[size_t(y) * size_t(w) + size_t(x + dx)]);
                rows[size_t(y) * size_t(w) + size_t(x)] = v;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t v = rows[size_t(y) * size_t(w) + size_t(x)];
                for (int dy = std::max(-reach, -y); dy <= reach && y + dy < h; ++dy)
                    v = pick(v, rows[size_t(y + dy) * size_t(w) + size_t(x)]);
                out[size_t(y) * size_t(w) + size_t(x)] = v;
            }
        return out;
    }

    int m_width;
    std::vector<uint8_t> m_low[3];
    std::vector<uint8_t> m_high[3];
};

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

void expectSamePicture(const QImage &drawn, const QImage &raster, QRgb background, const char *kind,
                       const std::string &name, int reach)
{
    ASSERT_EQ(drawn.size(), raster.size());
    QString fault;
    const ColourBoxes around(raster, reach);
    for (int y = 0; y < raster.height() && fault.isEmpty(); ++y)
        for (int x = 0; x < raster.width() && fault.isEmpty(); ++x) {
            const QRgb s = drawn.pixel(x, y);
            const QRgb r = raster.pixel(x, y);
            // Near the edges a line's counterpart may lie outside the picture.
            const bool nearEdge = x < reach || y < reach || x >= raster.width() - reach
                                  || y >= raster.height() - reach;
            const bool blank = (s | 0xff000000) == (background | 0xff000000);
            if (!(nearEdge && blank) && !around.holds(x, y, s)) {
                fault = QStringLiteral("%4 pixel (%1, %2) is #%3, no mix of the raster colours around it")
                            .arg(x).arg(y).arg(s & 0xffffff, 6, 16, QLatin1Char('0')).arg(QLatin1String(kind));
                continue;
            }
            if (nearEdge || qRgb(qRed(r), qGreen(r), qBlue(r)) == (background | 0xff000000))
                continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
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

