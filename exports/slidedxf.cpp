// A slide as an ASCII DXF drawing of AutoCAD 2004 (AC1018): the oldest
// release whose entities carry a true colour (group 420), which colour 0
// needs, since DXF keeps colour number 0 for BYBLOCK; every CAD program and
// DXF library in use reads it. The drawing has the sections, tables, blocks
// and objects a CAD program requires of a drawing of that release, and the
// slide's shapes in model space, one slide dot to `scale` drawing units:
// runs of connected lines as polylines, points, and fills as SOLIDs or solid
// HATCHes.
#include "LvImagesCore.h"
#include "exports_p.h"
#include "fileio/failure_p.h"
#include "slides/slidefit_p.h"
#include "slides/slideformat_p.h"
#include "slides/slideshapes_p.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace lv {
inline namespace v2 {

namespace {

// The handles of the drawing's fixed objects. Entities take handles from
// kFirstEntityHandle on; $HANDSEED is the one after the last.
enum Handle : unsigned {
    kVportTable = 1,
    kLtypeTable,
    kLayerTable,
    kStyleTable,
    kViewTable,
    kUcsTable,
    kAppidTable,
    kDimstyleTable,
    kBlockRecordTable,
    kActiveVport,
    kByBlockLtype,
    kByLayerLtype,
    kContinuousLtype,
    kLayerZero,
    kStandardStyle,
    kAcadAppid,
    kStandardDimstyle,
    kModelSpaceRecord,
    kPaperSpaceRecord,
    kModelSpaceBlock,
    kModelSpaceEnd,
    kPaperSpaceBlock,
    kPaperSpaceEnd,
    kRootDictionary,
    kGroupDictionary,
    kLayoutDictionary,
    kModelLayout,
    kPaperLayout,
    kFirstEntityHandle,
};

// Group codes and values, one to a line, as AutoCAD writes them: the code
// right-aligned in three places.
class DxfText
{
public:
    explicit DxfText(QByteArray *out) : m_out(*out) {}

    qint64 size() const { return m_out.size(); }

    void text(int code, const char *value)
    {
        groupCode(code);
        m_out.append(value);
        m_out.append('\n');
    }

    void integer(int code, long long value)
    {
        groupCode(code);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_out.append(digits, int(end - digits));
        m_out.append('\n');
    }

    void handle(int code, unsigned value)
    {
        groupCode(code);
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
        for (char *c = digits; c != end; ++c)
            m_out.append(char(std::toupper(static_cast<unsigned char>(*c))));
        m_out.append('\n');
    }

    // The shortest decimal that reads back as the same double, with a
    // decimal point, as CAD programs write reals.
    void real(int code, double value)
    {
        groupCode(code);
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_out.append(digits, int(end - digits));
        if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e' || c == 'n' || c == 'i'; }) == end)
            m_out.append(".0");
        m_out.append('\n');
    }

    void point(int code, double x, double y)
    {
        real(code, x);
        real(code + 10, y);
    }

    void point3(int code, double x, double y, double z)
    {
        point(code, x, y);
        real(code + 20, z);
    }

private:
    void groupCode(int code)
    {
        if (code < 100)
            m_out.append(code < 10 ? "  " : " ");
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
        m_out.append(digits, int(end - digits));
        m_out.append('\n');
    }

    QByteArray &m_out;
};

void beginSection(DxfText &dxf, const char *name)
{
    dxf.text(0, "SECTION");
    dxf.text(2, name);
}

void endSection(DxfText &dxf)
{
    dxf.text(0, "ENDSEC");
}

// The drawing's extents, what the view shows, and the few settings that
// decide how its points and lines look.
void writeHeader(DxfText &dxf, double width, double height, unsigned handleSeed)
{
    beginSection(dxf, "HEADER");
    dxf.text(9, "$ACADVER");
    dxf.text(1, "AC1018");
    dxf.text(9, "$DWGCODEPAGE");
    dxf.text(3, "ANSI_1252");
    dxf.text(9, "$INSBASE");
    dxf.point3(10, 0, 0, 0);
    dxf.text(9, "$EXTMIN");
    dxf.point3(10, 0, 0, 0);
    dxf.text(9, "$EXTMAX");
    dxf.point3(10, width, height, 0);
    dxf.text(9, "$LIMMIN");
    dxf.point(10, 0, 0);
    dxf.text(9, "$LIMMAX");
    dxf.point(10, width, height);
    dxf.text(9, "$LTSCALE");
    dxf.real(40, 1);
    // Unitless: a slide's dots are no length.
    dxf.text(9, "$INSUNITS");
    dxf.integer(70, 0);
    // Points are dots.
    dxf.text(9, "$PDMODE");
    dxf.integer(70, 0);
    dxf.text(9, "$PDSIZE");
    dxf.real(40, 0);
    dxf.text(9, "$HANDSEED");
    dxf.handle(5, handleSeed);
    endSection(dxf);
}

void beginTable(DxfText &dxf, const char *name, unsigned handle, int entries)
{
    dxf.text(0, "TABLE");
    dxf.text(2, name);
    dxf.handle(5, handle);
    dxf.handle(330, 0);
    dxf.text(100, "AcDbSymbolTable");
    dxf.integer(70, entries);
}

void endTable(DxfText &dxf)
{
    dxf.text(0, "ENDTAB");
}

// The groups every table entry starts with; DIMSTYLE gives its handle as 105.
void beginEntry(DxfText &dxf, const char *kind, unsigned handle, unsigned table, const char *subclass,
                const char *name, int handleCode = 5)
{
    dxf.text(0, kind);
    dxf.handle(handleCode, handle);
    dxf.handle(330, table);
    dxf.text(100, "AcDbSymbolTableRecord");
    dxf.text(100, subclass);
    dxf.text(2, name);
    dxf.integer(70, 0);
}

// The active viewport shows the whole slide.
void writeViewports(DxfText &dxf, double width, double height)
{
    beginTable(dxf, "VPORT", kVportTable, 1);
    beginEntry(dxf, "VPORT", kActiveVport, kVportTable, "AcDbViewportTableRecord", "*ACTIVE");
    dxf.point(10, 0, 0);
    dxf.point(11, 1, 1);
    dxf.point(12, width / 2, height / 2);
    dxf.point(13, 0, 0);
    dxf.point(14, 1, 1);
    dxf.point(15, 1, 1);
    dxf.point3(16, 0, 0, 1);
    dxf.point3(17, 0, 0, 0);
    dxf.real(40, height > 0 ? height : 1);
    dxf.real(41, height > 0 ? width / height : 1);
    dxf.real(42, 50);
    endTable(dxf);
}

void writeLinetype(DxfText &dxf, unsigned handle, const char *name, const char *description)
{
    beginEntry(dxf, "LTYPE", handle, kLtypeTable, "AcDbLinetypeTableRecord", name);
    dxf.text(3, description);
    dxf.integer(72, 65);
    dxf.integer(73, 0);
    dxf.real(40, 0);
}

void writeTables(DxfText &dxf, double width, double height)
{
    beginSection(dxf, "TABLES");
    writeViewports(dxf, width, height);

    beginTable(dxf, "LTYPE", kLtypeTable, 3);
    writeLinetype(dxf, kByBlockLtype, "ByBlock", "");
    writeLinetype(dxf, kByLayerLtype, "ByLayer", "");
    writeLinetype(dxf, kContinuousLtype, "Continuous", "Solid line");
    endTable(dxf);

    beginTable(dxf, "LAYER", kLayerTable, 1);
    beginEntry(dxf, "LAYER", kLayerZero, kLayerTable, "AcDbLayerTableRecord", "0");
    dxf.integer(62, 7);
    dxf.text(6, "Continuous");
    endTable(dxf);

    beginTable(dxf, "STYLE", kStyleTable, 1);
    beginEntry(dxf, "STYLE", kStandardStyle, kStyleTable, "AcDbTextStyleTableRecord", "Standard");
    dxf.real(40, 0);
    dxf.real(41, 1);
    dxf.real(50, 0);
    dxf.integer(71, 0);
    dxf.real(42, 2.5);
    dxf.text(3, "txt");
    dxf.text(4, "");
    endTable(dxf);

    beginTable(dxf, "VIEW", kViewTable, 0);
    endTable(dxf);
    beginTable(dxf, "UCS", kUcsTable, 0);
    endTable(dxf);

    beginTable(dxf, "APPID", kAppidTable, 1);
    beginEntry(dxf, "APPID", kAcadAppid, kAppidTable, "AcDbRegAppTableRecord", "ACAD");
    endTable(dxf);

    beginTable(dxf, "DIMSTYLE", kDimstyleTable, 1);
    dxf.text(100, "AcDbDimStyleTable");
    dxf.integer(71, 0);
    beginEntry(dxf, "DIMSTYLE", kStandardDimstyle, kDimstyleTable, "AcDbDimStyleTableRecord", "Standard", 105);
    endTable(dxf);

    beginTable(dxf, "BLOCK_RECORD", kBlockRecordTable, 2);
    beginEntry(dxf, "BLOCK_RECORD", kModelSpaceRecord, kBlockRecordTable, "AcDbBlockTableRecord", "*Model_Space");
    dxf.handle(340, kModelLayout);
    beginEntry(dxf, "BLOCK_RECORD", kPaperSpaceRecord, kBlockRecordTable, "AcDbBlockTableRecord", "*Paper_Space");
    dxf.handle(340, kPaperLayout);
    endTable(dxf);
    endSection(dxf);
}

// The groups every entity starts with, on layer 0; in paper space with the
// flag that says so.
void beginEntity(DxfText &dxf, const char *kind, unsigned handle, unsigned owner, bool paper = false)
{
    dxf.text(0, kind);
    dxf.handle(5, handle);
    dxf.handle(330, owner);
    dxf.text(100, "AcDbEntity");
    if (paper)
        dxf.integer(67, 1);
    dxf.text(8, "0");
}

// Model space and paper space are empty blocks: what they hold is in the
// ENTITIES section.
void writeBlock(DxfText &dxf, const char *name, unsigned record, unsigned begin, unsigned end, bool paper)
{
    beginEntity(dxf, "BLOCK", begin, record, paper);
    dxf.text(100, "AcDbBlockBegin");
    dxf.text(2, name);
    dxf.integer(70, 0);
    dxf.point3(10, 0, 0, 0);
    dxf.text(3, name);
    dxf.text(1, "");
    beginEntity(dxf, "ENDBLK", end, record, paper);
    dxf.text(100, "AcDbBlockEnd");
}

void writeBlocks(DxfText &dxf)
{
    beginSection(dxf, "BLOCKS");
    writeBlock(dxf, "*Model_Space", kModelSpaceRecord, kModelSpaceBlock, kModelSpaceEnd, false);
    writeBlock(dxf, "*Paper_Space", kPaperSpaceRecord, kPaperSpaceBlock, kPaperSpaceEnd, true);
    endSection(dxf);
}

void beginDictionary(DxfText &dxf, unsigned handle, unsigned owner)
{
    dxf.text(0, "DICTIONARY");
    dxf.handle(5, handle);
    dxf.handle(330, owner);
    dxf.text(100, "AcDbDictionary");
    dxf.integer(281, 1);
}

// A layout: the plot settings a CAD program starts from (none: its
// defaults), and the block record it lays out.
void writeLayout(DxfText &dxf, unsigned handle, const char *name, int order, unsigned record, double width,
                 double height)
{
    dxf.text(0, "LAYOUT");
    dxf.handle(5, handle);
    dxf.handle(330, kLayoutDictionary);
    dxf.text(100, "AcDbPlotSettings");
    dxf.text(1, "");
    dxf.text(4, "");
    dxf.text(6, "");
    dxf.real(40, 0);
    dxf.real(41, 0);
    dxf.real(42, 0);
    dxf.real(43, 0);
    dxf.real(44, 0);
    dxf.real(45, 0);
    dxf.real(46, 0);
    dxf.real(47, 0);
    dxf.real(48, 0);
    dxf.real(49, 0);
    dxf.real(140, 0);
    dxf.real(141, 0);
    dxf.real(142, 1);
    dxf.real(143, 1);
    dxf.integer(70, 688);
    dxf.integer(72, 0);
    dxf.integer(73, 0);
    dxf.integer(74, 5);
    dxf.text(7, "");
    dxf.integer(75, 16);
    dxf.integer(76, 0);
    dxf.integer(77, 2);
    dxf.integer(78, 300);
    dxf.real(147, 1);
    dxf.real(148, 0);
    dxf.real(149, 0);
    dxf.text(100, "AcDbLayout");
    dxf.text(1, name);
    dxf.integer(70, 1);
    dxf.integer(71, order);
    dxf.point(10, 0, 0);
    dxf.point(11, width, height);
    dxf.point3(12, 0, 0, 0);
    dxf.point3(14, 0, 0, 0);
    dxf.point3(15, width, height, 0);
    dxf.real(146, 0);
    dxf.point3(13, 0, 0, 0);
    dxf.point3(16, 1, 0, 0);
    dxf.point3(17, 0, 1, 0);
    dxf.integer(76, 0);
    dxf.handle(330, record);
}

void writeObjects(DxfText &dxf, double width, double height)
{
    beginSection(dxf, "OBJECTS");
    beginDictionary(dxf, kRootDictionary, 0);
    dxf.text(3, "ACAD_GROUP");
    dxf.handle(350, kGroupDictionary);
    dxf.text(3, "ACAD_LAYOUT");
    dxf.handle(350, kLayoutDictionary);
    beginDictionary(dxf, kGroupDictionary, kRootDictionary);
    beginDictionary(dxf, kLayoutDictionary, kRootDictionary);
    dxf.text(3, "Layout1");
    dxf.handle(350, kPaperLayout);
    dxf.text(3, "Model");
    dxf.handle(350, kModelLayout);
    writeLayout(dxf, kModelLayout, "Model", 0, kModelSpaceRecord, width, height);
    writeLayout(dxf, kPaperLayout, "Layout1", 1, kPaperSpaceRecord, width, height);
    endSection(dxf);
}

// How many entities the shapes make: the header, which comes first, gives
// the handle after the last.
struct EntityCount {
    unsigned entities = 0;
    void run(int, const std::vector<SlidePoint> &) { ++entities; }
    void point(int, SlidePoint) { ++entities; }
    void polygon(int, const std::vector<SlidePoint> &) { ++entities; }
};

// A QByteArray holds at most 2^31 bytes, less its header: the entities stop
// with room left for the largest entity and the sections after them.
constexpr qint64 kMaxDxfBytes = (qint64(1) << 31) - (qint64(1) << 20);

// The slide's shapes as entities of model space, in drawing order.
class DxfShapes
{
public:
    DxfShapes(QByteArray *out, double scale) : m_dxf(out), m_scale(scale) {}

    // Whether the drawing grew past what one array holds, and stopped.
    bool tooLarge() const { return m_tooLarge; }

    void run(int colour, const std::vector<SlidePoint> &points)
    {
        if (full())
            return;
        if (points.size() == 2) {
            begin("LINE", colour);
            m_dxf.text(100, "AcDbLine");
            m_dxf.point3(10, x(points[0]), y(points[0]), 0);
            m_dxf.point3(11, x(points[1]), y(points[1]), 0);
            return;
        }
        const SlidePoint &first = points.front(), &last = points.back();
        const bool closed = first.x == last.x && first.y == last.y;
        const size_t count = closed ? points.size() - 1 : points.size();
        begin("LWPOLYLINE", colour);
        m_dxf.text(100, "AcDbPolyline");
        m_dxf.integer(90, qint64(count));
        m_dxf.integer(70, closed ? 1 : 0);
        for (size_t i = 0; i < count; ++i)
            m_dxf.point(10, x(points[i]), y(points[i]));
    }

    void point(int colour, SlidePoint at)
    {
        if (full())
            return;
        begin("POINT", colour);
        m_dxf.text(100, "AcDbPoint");
        m_dxf.point3(10, x(at), y(at), 0);
    }

    // A polygon of one or two places (its vertices told apart as the
    // outline visits them) fills no area: the slide draws its outline, the
    // point or the line, which a CAD program would not draw of a SOLID or a
    // HATCH of no area.
    void polygon(int colour, const std::vector<SlidePoint> &vertices)
    {
        if (full())
            return;
        std::vector<SlidePoint> &places = m_places;
        places.clear();
        for (const SlidePoint &v : vertices)
            if (places.empty() || places.back().x != v.x || places.back().y != v.y)
                places.push_back(v);
        while (places.size() > 1 && places.front().x == places.back().x && places.front().y == places.back().y)
            places.pop_back();
        if (places.size() == 1) {
            point(colour, places[0]);
        } else if (places.size() == 2) {
            run(colour, places);
        } else if (vertices.size() <= 4) {
            solid(colour, vertices);
        } else {
            hatch(colour, vertices);
        }
    }

private:
    bool full()
    {
        m_tooLarge = m_tooLarge || m_dxf.size() > kMaxDxfBytes;
        return m_tooLarge;
    }

    double x(SlidePoint p) const { return p.x * m_scale; }
    double y(SlidePoint p) const { return p.y * m_scale; }

    void begin(const char *kind, int colour)
    {
        beginEntity(m_dxf, kind, m_handle++, kModelSpaceRecord);
        // DXF's colour 0 is BYBLOCK: the slide's colour 0, and the black of
        // what is drawn before any colour, are black by its true colour.
        if (colour > 0)
            m_dxf.integer(62, colour);
        else
            m_dxf.integer(420, 0);
    }

    // A SOLID gives its corners in the order 1, 2, then 4, 3 around; three
    // corners repeat the third.
    void solid(int colour, const std::vector<SlidePoint> &v)
    {
        const SlidePoint &fourth = v.size() == 4 ? v[3] : v[2];
        begin("SOLID", colour);
        m_dxf.text(100, "AcDbTrace");
        m_dxf.point3(10, x(v[0]), y(v[0]), 0);
        m_dxf.point3(11, x(v[1]), y(v[1]), 0);
        m_dxf.point3(12, x(fourth), y(fourth), 0);
        m_dxf.point3(13, x(v[2]), y(v[2]), 0);
    }

    // A solid fill of one closed polyline boundary, odd-even (the normal
    // hatch style), as the slide fills.
    void hatch(int colour, const std::vector<SlidePoint> &v)
    {
        begin("HATCH", colour);
        m_dxf.text(100, "AcDbHatch");
        m_dxf.point3(10, 0, 0, 0);
        m_dxf.point3(210, 0, 0, 1);
        m_dxf.text(2, "SOLID");
        m_dxf.integer(70, 1);
        m_dxf.integer(71, 0);
        m_dxf.integer(91, 1);
        m_dxf.integer(92, 3); // external, polyline
        m_dxf.integer(72, 0);
        m_dxf.integer(73, 1);
        m_dxf.integer(93, qint64(v.size()));
        for (const SlidePoint &p : v)
            m_dxf.point(10, x(p), y(p));
        m_dxf.integer(97, 0);
        m_dxf.integer(75, 0);
        m_dxf.integer(76, 1);
        m_dxf.integer(98, 0);
    }

    DxfText m_dxf;
    double m_scale;
    unsigned m_handle = kFirstEntityHandle;
    bool m_tooLarge = false;
    std::vector<SlidePoint> m_places; // kept from one polygon to the next, for its room
};

} // namespace

std::optional<SlideDxf> renderSlideDxf(const SlideStruct &slide, double scale, QString *error)
{
    if (!drawableSlide(slide, error))
        return std::nullopt;
    if (!(scale > 0) || !std::isfinite(scale))
        return nothingBecause(error, QStringLiteral("the scale must be a number above 0"));
    const bool swap = slide.testNumber == kTestNumberBig;
    const double width = slideWord(slide.highXDot, swap) * scale;
    const double height = slideWord(slide.highYDot, swap) * scale;

    // Two walks of the records: one to count the entities for the header,
    // one to write them where they go, so that the drawing is held once.
    EntityCount count;
    walkSlideShapes(slide.data, slide.dataLength, swap, count);
    QByteArray document;
    DxfText dxf(&document);
    writeHeader(dxf, width, height, kFirstEntityHandle + count.entities);
    beginSection(dxf, "CLASSES");
    endSection(dxf);
    writeTables(dxf, width, height);
    writeBlocks(dxf);
    beginSection(dxf, "ENTITIES");
    DxfShapes shapes(&document, scale);
    const WalkResult walk = walkSlideShapes(slide.data, slide.dataLength, swap, shapes);
    if (shapes.tooLarge())
        return nothingBecause(error, QStringLiteral("its DXF drawing would pass 2 GB"));
    endSection(dxf);
    writeObjects(dxf, width, height);
    dxf.text(0, "EOF");
    return SlideDxf{document, walk.end == WalkEnd::Abandoned ? SlideDrawing::CutShort : SlideDrawing::Whole};
}

} // namespace v2
} // namespace lv
