// Reading a Hershey font in James Hurt's .jhf form: one glyph after another,
// each a five-digit number, a three-digit count of vertices and that many
// pairs of characters, every coordinate its offset from 'R'. The first pair
// is the glyph's left and right bounds; " R" lifts the pen. Long glyphs run
// on over line ends, which are not part of the pairs.
#ifndef LV_HERSHEYFONT_P_H
#define LV_HERSHEYFONT_P_H

#include <QByteArray>
#include <QPolygonF>
#include <QString>

#include <optional>
#include <vector>

namespace lv {
inline namespace v2 {

// The simplex fonts' capitals reach from row -12 down to the baseline at
// row 9: 21 units, the height a text's height stands for.
constexpr double kHersheyCapHeight = 21;
constexpr double kHersheyBaseline = 9;

struct HersheyGlyph {
    double left = 0, right = 0;     // the bounds the font spaces it by
    std::vector<QPolygonF> strokes; // pen-down runs, y upward, baseline at 0
};

class HersheyFont
{
public:
    // The font in bytes; none, with the sentence that says which glyph is
    // malformed in *error.
    static std::optional<HersheyFont> read(const QByteArray &bytes, QString *error);
    int glyphCount() const { return int(m_glyphs.size()); }
    const HersheyGlyph &glyph(int index) const { return m_glyphs[size_t(index)]; }

private:
    std::vector<HersheyGlyph> m_glyphs;
};

} // namespace v2
} // namespace lv

#endif
