// Reading Hershey fonts (see hersheyfont_p.h).
#include "hersheyfont_p.h"

namespace lv {
inline namespace v2 {

namespace {

// The format writes the count in three digits.
constexpr int kMaxVertices = 999;
// The occidental sets hold a few hundred glyphs; a file of more is no font.
constexpr int kMaxGlyphs = 4096;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

} // namespace

std::optional<HersheyFont> HersheyFont::read(const QByteArray &bytes, QString *error)
{
    HersheyFont font;
    int at = 0;
    const int size = bytes.size();
    const auto failAt = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("glyph %1: %2").arg(font.m_glyphs.size() + 1).arg(why);
        return std::nullopt;
    };
    for (;;) {
        while (at < size && isLineEnd(bytes[at]))
            ++at;
        if (at >= size)
            break;
        if (font.glyphCount() >= kMaxGlyphs)
            return failAt(QStringLiteral("the font holds more glyphs than any Hershey font"));
        if (size - at < 8)
            return failAt(QStringLiteral("its number and vertex count are cut short"));
        bool countRead = false;
        const int count = bytes.mid(at + 5, 3).trimmed().toInt(&countRead);
        if (!countRead || count < 1 || count > kMaxVertices)
            return failAt(QStringLiteral("its vertex count is not a number from 1 to %1").arg(kMaxVertices));
        at += 8;
        // The pairs, with the line ends that break long glyphs left out.
        QByteArray pairs;
        pairs.reserve(2 * count);
        while (pairs.size() < 2 * count && at < size) {
            if (!isLineEnd(bytes[at]))
                pairs += bytes[at];
            ++at;
        }
        if (pairs.size() < 2 * count)
            return failAt(QStringLiteral("its vertices are cut short"));
        HersheyGlyph glyph;
        glyph.left = pairs[0] - 'R';
        glyph.right = pairs[1] - 'R';
        QPolygonF stroke;
        for (int i = 1; i < count; ++i) {
            const char x = pairs[2 * i], y = pairs[2 * i + 1];
            if (x == ' ' && y == 'R') {
                if (!stroke.isEmpty())
                    glyph.strokes.push_back(stroke);
                stroke.clear();
                continue;
            }
            // Rows run downward in the file; the baseline becomes y = 0.
            stroke << QPointF(x - 'R', kHersheyBaseline - (y - 'R'));
        }
        if (!stroke.isEmpty())
            glyph.strokes.push_back(stroke);
        font.m_glyphs.push_back(std::move(glyph));
    }
    if (font.m_glyphs.empty())
        return failAt(QStringLiteral("the font holds no glyph"));
    return font;
}

} // namespace v2
} // namespace lv
