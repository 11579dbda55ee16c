// Cutting lines into dashes (see dashes_p.h).
#include "dashes_p.h"

#include <cmath>
#include <numeric>

namespace lv {
inline namespace v2 {

namespace {

// More dashes than this on one line are drawn as the whole line: they are
// too fine to tell apart, and a drawing must not make a slide without end.
constexpr double kMaxRepeats = 100000;

double lengthOf(const QPolygonF &line)
{
    double length = 0;
    for (int i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x() - line[i - 1].x(), line[i].y() - line[i - 1].y());
    return length;
}

} // namespace

std::vector<QPolygonF> dashed(const QPolygonF &line, const std::vector<double> &pattern, double offset,
                              double minimumRepeat)
{
    double repeat = 0;
    bool hasGap = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        repeat += std::abs(pattern[i]);
        hasGap = hasGap || (i % 2 == 1 && pattern[i] != 0);
    }
    if (pattern.empty() || !hasGap || !(repeat > minimumRepeat) || !std::isfinite(repeat)
        || lengthOf(line) / repeat > kMaxRepeats)
        return {line};

    std::vector<QPolygonF> dashes;
    // Where along the pattern the line begins.
    double along = std::fmod(offset, repeat);
    if (along < 0)
        along += repeat;
    size_t element = 0;
    while (along >= std::abs(pattern[element])) {
        along -= std::abs(pattern[element]);
        element = (element + 1) % pattern.size();
    }
    double left = std::abs(pattern[element]) - along; // of the current element
    QPolygonF current;
    const auto drawing = [&] { return element % 2 == 0; };
    if (drawing())
        current << line.first();
    for (int i = 1; i < line.size(); ++i) {
        QPointF from = line[i - 1];
        const QPointF to = line[i];
        double segment = std::hypot(to.x() - from.x(), to.y() - from.y());
        while (segment > 0) {
            if (left >= segment) {
                left -= segment;
                if (drawing())
                    current << to;
                segment = 0;
                break;
            }
            const double t = left / segment;
            const QPointF cut(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t);
            if (drawing()) {
                current << cut;
                dashes.push_back(current);
                current.clear();
            } else {
                current << cut;
            }
            segment -= left;
            from = cut;
            element = (element + 1) % pattern.size();
            left = std::abs(pattern[element]);
            if (!drawing())
                current.clear();
            else if (current.isEmpty())
                current << cut;
        }
    }
    if (drawing() && current.size() >= 1)
        dashes.push_back(current);
    return dashes;
}

} // namespace v2
} // namespace lv
