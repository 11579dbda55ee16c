// Laying DXF text out as strokes (see dxftext_p.h).
//
// Simplified where the format is rich: MTEXT's fonts (\f), stacking (\S,
// drawn as a/b on the line), inline alignment (\A), paragraph settings (\p)
// and columns are not followed; lines wrap at spaces only; ByBlock and
// ByLayer colours inside MTEXT take the entity's own; a rotated MTEXT
// without a direction turns in the world's XY plane.
#include "dxftext_p.h"

#include "drawings/palettematch_p.h"

#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lv {
inline namespace v2 {

namespace {

// The height of text that neither it nor its style gives ($TEXTSIZE's
// default).
constexpr double kDefaultHeight = 2.5;
// CAD programs set MTEXT's lines 5/3 of its height apart, times group 44.
constexpr double kLineSpacing = 5.0 / 3.0;
// The depth of descenders, in capitals' heights: where TEXT's "bottom"
// alignment puts the baseline above the point.
constexpr double kDescent = 1.0 / 3.0;
// Bounds on what one text may ask for: nested MTEXT groups, and a factor
// or height taken from its codes.
constexpr int kMaxGroupDepth = 64;
constexpr double kMaxFactor = 100;

const char32_t kDegree = 0xb0, kPlusMinus = 0xb1, kDiameter = 0x2300;
// Stand-ins for %%u and %%o in decoded text, from Unicode's private use
// area, which no drawing's text draws.
const char16_t kUnderlineToggle = 0xe000, kOverlineToggle = 0xe001;

// True when text has count hex digits from index from on; a non-ASCII character is tested as 'g',
// which std::isxdigit rejects, and a run that would pass the end of the string fails at once.
bool isHexDigits(const QString &text, int from, int count)
{
    if (from + count > text.size())
        return false;
    for (int i = from; i < from + count; ++i)
        if (!std::isxdigit(text[i].unicode() < 128 ? text[i].toLatin1() : 'g'))
            return false;
    return true;
}

// Lets a NaN or infinite group value fall back: finiteOr(NaN, 1) is 1, finiteOr(0.8, 1) is 0.8.
double finiteOr(double value, double otherwise)
{
    return std::isfinite(value) ? value : otherwise;
}

// The text's own style when its index is in range, else the table's STANDARD entry, else null,
// after which callers use built-in defaults.
const DxfTextStyle *styleOf(const DxfDrawing &drawing, const DxfText &text)
{
    if (text.style >= 0 && size_t(text.style) < drawing.textStyles.size())
        return &drawing.textStyles[size_t(text.style)];
    const auto standard = drawing.textStyleIndex.constFind("STANDARD");
    return standard != drawing.textStyleIndex.constEnd() ? &drawing.textStyles[*standard] : nullptr;
}

// The style a text starts in: its own values, else its text style's.
StrokeStyle baseStyle(const DxfDrawing &drawing, const DxfText &text, bool widthIsFactor)
{
    const DxfTextStyle *style = styleOf(drawing, text);
    StrokeStyle s;
    // The first positive height wins: text 0 and style 0 give 2.5; text 0 and style 4 give 4.
    s.height = text.height > 0 ? text.height : style && style->height > 0 ? style->height : kDefaultHeight;
    // Only TEXT-like entities read group 41 as a width factor; layMText passes false because its
    // group 41 is the column width, so it takes the style's factor alone.
    const double width = widthIsFactor ? finiteOr(text.width, style ? style->widthFactor : 1)
                                       : (style ? style->widthFactor : 1);
    // A factor that is not positive or exceeds kMaxFactor falls back to 1: 250 becomes 1, 0.7
    // stays.
    s.widthFactor = width > 0 && width <= kMaxFactor ? width : 1;
    s.oblique = finiteOr(text.oblique, style ? style->oblique : 0);
    return s;
}

DxfPoint scaled(DxfPoint p, double s) { return {p.x * s, p.y * s, p.z * s}; }
double lengthOf(DxfPoint p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// Rewrites every point of every path in place.
void transform(std::vector<StrokePath> &paths, const std::function<QPointF(QPointF)> &map)
{
    for (StrokePath &path : paths)
        for (QPointF &p : path.points)
            p = map(p);
}

// Lays out one line: the content is cut into runs at the toggle characters, each toggle flipping
// underline or overline for what follows; then groups 72 and 73 pick the anchor, offsets or
// stretch, and mirroring.
DxfTextLayout layLine(const DxfDrawing &drawing, const DxfEntity &entity, const QString &content)
{
    const DxfText &text = drawing.texts[entity.data];
    StrokeStyle style = baseStyle(drawing, text, true);
    StrokeLine line;
    QString run;
    for (const QChar c : content) {
        if (c != kUnderlineToggle && c != kOverlineToggle) {
            run += c;
            continue;
        }
        // The run before a toggle keeps the old style; the toggle character itself is never drawn.
        line.append(run, style);
        run.clear();
        if (c == kUnderlineToggle)
            style.underline = !style.underline;
        else
            style.overline = !style.overline;
    }
    line.append(run, style);

    DxfTextLayout layout;
    layout.paths = line.paths();
    // Toggles change no height, so the height after the loop is still the base height.
    const double width = line.width(), height = style.height;
    double angle = text.rotation * M_PI / 180;
    double xScale = 1, yScale = 1, dx = 0, dy = 0;
    DxfPoint origin = text.at;
    const int horizontal = text.horizontal, vertical = text.vertical;
    // Horizontal 3 and 5 without a second point fall through to the else branch, which leaves them
    // left-aligned at the first point.
    const bool between = (horizontal == 3 || horizontal == 5) && text.hasSecond;
    if (between) {
        // Aligned and fit text runs from its point to the second; aligned
        // keeps its proportions, fit only stretches.
        const DxfPoint run{text.second.x - text.at.x, text.second.y - text.at.y, 0};
        const double length = lengthOf(run);
        if (length > 0 && width > 0) {
            angle = std::atan2(run.y, run.x);
            xScale = length / width;
            yScale = horizontal == 3 ? xScale : 1;
        }
    } else {
        // Any alignment but left-on-baseline anchors at the second point when one was read.
        if ((horizontal != 0 || vertical != 0) && text.hasSecond)
            origin = text.second;
        if (horizontal == 1 || horizontal == 4)
            dx = -width / 2;
        else if (horizontal == 2)
            dx = -width;
        // With height 3: vertical 1 raises the line by 1, vertical 2 (or horizontal 4 with
        // vertical 0) lowers it by 1.5, vertical 3 by 3.
        if (vertical == 1)
            dy = kDescent * height;
        else if (vertical == 2 || (horizontal == 4 && vertical == 0))
            dy = -height / 2;
        else if (vertical == 3)
            dy = -height;
    }
    // Backward (2) and upside-down (4) text is mirrored about its point.
    const double mirrorX = text.flags & 2 ? -1 : 1, mirrorY = text.flags & 4 ? -1 : 1;
    // Scaling and alignment come before mirroring, so a mirrored line flips about the anchor point
    // rather than about its own start.
    transform(layout.paths, [&](QPointF p) {
        return QPointF(mirrorX * (p.x() * xScale + dx), mirrorY * (p.y() * yScale + dy));
    });
    layout.frame.origin = origin;
    // The frame lies in the text's own plane, turned by the rotation or by the direction between
    // the two points.
    layout.frame.xAxis = {std::cos(angle), std::sin(angle), 0};
    layout.frame.yAxis = {-std::sin(angle), std::cos(angle), 0};
    return layout;
}

// MTEXT's text as paragraphs of runs.
struct Piece {
    QString text;
    StrokeStyle style;
};
using Paragraph = std::vector<Piece>;

// Reads a code's number: a trailing x or X marks it relative and is cut off. " 2x" gives 2 with
// relative true; "abc" gives current with relative false.
double codeValue(const QString &value, double current, bool *relative)
{
    QString number = value.trimmed();
    *relative = number.endsWith(QLatin1Char('x'), Qt::CaseInsensitive);
    if (*relative)
        number.chop(1);
    bool read = false;
    const double v = number.toDouble(&read);
    return read && std::isfinite(v) ? v : current;
}

// Walks the content once, keeping the current style and a stack of styles saved at each '{'.
// Characters go through add, paragraph breaks start a new Paragraph, and codes change the style or
// are skipped.
std::vector<Paragraph> mtextParagraphs(const QString &content, const StrokeStyle &base)
{
    std::vector<Paragraph> paragraphs(1);
    std::vector<StrokeStyle> stack;
    StrokeStyle style = base;
    const auto add = [&](const QString &text) {
        Paragraph &paragraph = paragraphs.back();
        // A new piece starts only when some style field differs, so a code that changes nothing
        // keeps the run in one piece.
        if (!paragraph.empty() && paragraph.back().style.height == style.height
            && paragraph.back().style.widthFactor == style.widthFactor && paragraph.back().style.oblique == style.oblique
            && paragraph.back().style.tracking == style.tracking && paragraph.back().style.underline == style.underline
            && paragraph.back().style.overline == style.overline && paragraph.back().style.colour == style.colour)
            paragraph.back().text += text;
        else
            paragraph.push_back({text, style});
    };
    const int size = content.size();
    // The argument of a code, up to its ';', and the index after it.
    const auto argument = [&](int from, int *next) {
        // Without a ';' the argument runs to the end and next becomes size, which ends the walk.
        // For "\H2.5;ab" from index 2 it returns "2.5" and next is 7.
        const int end = content.indexOf(QLatin1Char(';'), from);
        *next = end < 0 ? size : end + 1;
        return content.mid(from, (end < 0 ? size : end) - from);
    };
    for (int i = 0; i < size;) {
        const QChar c = content[i];
        if (c == QLatin1Char('{')) {
            // Past 64 open groups a '{' saves nothing; a '}' with nothing saved is ignored.
            if (stack.size() < size_t(kMaxGroupDepth))
                stack.push_back(style);
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (!stack.empty()) {
                style = stack.back();
                stack.pop_back();
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('^') && i + 1 < size) {
            const QChar n = content[i + 1];
            if (n == QLatin1Char('I'))
                add(QStringLiteral(" "));
            else if (n == QLatin1Char('J'))
                paragraphs.emplace_back();
            else if (n == QLatin1Char(' '))
                add(QStringLiteral("^"));
            i += 2;
            continue;
        }
        // Plain characters, and a backslash that ends the text, are drawn as themselves.
        if (c != QLatin1Char('\\') || i + 1 >= size) {
            add(QString(c));
            ++i;
            continue;
        }
        // A character outside Latin-1 reads as 0 here and so takes the default case.
        const char code = content[i + 1].toLatin1();
        // Codes without an argument resume two characters on; those with one move next past their
        // ';' through argument.
        int next = i + 2;
        bool relative = false;
        switch (code) {
        case 'P':
        case 'N': paragraphs.emplace_back(); break;
        // The no-break space stays inside a word, since wrapped splits at ' ' only.
        case '~': add(QString(QChar(0xa0))); break;
        case '\\':
        case '{':
        case '}': add(QString(QLatin1Char(code))); break;
        case 'L': style.underline = true; break;
        case 'l': style.underline = false; break;
        case 'O': style.overline = true; break;
        case 'o': style.overline = false; break;
        case 'H': {
            const double v = codeValue(argument(i + 2, &next), style.height, &relative);
            // At height 3, "\H2x;" gives 6 and "\H5;" gives 5; a result that is not positive or
            // passes 100 times the base height is ignored.
            const double height = relative ? style.height * v : v;
            if (height > 0 && height <= base.height * kMaxFactor)
                style.height = height;
            break;
        }
        case 'W': {
            // Same rules as \H, bounded by kMaxFactor itself rather than by the base.
            const double v = codeValue(argument(i + 2, &next), style.widthFactor, &relative);
            const double factor = relative ? style.widthFactor * v : v;
            if (factor > 0 && factor <= kMaxFactor)
                style.widthFactor = factor;
            break;
        }
        // The oblique angle is taken as read, without a bound.
        case 'Q': style.oblique = codeValue(argument(i + 2, &next), style.oblique, &relative); break;
        case 'T': {
            // Tracking takes the number itself whether or not it ends in x, kept only within (0,
            // 100].
            const double v = codeValue(argument(i + 2, &next), style.tracking, &relative);
            if (v > 0 && v <= kMaxFactor)
                style.tracking = v;
            break;
        }
        case 'C': {
            // Only indexes 1 to 255 are kept; anything else, 0 and 256 included, becomes -1, as
            // does an unreadable number.
            const int aci = int(codeValue(argument(i + 2, &next), -1, &relative));
            style.colour = aci >= 1 && aci <= 255 ? aci : -1;
            break;
        }
        case 'c': {
            // Written as blue, green, red from the high byte down.
            const qint64 bgr = qint64(codeValue(argument(i + 2, &next), -1, &relative));
            // Example: "\c255;" gives red 255, green 0, blue 0 before the nearest palette colour
            // is found; a negative or unreadable value gives -1.
            style.colour = bgr >= 0 ? nearestPaletteColour(qRgb(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff))
                                    : -1;
            break;
        }
        case 'S': {
            // Both "1^2" and "1#2" are drawn as "1/2", the same as "1/2" itself.
            QString stacked = argument(i + 2, &next);
            stacked.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
            add(stacked);
            break;
        }
        case 'f':
        case 'F':
        case 'A':
        // These codes' arguments are consumed so they are not drawn.
        case 'p': argument(i + 2, &next); break;
        default: break; // codes without an argument that change nothing drawn (\K, \k, ...)
        }
        // Every branch moves i forward, at least one character, so the walk ends.
        i = next;
    }
    return paragraphs;
}

// A paragraph cut into lines no wider than width (none when 0), at spaces.
std::vector<StrokeLine> wrapped(const Paragraph &paragraph, double width)
{
    // Words and the spaces between them, each with its style.
    std::vector<Piece> words;
    // Each space becomes an entry of its own, and a word in two styles becomes two entries: "ab
    // cd" gives "ab", " ", " ", "cd".
    for (const Piece &piece : paragraph) {
        QString word;
        for (const QChar c : piece.text) {
            const bool space = c == QLatin1Char(' ');
            if (space || (!word.isEmpty() && word.back() == QLatin1Char(' '))) {
                if (!word.isEmpty())
                    words.push_back({word, piece.style});
                word.clear();
            }
            word += c;
        }
        if (!word.isEmpty())
            words.push_back({word, piece.style});
    }
    // One empty line to start with, so an empty paragraph still takes a line's place when layMText
    // spaces them.
    std::vector<StrokeLine> lines(1);
    std::vector<Piece> pending; // the spaces since the last word
    double used = 0;
    for (const Piece &word : words) {
        // Spaces wait for the next word: those at a paragraph's end are never drawn, and those
        // before a wrapped word are dropped.
        if (word.text.startsWith(QLatin1Char(' '))) {
            pending.push_back(word);
            continue;
        }
        double spaces = 0;
        for (const Piece &space : pending)
            spaces += StrokeLine::advanceOf(space.text, space.style);
        const double advance = StrokeLine::advanceOf(word.text, word.style);
        // used > 0 keeps a word wider than the column on a line of its own instead of making empty
        // lines. Width 10, used 6, spaces 1, word 4: 11 > 10, so the word starts a new line with
        // used 4.
        if (width > 0 && used > 0 && used + spaces + advance > width) {
            lines.emplace_back();
            used = 0;
        } else {
            for (const Piece &space : pending)
                lines.back().append(space.text, space.style);
            used += spaces;
        }
        pending.clear();
        lines.back().append(word.text, word.style);
        used += advance;
    }
    return lines;
}

// Gathers the wrapped lines of every paragraph, stacks their baselines downward from the top,
// shifts them for the attachment point, and builds a frame from the rotation or direction and the
// extrusion.
DxfTextLayout layMText(const DxfDrawing &drawing, const DxfEntity &entity, const QString &content)
{
    const DxfText &text = drawing.texts[entity.data];
    const StrokeStyle base = baseStyle(drawing, text, false);
    // A column width of 0 turns wrapping off.
    const double column = std::isfinite(text.width) && text.width > 0 ? text.width : 0;
    std::vector<StrokeLine> lines;
    for (const Paragraph &paragraph : mtextParagraphs(content, base))
        for (StrokeLine &line : wrapped(paragraph, column))
            lines.push_back(std::move(line));

    const int attachment = text.flags >= 1 && text.flags <= 9 ? text.flags : 1;
    // Attachments 1 to 9 form a 3 by 3 grid read row by row: 5 gives across 1 and down 1, 9 gives
    // across 2 and down 2.
    const int across = (attachment - 1) % 3, down = (attachment - 1) / 3;
    // Group 44 scales the 5/3 spacing only within (0, 100]; any other value counts as 1.
    const double spacing = kLineSpacing * (text.lineSpacing > 0 && text.lineSpacing <= kMaxFactor ? text.lineSpacing : 1);
    std::vector<double> baselines;
    double baseline = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double cap = lines[i].capHeight() > 0 ? lines[i].capHeight() : base.height;
        // The first baseline sits one cap height below the top, each later one spacing times its
        // own cap height below the last; two lines of cap 3 at factor 1 give -3 and -8. A line
        // with no cap height, an empty one say, uses the base height.
        baseline -= i == 0 ? cap : spacing * cap;
        baselines.push_back(baseline);
    }
    // baseline is now the last line's, so bottom rows lift the block by all of it: -3 and -8
    // become 5 and 0, putting the last baseline on the point.
    const double dy = down == 0 ? 0 : down == 1 ? -baseline / 2 : -baseline;
    DxfTextLayout layout;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double w = lines[i].width();
        // Each line is aligned on its own width, so lines of different widths line up on the same
        // side or centre.
        const double dx = across == 0 ? 0 : across == 1 ? -w / 2 : -w;
        for (StrokePath path : lines[i].paths()) {
            for (QPointF &p : path.points)
                p += QPointF(dx, baselines[i] + dy);
            layout.paths.push_back(std::move(path));
        }
    }
    layout.frame.world = true;
    layout.frame.origin = text.at;
    DxfPoint x{std::cos(text.rotation * M_PI / 180), std::sin(text.rotation * M_PI / 180), 0};
    // Group 11 here is a direction, not a point; a nonzero one overrides the rotation and is
    // scaled to unit length.
    if (text.hasSecond && lengthOf(text.second) > 0)
        x = scaled(text.second, 1 / lengthOf(text.second));
    DxfPoint normal{0, 0, 1};
    if (entity.extrusion >= 0 && lengthOf(drawing.extrusions[size_t(entity.extrusion)]) > 0)
        normal = drawing.extrusions[size_t(entity.extrusion)];
    // y is the normal crossed with x; if x is parallel to the normal the cross is zero and x
    // turned a quarter in XY is used instead.
    DxfPoint y{normal.y * x.z - normal.z * x.y, normal.z * x.x - normal.x * x.z, normal.x * x.y - normal.y * x.x};
    y = lengthOf(y) > 0 ? scaled(y, 1 / lengthOf(y)) : DxfPoint{-x.y, x.x, 0};
    layout.frame.xAxis = x;
    layout.frame.yAxis = y;
    return layout;
}

} // namespace

void DxfTextGroups::take(const DxfGroup &g)
{
    // An attribute of several lines carries an MTEXT of its own after a
    // 101 group, whose groups repeat the attribute's codes.
    if (m_embedded)
        return;
    // Codes 70, 73 and 74 mean different things for attributes, MTEXT and TEXT, so the entity's
    // kind is checked before they are read.
    const bool attribute = m_entity.kind == DxfKind::Attrib || m_entity.kind == DxfKind::Attdef;
    const bool mtext = m_entity.kind == DxfKind::MText;
    switch (g.code) {
    case 101: m_embedded = true; break;
    case 10: m_text.at.x = g.real; break;
    case 20: m_text.at.y = g.real; break;
    case 30: m_text.at.z = g.real; break;
    // Only 11 or 21 marks a second point; 31 alone leaves hasSecond unset.
    case 11: m_text.second.x = g.real, m_text.hasSecond = true; break;
    case 21: m_text.second.y = g.real, m_text.hasSecond = true; break;
    case 31: m_text.second.z = g.real; break;
    case 40: m_text.height = g.real; break;
    case 41: m_text.width = g.real; break;
    case 51: m_text.oblique = g.real; break;
    case 50: m_text.rotation = g.real; break;
    case 44: m_text.lineSpacing = g.real; break;
    // Integer groups are clamped into the ranges the layout code switches on.
    case 71: m_text.flags = qint16(qBound<qint64>(0, g.integer, 255)); break;
    case 72: m_text.horizontal = qint16(qBound<qint64>(0, g.integer, 5)); break;
    case 73:
        // Attributes keep their field length here and their alignment in 74.
        if (!attribute && !mtext)
            m_text.vertical = qint16(qBound<qint64>(0, g.integer, 3));
        break;
    case 74:
        if (attribute)
            m_text.vertical = qint16(qBound<qint64>(0, g.integer, 3));
        break;
    case 70:
        if (attribute)
            m_attributeFlags = g.integer;
        break;
    // For MTEXT, group 3 chunks come before the final group 1, and finish joins them in that
    // order.
    case 1: m_value = g.text(); break;
    case 2: m_tag = g.text(); break;
    case 3:
        if (mtext)
            m_chunks += g.text();
        break;
    }
}

// Must run after every group is taken, since it builds the content from the value, tag and chunks
// gathered.
void DxfTextGroups::finish()
{
    // A definition shows its tag in the drawing that defines it.
    m_text.content = m_entity.kind == DxfKind::MText   ? m_chunks + m_value
                     : m_entity.kind == DxfKind::Attdef ? m_tag.trimmed()
                                                       : m_value;
    // Bit 1 of an attribute's group 70 hides it.
    if ((m_entity.kind == DxfKind::Attrib || m_entity.kind == DxfKind::Attdef) && (m_attributeFlags & 1))
        m_entity.invisible = true;
}

// Decodes the stored bytes with the drawing's codec, or as Latin-1 without one, then replaces \U+,
// \M+ and %% escapes in one left-to-right pass.
QString dxfDecodedText(const QByteArray &stored, QTextCodec *codec)
{
    const QString text = codec ? codec->toUnicode(stored) : QString::fromLatin1(stored);
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Exactly four hex digits follow; "\U+0041" becomes "A", and i moves 6 so the loop's ++
        // passes all 7 characters.
        if (c == QLatin1Char('\\') && text.midRef(i + 1, 2) == QLatin1String("U+") && isHexDigits(text, i + 3, 4)) {
            const uint code = text.midRef(i + 3, 4).toUInt(nullptr, 16);
            out += QString::fromUcs4(&code, 1);
            i += 6;
        } else if (c == QLatin1Char('\\') && text.midRef(i + 1, 2) == QLatin1String("M+") && i + 3 < text.size()
                   && isHexDigits(text, i + 4, 4)) {
            // The digit after M+ picks a multibyte codec and the four hex digits give two bytes;
            // an unknown codec or bytes that decode to nothing give the replacement character.
            QTextCodec *page = dxfMultiByteCodec(text[i + 3].toLatin1());
            const QString character =
                page ? page->toUnicode(QByteArray::fromHex(text.midRef(i + 4, 4).toLatin1())) : QString();
            out += character.isEmpty() ? QString(QChar::ReplacementCharacter) : character;
            i += 7;
        } else if (c == QLatin1Char('%') && text.midRef(i, 2) == QLatin1String("%%") && i + 2 < text.size()) {
            const QChar code = text[i + 2].toLower();
            if (code == QLatin1Char('d'))
                out += QChar(kDegree);
            else if (code == QLatin1Char('p'))
                out += QChar(kPlusMinus);
            else if (code == QLatin1Char('c'))
                out += QChar(kDiameter);
            else if (code == QLatin1Char('u'))
                out += QChar(kUnderlineToggle);
            else if (code == QLatin1Char('o'))
                out += QChar(kOverlineToggle);
            else if (code == QLatin1Char('%'))
                out += QLatin1Char('%');
            else if (i + 4 < text.size() && text[i + 2].isDigit() && text[i + 3].isDigit() && text[i + 4].isDigit()
                       && text.midRef(i + 2, 3).toInt() < 256) {
                // %%nnn: the character of that number in the drawing's code page.
                const char byte = char(text.midRef(i + 2, 3).toInt());
                // Three digits under 256 give one byte and i moves 4, so with the ++ all five
                // characters are passed; "%%256" is kept as written.
                out += codec ? codec->toUnicode(&byte, 1) : QString(QLatin1Char(byte));
                i += 4;
                continue;
            } else {
                out += c;
                continue;
            }
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

DxfTextLayout layDxfText(const DxfDrawing &drawing, const DxfEntity &entity)
{
    const DxfText &text = drawing.texts[entity.data];
    // The content is decoded once here and handed to one layout or the other.
    const QString content = dxfDecodedText(text.content, drawing.codec);
    if (entity.kind == DxfKind::MText) {
        // MTEXT draws its %%u and %%o as nothing: it has \L and \O.
        QString plain = content;
        plain.remove(QChar(kUnderlineToggle)).remove(QChar(kOverlineToggle));
        return layMText(drawing, entity, plain);
    }
    return layLine(drawing, entity, content);
}

} // namespace v2
} // namespace lv
