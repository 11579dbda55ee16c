// Laying text out as strokes (see stroketext_p.h).
#include "stroketext_p.h"

#include "hersheyfont_p.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <optional>

namespace lv {
inline namespace v2 {

namespace {

// The Hershey font files are laid out by ASCII, from the space on.
constexpr int kFirstCharacter = 32;
constexpr int kLastCharacter = 126;
// The advance of a character no font has, and of a Hershey space, which is
// as wide as a letter: CAD fonts space words narrower.
constexpr double kSpaceAdvance = 0.5;
// The fonts asked first for an outline, before any other installed font:
// one for Latin and the symbols, one for Chinese, Japanese and Korean.
const char *const kOutlineFamilies[] = {"DejaVu Sans", "WenQuanYi Micro Hei"};
// Where underlines and overlines run, in capitals' heights from the
// baseline.
constexpr double kUnderlineAt = -0.2;
constexpr double kOverlineAt = 1.2;
// The size outlines are asked at; they are scaled to the capitals' height.
constexpr double kOutlinePixels = 100;

std::optional<HersheyFont> loadFont(const char *name)
{
    QFile file(QStringLiteral(":/lvimages/fonts/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return HersheyFont::read(file.readAll(), nullptr);
}

// Greek in greeks.jhf stands on the places of the Latin letters A to X and
// a to x, in the order of the Greek alphabet, which Unicode follows but for
// the final sigma's place.
int greekIndex(char32_t c)
{
    const auto place = [](char32_t offset) { return int(offset > 0x11 ? offset - 1 : offset); };
    if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2)
        return 'A' - kFirstCharacter + place(c - 0x391);
    if (c == 0x3c2) // final sigma: the sigma
        c = 0x3c3;
    if (c >= 0x3b1 && c <= 0x3c9)
        return 'a' - kFirstCharacter + place(c - 0x3b1);
    return -1;
}

// Cyrillic in cyrillic.jhf (the complex Cyrillic, the only one the Hershey
// fonts have) stands on the places of the ASCII characters, mostly of the
// Latin letters that sound alike. Its capital Й is an И and its small э the
// capital Э, so those two are left to the installed fonts, as Ё and ё are.
int cyrillicIndex(char32_t c)
{
    // By Unicode from А (U+0410) to я (U+044F): the ASCII character whose
    // place the letter takes.
    static const char kPlaces[] = "ABVGD[HZI\0KLMNOPRSTYFX`JQW]$_CU^"
                                  "abvgd{hzieklmnoprstyfx%jqw|&~\0u}";
    if (c < 0x410 || c > 0x44f)
        return -1;
    const char place = kPlaces[c - 0x410];
    return place == '\0' ? -1 : place - kFirstCharacter;
}

StrokeGlyph fromHershey(const HersheyGlyph &h)
{
    StrokeGlyph glyph;
    glyph.advance = (h.right - h.left) / kHersheyCapHeight;
    for (const QPolygonF &stroke : h.strokes) {
        QPolygonF line;
        for (const QPointF &p : stroke)
            line << QPointF((p.x() - h.left) / kHersheyCapHeight, p.y() / kHersheyCapHeight);
        glyph.lines.push_back(line);
    }
    return glyph;
}

class GlyphCache
{
public:
    GlyphCache()
    {
        m_latin = loadFont("rowmans.jhf");
        m_greek = loadFont("greeks.jhf");
        m_cyrillic = loadFont("cyrillic.jhf");
    }

    bool hasHershey(char32_t c) const { return hersheyGlyph(c) != nullptr; }

    const StrokeGlyph &glyph(char32_t c)
    {
        const auto found = m_glyphs.constFind(c);
        if (found != m_glyphs.constEnd())
            return *found;
        StrokeGlyph glyph;
        if (c == ' ' || c == 0xa0)
            glyph.advance = kSpaceAdvance;
        else if (const HersheyGlyph *h = hersheyGlyph(c))
            glyph = fromHershey(*h);
        else
            glyph = outline(c);
        return *m_glyphs.insert(c, glyph);
    }

private:
    const HersheyGlyph *hersheyGlyph(char32_t c) const
    {
        if (c >= char32_t(kFirstCharacter) && c <= char32_t(kLastCharacter) && m_latin
            && int(c) - kFirstCharacter < m_latin->glyphCount())
            return &m_latin->glyph(int(c) - kFirstCharacter);
        const int greek = greekIndex(c);
        if (greek >= 0 && m_greek && greek < m_greek->glyphCount())
            return &m_greek->glyph(greek);
        const int cyrillic = cyrillicIndex(c);
        if (cyrillic >= 0 && m_cyrillic && cyrillic < m_cyrillic->glyphCount())
            return &m_cyrillic->glyph(cyrillic);
        return nullptr;
    }

    StrokeGlyph outline(char32_t c)
    {
        StrokeGlyph glyph;
        glyph.advance = kSpaceAdvance;
        // Installed fonts are known only to a GUI application.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return glyph;
        const QRawFont *font = fontFor(c);
        if (!font)
            return glyph;
        const QString text = QString::fromUcs4(&c, 1);
        const QVector<quint32> indexes = font->glyphIndexesForString(text);
        if (indexes.size() != 1)
            return glyph;
        const double capHeight = font->capHeight() > 0 ? font->capHeight() : font->ascent() * 0.7;
        const QVector<QPointF> advances = font->advancesForGlyphIndexes(indexes);
        glyph.advance = advances.value(0).x() / capHeight;
        glyph.closed = true;
        // Qt's outlines run downward from the baseline.
        for (const QPolygonF &ring : font->pathForGlyph(indexes[0]).toSubpathPolygons()) {
            QPolygonF line;
            for (const QPointF &p : ring)
                line << QPointF(p.x() / capHeight, -p.y() / capHeight);
            if (line.size() > 1 && line.first() == line.last())
                line.removeLast();
            if (line.size() > 1)
                glyph.lines.push_back(line);
        }
        return glyph;
    }

    const QRawFont *fontFor(char32_t c)
    {
        if (m_fonts.empty()) {
            QStringList families;
            for (const char *family : kOutlineFamilies)
                families << QLatin1String(family);
            for (const QString &family : QFontDatabase().families())
                if (!families.contains(family))
                    families << family;
            for (const QString &family : families) {
                QFont font(family);
                font.setPixelSize(int(kOutlinePixels));
                QRawFont raw = QRawFont::fromFont(font);
                if (raw.isValid() && raw.familyName() == family)
                    m_fonts.push_back(raw);
            }
        }
        for (const QRawFont &font : m_fonts)
            if (font.supportsCharacter(uint(c)))
                return &font;
        return nullptr;
    }

    std::optional<HersheyFont> m_latin, m_greek, m_cyrillic;
    std::vector<QRawFont> m_fonts;
    QHash<char32_t, StrokeGlyph> m_glyphs;
};

GlyphCache &glyphCache()
{
    // QRawFont is not shared between threads; each thread that draws text
    // keeps its own.
    thread_local GlyphCache cache;
    return cache;
}

} // namespace

const StrokeGlyph &strokeGlyph(char32_t character)
{
    return glyphCache().glyph(character);
}

bool hasHersheyGlyph(char32_t character)
{
    return glyphCache().hasHershey(character);
}

double StrokeLine::advanceOf(const QString &text, const StrokeStyle &style)
{
    double advance = 0;
    for (const char32_t c : text.toUcs4())
        advance += strokeGlyph(c).advance;
    return advance * style.height * style.widthFactor * style.tracking;
}

void StrokeLine::append(const QString &text, const StrokeStyle &style)
{
    const double slant = std::tan(std::clamp(style.oblique, -85.0, 85.0) * M_PI / 180);
    const double xScale = style.height * style.widthFactor;
    const double start = m_pen;
    for (const char32_t c : text.toUcs4()) {
        const StrokeGlyph &glyph = strokeGlyph(c);
        for (const QPolygonF &line : glyph.lines) {
            StrokePath path;
            path.closed = glyph.closed;
            path.colour = style.colour;
            path.points.reserve(line.size());
            for (const QPointF &p : line)
                path.points << QPointF(m_pen + (p.x() + p.y() * slant) * xScale, p.y() * style.height);
            m_paths.push_back(std::move(path));
        }
        m_pen += glyph.advance * xScale * style.tracking;
    }
    if (!text.isEmpty())
        m_capHeight = std::max(m_capHeight, style.height);
    const auto rule = [&](double at) {
        const double y = at * style.height, lean = at * slant * xScale;
        StrokePath path;
        path.points << QPointF(start + lean, y) << QPointF(m_pen + lean, y);
        path.colour = style.colour;
        m_paths.push_back(std::move(path));
    };
    if (style.underline && m_pen > start)
        rule(kUnderlineAt);
    if (style.overline && m_pen > start)
        rule(kOverlineAt);
}

} // namespace v2
} // namespace lv
