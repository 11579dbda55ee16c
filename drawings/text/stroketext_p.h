// Text drawn as strokes, the way CAD programs draw their line fonts: each
// character a glyph of the Hershey fonts (Latin and Greek simplex, Cyrillic
// complex), and every character they lack the outline of an installed
// font's glyph, drawn as closed lines. A StrokeLine lays runs of characters along one baseline, in
// units where a run's height is its capitals' height.
#ifndef LV_STROKETEXT_P_H
#define LV_STROKETEXT_P_H

#include <QPolygonF>
#include <QString>

#include <vector>

namespace lv {
inline namespace v2 {

// One character in units of its capitals' height, from the start of its
// advance on the baseline, y upward.
struct StrokeGlyph {
    std::vector<QPolygonF> lines;
    bool closed = false; // outlines are closed, Hershey strokes open
    double advance = 0;
};

// The glyph of a character (a code point); none drawn, with the advance of
// a space, for one that neither the Hershey fonts nor an installed font
// has. The fonts are read once a thread.
const StrokeGlyph &strokeGlyph(char32_t character);
// Whether the Hershey fonts draw the character (and no installed font's
// outline stands in for it).
bool hasHersheyGlyph(char32_t character);

// How a run of characters looks.
struct StrokeStyle {
    double height = 1;      // of capitals
    double widthFactor = 1; // stretches the glyphs and their advances
    double oblique = 0;     // degrees the upright strokes lean to the right
    double tracking = 1;    // multiplies the advances
    bool underline = false, overline = false;
    int colour = -1;        // a slide palette index, or none for the text's own
};

struct StrokePath {
    QPolygonF points;
    bool closed = false;
    int colour = -1;
};

class StrokeLine
{
public:
    void append(const QString &text, const StrokeStyle &style);
    // The advance of text in style, without laying it.
    static double advanceOf(const QString &text, const StrokeStyle &style);
    const std::vector<StrokePath> &paths() const { return m_paths; }
    // From the start of the line to the end of its last advance.
    double width() const { return m_pen; }
    // The tallest capitals of its runs; 0 while it has none.
    double capHeight() const { return m_capHeight; }
    bool isEmpty() const { return m_pen == 0 && m_paths.empty(); }

private:
    std::vector<StrokePath> m_paths;
    double m_pen = 0;
    double m_capHeight = 0;
};

} // namespace v2
} // namespace lv

#endif
