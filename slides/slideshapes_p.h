// What a slide draws as shapes for a vector format: runs of connected lines of
// one colour, points (lines of no length) and filled polygons, in drawing
// order. The SVG, PDF and DXF writers all take a slide through here, so that
// they agree on what joins into a run, when a colour applies and which
// vertices a polygon keeps.
#ifndef LV_SLIDESHAPES_P_H
#define LV_SLIDESHAPES_P_H

#include "slidewalk_p.h"

#include <algorithm>
#include <vector>

namespace lv {
inline namespace v2 {

// The colour of what is drawn before the first colour record: the
// interpreter's black, which unlike colour 0 is never drawn in the
// background's complement.
constexpr int kNoColourYet = -1;

// Turns records into calls on shapes, a class with
//   void run(int colour, const std::vector<SlidePoint> &points);   // 2 or more, each a line on from the last
//   void point(int colour, SlidePoint at);
//   void polygon(int colour, const std::vector<SlidePoint> &vertices); // 1 to 10, as the record gave them
// A line goes on the run before it when it starts where that one ended (or
// began), in the same colour, with nothing drawn between.
template <class Shapes>
class SlideShapeWalker
{
public:
    explicit SlideShapeWalker(Shapes &shapes) : m_shapes(shapes)
    {
        m_run.reserve(64);
        m_vertices.reserve(kMaxPolygonVertices);
    }

    void operator()(const SlideRecord &record)
    {
        switch (record.kind) {
        case RecordKind::Vector:
        case RecordKind::OffsetVector:
        case RecordKind::EndpointVector:
            line(record.from, record.to);
            break;
        case RecordKind::SolidFill:
            fill(record.operands[0], record.operands[1]);
            break;
        case RecordKind::Colour:
            if (record.operands[0] != m_colour)
                endRun();
            m_colour = record.operands[0];
            break;
        case RecordKind::End:
        case RecordKind::Ignored:
        case RecordKind::Count:
            break;
        }
    }

    // Hands over the run still open; called once the walk is done.
    void finish() { endRun(); }

private:
    void line(SlidePoint from, SlidePoint to)
    {
        if (from.x == to.x && from.y == to.y) {
            endRun();
            m_shapes.point(m_colour, from);
            return;
        }
        // A run may go on from either end: the slide encoder writes a run's
        // first line backwards, so that the lines after it go on from its
        // start. Which way a run of lines is walked draws the same.
        if (!m_run.empty() && !same(m_run.back(), from) && same(m_run.front(), from))
            std::reverse(m_run.begin(), m_run.end());
        if (!m_run.empty() && !same(m_run.back(), from))
            endRun();
        if (m_run.empty())
            m_run.push_back(from);
        m_run.push_back(to);
    }

    static bool same(SlidePoint a, SlidePoint b) { return a.x == b.x && a.y == b.y; }

    // Vertices collect between two boundary records (Y below 0); the second
    // fills them in the colour current then.
    void fill(int32_t x, int32_t y)
    {
        if (y >= 0) {
            if (m_vertices.size() < size_t(kMaxPolygonVertices))
                m_vertices.push_back({x, y});
            return;
        }
        if (m_vertices.empty())
            return;
        endRun();
        m_shapes.polygon(m_colour, m_vertices);
        m_vertices.clear();
    }

    void endRun()
    {
        if (m_run.size() > 1)
            m_shapes.run(m_colour, m_run);
        m_run.clear();
    }

    Shapes &m_shapes;
    int m_colour = kNoColourYet;
    std::vector<SlidePoint> m_run;
    std::vector<SlidePoint> m_vertices;
};

// Walks the slide's records into shapes; answers how the walk ended.
template <class Shapes>
WalkResult walkSlideShapes(const unsigned char *data, int32_t length, bool swap, Shapes &shapes)
{
    SlideShapeWalker<Shapes> walker(shapes);
    const WalkResult walk = walkSlideRecords(data, length, swap, walker);
    walker.finish();
    return walk;
}

} // namespace v2
} // namespace lv

#endif
