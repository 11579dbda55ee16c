#!/usr/bin/python3
"""Writes the drawings the fidelity test imports: DXF files made with ezdxf
(Debian's python3-ezdxf) in each version that has the entity, a few written
group code by group code for the versions ezdxf does not write (AC1012,
AC1014), and SVG documents written out by hand.

Kept for the record: the files it wrote are committed, and the tests never
run it. Run it from anywhere; it writes beside itself, into dxf/ and svg/,
and the same ezdxf writes the same bytes (fixed dates and GUIDs).

    /usr/bin/python3 tests/data/drawings/make_fixtures.py
"""
import gzip
import math
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment, MTextEntityAlignment

HERE = os.path.dirname(os.path.abspath(__file__))
DXF_DIR = os.path.join(HERE, "dxf")
SVG_DIR = os.path.join(HERE, "svg")

# Every version ezdxf writes, by the name the file header gives it.
VERSIONS = {
    "AC1009": "R12",
    "AC1015": "R2000",
    "AC1018": "R2004",
    "AC1021": "R2007",
    "AC1024": "R2010",
    "AC1027": "R2013",
    "AC1032": "R2018",
}

LOREM = (
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod "
    "tempor incididunt ut labore et dolore magna aliqua."
)
LOREM2 = (
    "Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi "
    "ut aliquip ex ea commodo consequat."
)


def new_doc(version, dimstyles=False):
    doc = ezdxf.new(VERSIONS[version], setup=["linetypes", "styles", "dimstyles"] if dimstyles else False)
    # Text in a font the reference renderer has, Latin and Chinese alike.
    if "CJK" not in doc.styles:
        doc.styles.new("CJK", dxfattribs={"font": "wqy-microhei.ttc"})
    return doc


def outline(layout, points, close=False, dxfattribs=None):
    """A polyline as the version has one: LWPOLYLINE from R2000 on, the
    older POLYLINE in R12."""
    if layout.doc.dxfversion > "AC1009":
        return layout.add_lwpolyline(points, close=close, dxfattribs=dxfattribs)
    return layout.add_polyline2d(points, close=close, dxfattribs=dxfattribs)


def frame(msp, x0, y0, x1, y1, colour=8):
    """A thin border of LINEs, so that a drawing of unbounded lines still has
    extents a person would frame."""
    for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
        msp.add_line(a, b, dxfattribs={"color": colour})


# One function per entity kind; each draws something shaped like what a
# drawing holds (a bracket, a flange, a title block) rather than a lone
# primitive.

def draw_line(doc, msp):
    # A house front: walls, roof, door and a window with its glazing bars.
    for a, b in [((0, 0), (60, 0)), ((60, 0), (60, 35)), ((60, 35), (0, 35)), ((0, 35), (0, 0)),
                 ((-4, 33), (30, 55)), ((30, 55), (64, 33))]:
        msp.add_line(a, b, dxfattribs={"color": 7})
    for a, b in [((8, 0), (8, 22)), ((8, 22), (20, 22)), ((20, 22), (20, 0))]:
        msp.add_line(a, b, dxfattribs={"color": 3})
    for a, b in [((34, 12), (52, 12)), ((52, 12), (52, 26)), ((52, 26), (34, 26)), ((34, 26), (34, 12)),
                 ((43, 12), (43, 26)), ((34, 19), (52, 19))]:
        msp.add_line(a, b, dxfattribs={"color": 5})


def draw_xline(doc, msp):
    # Construction lines through a plate's hole centres, both ways and at 30°.
    frame(msp, 0, 0, 80, 50)
    for x in (20, 60):
        msp.add_xline((x, 25), (0, 1), dxfattribs={"color": 1})
    msp.add_xline((40, 25), (1, 0), dxfattribs={"color": 1})
    msp.add_xline((40, 25), (math.cos(math.radians(30)), math.sin(math.radians(30))), dxfattribs={"color": 2})
    for x in (20, 60):
        msp.add_circle((x, 25), 6, dxfattribs={"color": 7})


def draw_ray(doc, msp):
    # Sight lines from a survey point, fanning out to the upper right.
    frame(msp, 0, 0, 80, 50)
    for angle in (10, 25, 40, 55, 70):
        a = math.radians(angle)
        msp.add_ray((5, 5), (math.cos(a), math.sin(a)), dxfattribs={"color": 4})
    msp.add_circle((5, 5), 2, dxfattribs={"color": 7})


def draw_point(doc, msp):
    # Survey points on a grid, the plot's boundary around them.
    frame(msp, 0, 0, 60, 40, colour=7)
    for i in range(6):
        for j in range(4):
            msp.add_point((5 + 10 * i, 5 + 10 * j + (i % 2) * 2), dxfattribs={"color": 2})


def draw_circle(doc, msp):
    # A flange: rims, a bore and a bolt circle of eight holes.
    msp.add_circle((0, 0), 50, dxfattribs={"color": 7})
    msp.add_circle((0, 0), 20, dxfattribs={"color": 7})
    msp.add_circle((0, 0), 36, dxfattribs={"color": 1, "linetype": "CONTINUOUS"})
    for k in range(8):
        a = 2 * math.pi * k / 8
        msp.add_circle((36 * math.cos(a), 36 * math.sin(a)), 5, dxfattribs={"color": 3})


def draw_arc(doc, msp):
    # A slotted link: two half rounds joined by lines, and concentric arcs.
    msp.add_arc((0, 0), 10, 90, 270, dxfattribs={"color": 7})
    msp.add_arc((50, 0), 10, 270, 90, dxfattribs={"color": 7})
    msp.add_line((0, 10), (50, 10), dxfattribs={"color": 7})
    msp.add_line((0, -10), (50, -10), dxfattribs={"color": 7})
    msp.add_arc((0, 0), 4, 90, 270, dxfattribs={"color": 2})
    msp.add_arc((50, 0), 4, 270, 90, dxfattribs={"color": 2})
    msp.add_line((0, 4), (50, 4), dxfattribs={"color": 2})
    msp.add_line((0, -4), (50, -4), dxfattribs={"color": 2})
    for r in (18, 22, 26):
        msp.add_arc((25, 0), r, 30, 150, dxfattribs={"color": 4})


def draw_ellipse(doc, msp):
    # A whole ellipse, a tilted one, and a partial one like a manhole's
    # lid seen in section.
    msp.add_ellipse((0, 0), major_axis=(30, 0), ratio=0.5, dxfattribs={"color": 7})
    msp.add_ellipse((70, 0), major_axis=(20, 20), ratio=0.4, dxfattribs={"color": 3})
    msp.add_ellipse((35, -40), major_axis=(0, 25), ratio=0.6, start_param=0.3, end_param=4.0,
                    dxfattribs={"color": 1})


def draw_lwpolyline(doc, msp):
    # A slot with rounded ends (bulges), an arrow of tapering width, and a
    # closed outline drawn wide.
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (40, 0, 0, 0, 1), (40, 10, 0, 0, 0), (0, 10, 0, 0, 1)],
                       format="xyseb", close=True, dxfattribs={"color": 7})
    msp.add_lwpolyline([(0, 25, 1, 1, 0), (30, 25, 4, 0, 0), (40, 25, 0, 0, 0)], format="xyseb",
                       dxfattribs={"color": 2})
    msp.add_lwpolyline([(55, 0), (85, 0), (85, 20), (70, 30), (55, 20)], close=True,
                       dxfattribs={"color": 5, "const_width": 1.5})
    msp.add_lwpolyline([(55, 40), (65, 45, 0, 0, -0.5), (75, 40, 0, 0, 0.5), (85, 45)], format="xyseb",
                       dxfattribs={"color": 3})


def draw_polyline2d(doc, msp):
    # A 2D POLYLINE: a cam outline with bulges, and a road of varying width.
    cam = msp.add_polyline2d([], close=True, dxfattribs={"color": 7})
    cam.append_formatted_vertices([(0, 0, 0, 0, 0.4), (30, 0, 0, 0, 0), (40, 15, 0, 0, 1), (20, 30, 0, 0, 0.2)],
                                  format="xyseb")
    road = msp.add_polyline2d([], dxfattribs={"color": 3})
    road.append_formatted_vertices([(55, 0, 1, 3, 0), (70, 10, 3, 3, -0.3), (85, 10, 3, 0.5, 0), (95, 30, 0, 0, 0)],
                                   format="xyseb")


def draw_polyline3d(doc, msp):
    # A 3D POLYLINE: a coil spring seen from above, and a zigzag in z.
    points = []
    for k in range(121):
        a = 2 * math.pi * k / 30
        points.append((20 * math.cos(a), 20 * math.sin(a) * 0.3 + k * 0.4, k * 0.5))
    msp.add_polyline3d(points, dxfattribs={"color": 2})
    msp.add_polyline3d([(40, 0, 0), (50, 20, 10), (60, 0, -10), (70, 20, 5), (80, 0, 0)], close=True,
                       dxfattribs={"color": 6})


def draw_spline(doc, msp):
    # A rational spline with knots and weights (a quarter circle exactly,
    # then a swoop), a plain open one, and one given by fit points alone.
    w = math.sqrt(0.5)
    msp.add_rational_spline([(30, 0), (30, 30), (0, 30)], [1, w, 1], degree=2,
                            knots=[0, 0, 0, 1, 1, 1], dxfattribs={"color": 7})
    msp.add_open_spline([(40, 0), (50, 30), (65, -10), (80, 25), (90, 5)], degree=3,
                        dxfattribs={"color": 3})
    msp.add_spline([(0, -20), (20, -10), (45, -30), (70, -15), (90, -25)], dxfattribs={"color": 1})


def draw_solid(doc, msp):
    # Arrowheads and a filled title strip, as SOLIDs (third and fourth
    # corners crossed over, as the format has them).
    msp.add_solid([(0, 0), (40, 0), (0, 8), (40, 8)], dxfattribs={"color": 5})
    msp.add_solid([(50, 0), (62, 4), (50, 8)], dxfattribs={"color": 1})
    msp.add_solid([(0, 15), (20, 15), (5, 30), (25, 30)], dxfattribs={"color": 3})
    msp.add_solid([(35, 15), (60, 20), (40, 35), (55, 30)], dxfattribs={"color": 2})


def draw_trace(doc, msp):
    # A circuit track of TRACE segments of one width.
    path = [(0, 0), (30, 0), (40, 10), (40, 30), (70, 30)]
    width = 3
    for (x0, y0), (x1, y1) in zip(path, path[1:]):
        dx, dy = x1 - x0, y1 - y0
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        msp.add_trace([(x0 + ox, y0 + oy), (x0 - ox, y0 - oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy)],
                      dxfattribs={"color": 1})
    msp.add_circle((0, 0), 3, dxfattribs={"color": 7})
    msp.add_circle((70, 30), 3, dxfattribs={"color": 7})


def draw_3dface(doc, msp):
    # The faces of a box seen from above, one split in two triangles whose
    # shared edge is invisible.
    msp.add_3dface([(0, 0, 0), (40, 0, 0), (40, 30, 0), (0, 30, 0)], dxfattribs={"color": 7})
    # A triangle repeats its third corner as the fourth, so its closing edge
    # is the fourth (flag 8).
    msp.add_3dface([(50, 0, 0), (90, 0, 0), (90, 30, 0)], dxfattribs={"color": 3, "invisible": 8})
    msp.add_3dface([(50, 0, 0), (90, 30, 0), (50, 30, 0)], dxfattribs={"color": 3, "invisible": 1})
    msp.add_3dface([(0, 40, 10), (40, 40, 10), (50, 60, 20), (10, 60, 20)], dxfattribs={"color": 4, "invisible": 2})


def plate_with_hole(hatch, x, y):
    hatch.paths.add_polyline_path([(x, y), (x + 40, y), (x + 40, y + 30), (x, y + 30)], is_closed=True,
                                  flags=ezdxf.const.BOUNDARY_PATH_EXTERNAL)
    edges = hatch.paths.add_edge_path(flags=ezdxf.const.BOUNDARY_PATH_OUTERMOST)
    edges.add_arc((x + 20, y + 15), 8, 0, 360)


def draw_hatch_solid(doc, msp):
    # A plate with a round hole (an island), and a triangle beside it.
    hatch = msp.add_hatch(color=1)
    plate_with_hole(hatch, 0, 0)
    msp.add_hatch(color=3).paths.add_polyline_path([(50, 0), (80, 0), (65, 30)], is_closed=True)


def draw_hatch_pattern(doc, msp):
    # A section through a plate with a hole: ANSI31 around the island, and
    # its outline; beside it a brick wall in another pattern.
    hatch = msp.add_hatch(color=2)
    hatch.set_pattern_fill("ANSI31", scale=0.5)
    plate_with_hole(hatch, 0, 0)
    msp.add_lwpolyline([(0, 0), (40, 0), (40, 30), (0, 30)], close=True, dxfattribs={"color": 7})
    msp.add_circle((20, 15), 8, dxfattribs={"color": 7})
    brick = msp.add_hatch(color=1)
    brick.set_pattern_fill("BRICK", scale=0.25)
    brick.paths.add_polyline_path([(50, 0), (80, 0), (80, 30), (50, 30)], is_closed=True)


def draw_hatch_gradient(doc, msp):
    # A gradient, as a sign's background, and a second one with a hole.
    hatch = msp.add_hatch()
    hatch.set_gradient((255, 200, 0), (200, 0, 0), rotation=30, name="LINEAR")
    hatch.paths.add_polyline_path([(0, 0), (60, 0), (60, 25), (0, 25)], is_closed=True)
    ring = msp.add_hatch()
    ring.set_gradient((0, 80, 255), (0, 255, 200), name="CYLINDER")
    plate_with_hole(ring, 70, -3)


def draw_text(doc, msp):
    # Labels of a part: aligned several ways, rotated, one in Chinese.
    msp.add_text("BRACKET ASSEMBLY", dxfattribs={"height": 5, "color": 7}).set_placement((0, 40))
    msp.add_text("Scale 1:5", dxfattribs={"height": 3, "color": 3}).set_placement(
        (80, 30), align=TextEntityAlignment.BOTTOM_RIGHT)
    msp.add_text("Material: steel S235", dxfattribs={"height": 3, "color": 2}).set_placement(
        (40, 22), align=TextEntityAlignment.MIDDLE_CENTER)
    msp.add_text("Drawn 2024", dxfattribs={"height": 2.5, "color": 4, "rotation": 90}).set_placement((85, 0))
    msp.add_text("支架总成", dxfattribs={"height": 5, "color": 1, "style": "CJK"}).set_placement((0, 5))


def draw_mtext(doc, msp):
    # Notes on a drawing: two paragraphs wrapped to a column, one block
    # centred, one right-aligned, and Chinese lines.
    notes = msp.add_mtext(LOREM + "\\P" + LOREM2, dxfattribs={"char_height": 2.5, "color": 7, "width": 60})
    notes.set_location((0, 60), attachment_point=MTextEntityAlignment.TOP_LEFT)
    centred = msp.add_mtext("GENERAL NOTES\\PAll dimensions in millimetres", dxfattribs={
        "char_height": 3, "color": 3, "width": 70})
    centred.set_location((110, 60), attachment_point=MTextEntityAlignment.TOP_CENTER)
    right = msp.add_mtext("Revision B\\PChecked", dxfattribs={"char_height": 2.5, "color": 2})
    right.set_location((145, 20), attachment_point=MTextEntityAlignment.BOTTOM_RIGHT)
    chinese = msp.add_mtext("技术要求\\P未注圆角半径为二毫米", dxfattribs={
        "char_height": 3, "color": 1, "style": "CJK", "width": 50})
    chinese.set_location((0, 15), attachment_point=MTextEntityAlignment.TOP_LEFT)


def title_block(doc):
    block = doc.blocks.new("TITLE")
    for a, b in [((0, 0), (90, 0)), ((90, 0), (90, 24)), ((90, 24), (0, 24)), ((0, 24), (0, 0)),
                 ((0, 12), (90, 12)), ((55, 0), (55, 12))]:
        block.add_line(a, b)
    block.add_attdef("PROJECT", (3, 15), dxfattribs={"height": 5, "prompt": "Project"})
    block.add_attdef("DRAWNBY", (3, 3), dxfattribs={"height": 3.5, "prompt": "Drawn by"})
    block.add_attdef("SHEET", (58, 3), dxfattribs={"height": 3.5, "prompt": "Sheet"})
    return block


def draw_attrib(doc, msp):
    # A title block whose fields are attributes, filled in twice; and the
    # definition's attribute tags standing free in model space.
    title_block(doc)
    first = msp.add_blockref("TITLE", (0, 0))
    first.add_auto_attribs({"PROJECT": "Harbour Bridge", "DRAWNBY": "M. Rossi", "SHEET": "1 of 2"})
    second = msp.add_blockref("TITLE", (0, 35), dxfattribs={"color": 3})
    second.add_auto_attribs({"PROJECT": "Porta Nuova", "DRAWNBY": "L. Chen", "SHEET": "2 of 2"})
    msp.add_attdef("NOTE", (100, 10), dxfattribs={"height": 3, "color": 2, "prompt": "Note"})


def draw_insert(doc, msp):
    # A chair, a table with chairs around it (blocks within a block), the
    # table stretched, mirrored and turned, and a row/column array of chairs.
    chair = doc.blocks.new("CHAIR", base_point=(5, 5))
    outline(chair, [(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    chair.add_line((0, 8), (10, 8))
    chair.add_arc((5, 10), 5, 0, 180)
    table = doc.blocks.new("TABLE4")
    table.add_circle((0, 0), 12)
    for angle, (x, y) in zip((0, 90, 180, 270), ((0, -18), (18, 0), (0, 18), (-18, 0))):
        table.add_blockref("CHAIR", (x, y), dxfattribs={"rotation": angle})
    msp.add_blockref("TABLE4", (0, 0), dxfattribs={"color": 7})
    msp.add_blockref("TABLE4", (70, 0), dxfattribs={"xscale": 1.5, "yscale": 0.8, "color": 3})
    msp.add_blockref("TABLE4", (0, -60), dxfattribs={"xscale": -1, "yscale": 1, "rotation": 30, "color": 2})
    msp.add_blockref("CHAIR", (70, -60), dxfattribs={"xscale": 2, "yscale": -1.5, "rotation": 15, "color": 5})
    msp.add_blockref("CHAIR", (-20, -110), dxfattribs={
        "color": 4, "row_count": 3, "column_count": 5, "row_spacing": 16, "column_spacing": 22})


def draw_dimension(doc, msp):
    # A stepped shaft's outline with its lengths and diameters dimensioned.
    outline(msp, [(0, -10), (30, -10), (30, -15), (80, -15), (80, -8), (100, -8),
                  (100, 8), (80, 8), (80, 15), (30, 15), (30, 10), (0, 10)], close=True, dxfattribs={"color": 7})
    # Millimetres measured as millimetres (the EZDXF style is set up for
    # metres drawn and centimetres shown).
    mm = {"dimlfac": 1, "dimdec": 0, "dimtxt": 3, "dimasz": 2.5}
    for base, p1, p2, angle in (((0, 25), (0, 10), (30, 10), 0), ((0, 32), (0, 10), (100, 8), 0),
                                ((55, -25), (30, -15), (80, -15), 0), ((115, 0), (100, -8), (100, 8), 90)):
        msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=angle, dimstyle="EZDXF", override=mm).render()


def draw_leader(doc, msp):
    # Leaders from notes to a part's holes.
    msp.add_circle((0, 0), 6, dxfattribs={"color": 7})
    msp.add_circle((40, 0), 6, dxfattribs={"color": 7})
    msp.add_lwpolyline([(-15, -15), (55, -15), (55, 15), (-15, 15)], close=True, dxfattribs={"color": 7})
    msp.add_leader([(4, 4), (20, 30), (35, 30)], dimstyle="EZDXF", dxfattribs={"color": 2})
    msp.add_leader([(44, -4), (60, -30), (75, -30)], dimstyle="EZDXF", dxfattribs={"color": 3})
    msp.add_text("2x Ø12 THRU", dxfattribs={"height": 3, "color": 2}).set_placement((36, 30))
    msp.add_text("DEBURR", dxfattribs={"height": 3, "color": 3}).set_placement((76, -30))


def draw_wipeout(doc, msp):
    # A grid of lines with a wipeout over its middle, as a note's backing.
    for k in range(11):
        msp.add_line((0, 4 * k), (60, 4 * k), dxfattribs={"color": 8 if k % 5 else 7})
        msp.add_line((6 * k, 0), (6 * k, 40), dxfattribs={"color": 8 if k % 5 else 7})
    msp.add_wipeout([(15, 12), (45, 12), (45, 28), (15, 28)])
    msp.add_text("NOTE", dxfattribs={"height": 5, "color": 2}).set_placement(
        (30, 20), align=TextEntityAlignment.MIDDLE_CENTER)


def draw_image(doc, msp):
    # A site photo placed on a plan, framed by a border and a caption.
    photo = doc.add_image_def(filename="site-photo.png", size_in_pixel=(640, 480))
    msp.add_image(photo, insert=(0, 0), size_in_units=(64, 48), rotation=0)
    msp.add_image(photo, insert=(80, 0), size_in_units=(32, 24), rotation=20)
    msp.add_lwpolyline([(-5, -5), (120, -5), (120, 60), (-5, 60)], close=True, dxfattribs={"color": 7})
    msp.add_text("Site, north face", dxfattribs={"height": 3, "color": 3}).set_placement((0, 52))


# Which kinds each version has: R12 lacks everything that came with R13 and
# later (XLINE, RAY, ELLIPSE, LWPOLYLINE, SPLINE, HATCH, MTEXT, LEADER,
# WIPEOUT, IMAGE).
KINDS = {
    "line": (draw_line, True),
    "xline": (draw_xline, False),
    "ray": (draw_ray, False),
    "point": (draw_point, True),
    "circle": (draw_circle, True),
    "arc": (draw_arc, True),
    "ellipse": (draw_ellipse, False),
    "lwpolyline": (draw_lwpolyline, False),
    "polyline2d": (draw_polyline2d, True),
    "polyline3d": (draw_polyline3d, True),
    "spline": (draw_spline, False),
    "solid": (draw_solid, True),
    "trace": (draw_trace, True),
    "3dface": (draw_3dface, True),
    "hatch_solid": (draw_hatch_solid, False),
    "hatch_pattern": (draw_hatch_pattern, False),
    "hatch_gradient": (draw_hatch_gradient, False),
    "text": (draw_text, True),
    "mtext": (draw_mtext, False),
    "attrib": (draw_attrib, True),
    "insert": (draw_insert, True),
    "dimension": (draw_dimension, True),
    "leader": (draw_leader, False),
    "wipeout": (draw_wipeout, False),
    "image": (draw_image, False),
}

# The kinds also written in every version between R2000 and R2018.
ACROSS_VERSIONS = ["lwpolyline", "hatch_pattern", "mtext", "insert"]

# Written again as binary DXF.
BINARY = [("line", "AC1009"), ("line", "AC1032"), ("spline", "AC1032"), ("hatch_solid", "AC1032"),
          ("text", "AC1032"), ("mtext", "AC1018")]


def write_kind(kind, version, fmt="asc"):
    draw, in_r12 = KINDS[kind]
    doc = new_doc(version, dimstyles=kind in ("dimension", "leader"))
    if kind in ("text", "mtext") and version < "AC1021":
        # Files before R2007 are in a code page, and their Chinese in a
        # Chinese one, as a Chinese system writes them (R12 knows no \U+
        # escapes, and ezdxf reads back none it writes in TEXT and MTEXT).
        doc.encoding = "gbk"
    draw(doc, doc.modelspace())
    suffix = "_binary" if fmt == "bin" else ""
    name = f"{kind}_{version}{suffix}.dxf"
    doc.saveas(os.path.join(DXF_DIR, name), fmt=fmt)
    return name


# Real-shaped drawings.

def symbol_library(version):
    """300 symbols, each a block, inserted in a grid: electrical and
    architectural symbols in a few shapes, each varied by size and detail."""
    doc = new_doc(version)
    msp = doc.modelspace()
    poly = outline

    def resistor(b, k):
        b.add_line((0, 5), (2, 5))
        poly(b, [(2, 3.5), (8, 3.5), (8, 6.5), (2, 6.5)], close=True)
        b.add_line((8, 5), (10, 5))
        if k % 2:
            b.add_line((3, 2), (7, 8))  # variable

    def capacitor(b, k):
        b.add_line((0, 5), (4.5, 5))
        b.add_line((4.5, 2), (4.5, 8))
        if k % 2:
            b.add_arc((7.5, 5), 3, 135, 225)
        else:
            b.add_line((5.5, 2), (5.5, 8))
        b.add_line((5.5, 5), (10, 5))

    def lamp(b, k):
        b.add_circle((5, 5), 3 + (k % 3) * 0.5)
        b.add_line((2.9, 2.9), (7.1, 7.1))
        b.add_line((2.9, 7.1), (7.1, 2.9))

    def switch(b, k):
        b.add_circle((2, 5), 0.6)
        b.add_line((2.5, 5.3), (8, 5 + 2 + k % 3))
        b.add_circle((8.5, 5), 0.6)

    def outlet(b, k):
        b.add_arc((5, 4), 4, 0, 180)
        b.add_line((1, 4), (9, 4))
        for i in range(k % 3 + 1):
            b.add_line((5, 8 + i * 0.6), (5, 9 + i * 0.6))

    def door(b, k):
        width = 6 + k % 4
        b.add_line((1, 1), (1, 1 + width))
        b.add_arc((1, 1), width, 0, 90)
        b.add_line((1, 1), (1 + width, 1))

    def window(b, k):
        poly(b, [(0, 4), (10, 4), (10, 6), (0, 6)], close=True)
        for i in range(1, k % 3 + 2):
            b.add_line((10 * i / (k % 3 + 2), 4), (10 * i / (k % 3 + 2), 6))

    def tree(b, k):
        b.add_circle((5, 5), 4)
        for i in range(6 + k % 4):
            a = 2 * math.pi * i / (6 + k % 4)
            b.add_line((5, 5), (5 + 4 * math.cos(a), 5 + 4 * math.sin(a)))

    def north(b, k):
        b.add_circle((5, 5), 4.5)
        poly(b, [(5, 9.5), (6.5, 3), (5, 4.5), (3.5, 3)], close=True)
        b.add_text("N", dxfattribs={"height": 1.5}).set_placement((5, 0.5), align=TextEntityAlignment.BOTTOM_CENTER)

    def ground(b, k):
        b.add_line((5, 9), (5, 5))
        for i, half in enumerate((4, 2.7, 1.4)):
            b.add_line((5 - half, 5 - i * 1.3), (5 + half, 5 - i * 1.3))

    makers = [resistor, capacitor, lamp, switch, outlet, door, window, tree, north, ground]
    columns = 20
    for n in range(300):
        maker = makers[n % len(makers)]
        name = f"{maker.__name__.upper()}_{n // len(makers):02d}"
        block = doc.blocks.new(name, base_point=(0, 0))
        maker(block, n // len(makers))
        row, column = divmod(n, columns)
        msp.add_blockref(name, (column * 14, -row * 14), dxfattribs={"color": 1 + n % 7})
    return doc


def floor_plan(version, encoding=None):
    """A flat: walls as closed outlines, doors with their swings, windows,
    floor hatches, room labels in Chinese and English, dimensions."""
    doc = new_doc(version, dimstyles=True)
    if encoding:
        doc.encoding = encoding
    msp = doc.modelspace()
    for name, colour in (("WALLS", 7), ("DOORS", 3), ("HATCH", 8), ("TEXT", 2), ("DIMS", 4), ("WINDOWS", 5)):
        doc.layers.add(name, color=colour)

    outer = [(0, 0), (12000, 0), (12000, 8000), (0, 8000)]
    inner = [(240, 240), (11760, 240), (11760, 7760), (240, 7760)]
    wall = msp.add_hatch(color=256, dxfattribs={"layer": "WALLS"})
    wall.paths.add_polyline_path(outer, is_closed=True, flags=ezdxf.const.BOUNDARY_PATH_EXTERNAL)
    wall.paths.add_polyline_path(inner, is_closed=True, flags=ezdxf.const.BOUNDARY_PATH_OUTERMOST)
    msp.add_lwpolyline(outer, close=True, dxfattribs={"layer": "WALLS"})
    msp.add_lwpolyline(inner, close=True, dxfattribs={"layer": "WALLS"})
    # Partitions, 120 thick, with gaps for the doors.
    partitions = [
        [(5000, 240), (5120, 240), (5120, 3000), (5000, 3000)],
        [(5000, 3900), (5120, 3900), (5120, 7760), (5000, 7760)],
        [(5120, 4400), (8000, 4400), (8000, 4520), (5120, 4520)],
        [(8900, 4400), (11760, 4400), (11760, 4520), (8900, 4520)],
        [(8500, 240), (8620, 240), (8620, 3400), (8500, 3400)],
    ]
    for points in partitions:
        msp.add_lwpolyline(points, close=True, dxfattribs={"layer": "WALLS"})
    # Doors: leaf and swing.
    for hinge, start, end, leaf in [((5060, 3000), 90, 180, (5060, 3900)),
                                    ((8000, 4460), 270, 360, (8900, 4460)),
                                    ((8560, 3400), 0, 90, (9360, 3400)),
                                    ((1000, 0), 90, 180, (1000, 900))]:
        msp.add_line(hinge, leaf, dxfattribs={"layer": "DOORS"})
        msp.add_arc(hinge, 900, start, end, dxfattribs={"layer": "DOORS"})
    # Windows in the outer wall.
    for x0, x1 in ((1800, 3600), (6200, 7800), (9600, 11000)):
        for y in (0, 120, 240):
            msp.add_line((x0, 8000 - y), (x1, 8000 - y), dxfattribs={"layer": "WINDOWS"})
    # Floors: tiles in the kitchen, parquet in the bedroom.
    tiles = msp.add_hatch(dxfattribs={"layer": "HATCH"})
    tiles.set_pattern_fill("NET", scale=40)
    tiles.paths.add_polyline_path([(8620, 240), (11760, 240), (11760, 4400), (8620, 4400)], is_closed=True)
    parquet = msp.add_hatch(dxfattribs={"layer": "HATCH"})
    parquet.set_pattern_fill("ANSI32", scale=60, angle=45)
    parquet.paths.add_polyline_path([(5120, 4520), (11760, 4520), (11760, 7760), (5120, 7760)], is_closed=True)
    rug = msp.add_hatch(color=1, dxfattribs={"layer": "HATCH"})
    rug.paths.add_polyline_path([(1500, 2500), (3500, 2500), (3500, 5000), (1500, 5000)], is_closed=True)
    # Room labels.
    labels = [("客厅", "Living room", (2600, 6000)), ("厨房", "Kitchen", (10200, 2200)),
              ("卧室", "Bedroom", (8400, 6200)), ("卫生间", "Bathroom", (6800, 1800))]
    for chinese, latin, (x, y) in labels:
        msp.add_text(chinese, dxfattribs={"height": 350, "layer": "TEXT", "style": "CJK"}).set_placement(
            (x, y + 250), align=TextEntityAlignment.BOTTOM_CENTER)
        msp.add_text(latin, dxfattribs={"height": 200, "layer": "TEXT"}).set_placement(
            (x, y), align=TextEntityAlignment.TOP_CENTER)
    # Overall and room dimensions.
    dims = {"layer": "DIMS"}
    override = {"dimlfac": 1, "dimdec": 0, "dimtxt": 200, "dimasz": 150, "dimexo": 100, "dimexe": 100, "dimgap": 60}
    msp.add_linear_dim(base=(0, -800), p1=(0, 0), p2=(12000, 0), dimstyle="EZDXF", override=override,
                       dxfattribs=dims).render()
    msp.add_linear_dim(base=(0, -400), p1=(0, 0), p2=(5060, 0), dimstyle="EZDXF", override=override,
                       dxfattribs=dims).render()
    msp.add_linear_dim(base=(0, -400), p1=(5060, 0), p2=(8560, 0), dimstyle="EZDXF", override=override,
                       dxfattribs=dims).render()
    msp.add_linear_dim(base=(-800, 0), p1=(0, 0), p2=(0, 8000), angle=90, dimstyle="EZDXF", override=override,
                       dxfattribs=dims).render()
    msp.add_linear_dim(base=(12800, 0), p1=(12000, 4460), p2=(12000, 8000), angle=90, dimstyle="EZDXF",
                       override=override, dxfattribs=dims).render()
    msp.add_text("一层平面图  Ground floor plan  1:100", dxfattribs={"height": 300, "layer": "TEXT",
                                                                "style": "CJK"}).set_placement((0, -1600))
    return doc


# Drawings written group code by group code, for the versions ezdxf reads
# but does not write.

def group(code, value):
    return f"{code:>3}\n{value}\n"


def handmade(version):
    out = []
    handle = [0x20]

    def next_handle():
        handle[0] += 1
        return f"{handle[0]:X}"

    def entity(kind, pairs, layer="0"):
        out.append(group(0, kind))
        out.append(group(5, next_handle()))
        out.append(group(100, "AcDbEntity"))
        out.append(group(8, layer))
        for code, value in pairs:
            out.append(group(code, value))

    out.append(group(999, f"A gear blank and its keyway, written by hand as a {version} file"))
    out.append(group(0, "SECTION") + group(2, "HEADER"))
    out.append(group(9, "$ACADVER") + group(1, version))
    out.append(group(9, "$INSBASE") + group(10, 0.0) + group(20, 0.0) + group(30, 0.0))
    out.append(group(9, "$EXTMIN") + group(10, -40.0) + group(20, -40.0) + group(30, 0.0))
    out.append(group(9, "$EXTMAX") + group(10, 40.0) + group(20, 40.0) + group(30, 0.0))
    out.append(group(9, "$HANDSEED") + group(5, "FFFF"))
    out.append(group(0, "ENDSEC"))
    out.append(group(0, "SECTION") + group(2, "TABLES"))
    out.append(group(0, "TABLE") + group(2, "LTYPE") + group(5, "5") + group(70, 1))
    out.append(group(0, "LTYPE") + group(5, "14") + group(2, "CONTINUOUS") + group(70, 0) + group(3, "Solid line")
               + group(72, 65) + group(73, 0) + group(40, 0.0))
    out.append(group(0, "ENDTAB"))
    out.append(group(0, "TABLE") + group(2, "LAYER") + group(5, "2") + group(70, 3))
    for name, colour in (("0", 7), ("OUTLINE", 7), ("CENTRE", 1), ("NOTES", 3)):
        out.append(group(0, "LAYER") + group(5, next_handle()) + group(2, name) + group(70, 0) + group(62, colour)
                   + group(6, "CONTINUOUS"))
    out.append(group(0, "ENDTAB"))
    out.append(group(0, "TABLE") + group(2, "STYLE") + group(5, "3") + group(70, 1))
    out.append(group(0, "STYLE") + group(5, "11") + group(2, "STANDARD") + group(70, 0) + group(40, 0.0)
               + group(41, 1.0) + group(50, 0.0) + group(71, 0) + group(42, 2.5) + group(3, "txt") + group(4, ""))
    out.append(group(0, "ENDTAB"))
    out.append(group(0, "ENDSEC"))
    out.append(group(0, "SECTION") + group(2, "ENTITIES"))
    # The blank's rim and bore.
    entity("CIRCLE", [(100, "AcDbCircle"), (10, 0.0), (20, 0.0), (30, 0.0), (40, 35.0)], "OUTLINE")
    # The bore with its keyway: an arc and three lines.
    entity("ARC", [(100, "AcDbCircle"), (10, 0.0), (20, 0.0), (30, 0.0), (40, 10.0), (100, "AcDbArc"),
                   (50, 106.6), (51, 73.4)], "OUTLINE")
    for (x0, y0), (x1, y1) in (((-2.857, 9.583), (-3.0, 13.0)), ((-3.0, 13.0), (3.0, 13.0)),
                               ((3.0, 13.0), (2.857, 9.583))):
        entity("LINE", [(100, "AcDbLine"), (10, x0), (20, y0), (30, 0.0), (11, x1), (21, y1), (31, 0.0)], "OUTLINE")
    # Centre lines.
    entity("LINE", [(100, "AcDbLine"), (62, 1), (10, -40.0), (20, 0.0), (30, 0.0), (11, 40.0), (21, 0.0), (31, 0.0)],
           "CENTRE")
    entity("LINE", [(100, "AcDbLine"), (10, 0.0), (20, -40.0), (30, 0.0), (11, 0.0), (21, 40.0), (31, 0.0)], "CENTRE")
    # Lightening holes: a slot outline, as R13 has it a POLYLINE and R14 a
    # LWPOLYLINE, each with bulges.
    slot = [(15.0, -4.0, 0.0), (25.0, -4.0, 1.0), (25.0, 4.0, 0.0), (15.0, 4.0, 1.0)]
    for turn in range(2):
        sign = 1 if turn == 0 else -1
        points = [(sign * x, sign * y, b) for x, y, b in slot]
        if version == "AC1014":
            pairs = [(100, "AcDbPolyline"), (90, len(points)), (70, 1)]
            for x, y, b in points:
                pairs += [(10, x), (20, y), (42, b)]
            entity("LWPOLYLINE", pairs, "OUTLINE")
        else:
            entity("POLYLINE", [(100, "AcDb2dPolyline"), (66, 1), (10, 0.0), (20, 0.0), (30, 0.0), (70, 1)],
                   "OUTLINE")
            for x, y, b in points:
                entity("VERTEX", [(100, "AcDbVertex"), (100, "AcDb2dVertex"), (10, x), (20, y), (30, 0.0), (42, b)],
                       "OUTLINE")
            entity("SEQEND", [], "OUTLINE")
    # An ellipse for the hub's chamfer seen at an angle, a label.
    entity("ELLIPSE", [(100, "AcDbEllipse"), (10, 0.0), (20, 0.0), (30, 0.0), (11, 0.0), (21, 22.0), (31, 0.0),
                       (210, 0.0), (220, 0.0), (230, 1.0), (40, 0.45), (41, 0.0), (42, 2 * math.pi)], "OUTLINE")
    entity("TEXT", [(100, "AcDbText"), (62, 3), (10, -38.0), (20, -39.0), (30, 0.0), (40, 3.0),
                    (1, f"GEAR BLANK {version}"), (100, "AcDbText")], "NOTES")
    out.append(group(0, "ENDSEC"))
    out.append(group(0, "EOF"))
    with open(os.path.join(DXF_DIR, f"handmade_{version}.dxf"), "w", newline="\r\n") as f:
        f.write("".join(out))


# SVG documents, written as a person or an editor writes them.

SVG = {}

SVG["icons.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160">
  <title>Toolbar icons: home, heart, gear, cloud, search, bell</title>
  <g fill="none" stroke="#e0e0e0" stroke-width="3" stroke-linejoin="round" stroke-linecap="round">
    <path d="M14 44 L40 18 L66 44 M22 36 V66 H58 V36 M34 66 V50 H46 V66"/>
    <path d="M120 66 C96 48 84 38 84 26 C84 16 92 10 100 10 C108 10 116 16 120 22
             C124 16 132 10 140 10 C148 10 156 16 156 26 C156 38 144 48 120 66 Z" stroke="#ff4060"/>
    <path d="M174 44 a14 14 0 0 1 28 -4 a10 10 0 0 1 12 16 h-38 a8 8 0 0 1 -2 -12 z" stroke="#60a0ff"/>
  </g>
  <g transform="translate(40 115)" fill="#ffd040" fill-rule="evenodd">
    <path d="M-4 -30 h8 l2 8 a23 23 0 0 1 7 3 l7 -5 l6 6 l-5 7 a23 23 0 0 1 3 7 l8 2 v8 l-8 2
             a23 23 0 0 1 -3 7 l5 7 l-6 6 l-7 -5 a23 23 0 0 1 -7 3 l-2 8 h-8 l-2 -8 a23 23 0 0 1 -7 -3
             l-7 5 l-6 -6 l5 -7 a23 23 0 0 1 -3 -7 l-8 -2 v-8 l8 -2 a23 23 0 0 1 3 -7 l-5 -7 l6 -6
             l7 5 a23 23 0 0 1 7 -3 z M0 -9 a9 9 0 1 0 0.01 0 z"/>
  </g>
  <g fill="none" stroke="#80ff80" stroke-width="4">
    <circle cx="112" cy="108" r="18"/>
    <path d="M125 121 L146 142" stroke-linecap="round"/>
  </g>
  <path d="M196 88 C184 88 180 98 180 112 L174 126 H218 L212 112 C212 98 208 88 196 88 Z
           M190 130 Q196 140 202 130" fill="#c080ff" stroke="#ffffff" stroke-width="1.5"/>
</svg>
"""

SVG["holes.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150" viewBox="0 0 300 150">
  <title>Shapes with holes: the same outlines under each fill rule</title>
  <!-- A washer and a five-pointed star: the star's middle is a hole under
       evenodd and filled under nonzero; the washer's inner ring runs the
       other way, so it is a hole under both. -->
  <g fill="#40c0ff">
    <path fill-rule="evenodd" d="M75 10 L98 70 L38 33 L112 33 L52 70 Z"/>
    <path fill-rule="nonzero" d="M225 10 L248 70 L188 33 L262 33 L202 70 Z"/>
  </g>
  <g fill="#ffa040">
    <path fill-rule="evenodd" d="M75 80 a32 32 0 1 0 0.01 0 Z M75 98 a14 14 0 1 0 0.01 0 Z"/>
    <path fill-rule="nonzero" d="M225 80 a32 32 0 1 0 0.01 0 Z M225 98 a14 14 0 1 1 -0.01 0 Z"/>
  </g>
  <!-- A window frame: a rectangle with four panes cut out. -->
  <path fill="#e0e0e0" fill-rule="evenodd" d="M130 85 h40 v55 h-40 Z M134 89 h14 v22 h-14 Z M152 89 h14 v22 h-14 Z
        M134 115 h14 v21 h-14 Z M152 115 h14 v21 h-14 Z"/>
</svg>
"""

SVG["strokes.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
  <title>A bar chart with its axes, grid, bars drawn as strokes, and a trend line</title>
  <g stroke="#808080" stroke-width="0.5">
    <line x1="40" y1="40" x2="280" y2="40"/>
    <line x1="40" y1="80" x2="280" y2="80"/>
    <line x1="40" y1="120" x2="280" y2="120"/>
  </g>
  <path d="M40 20 V160 H285" fill="none" stroke="#ffffff" stroke-width="2"/>
  <g stroke="#4080ff" stroke-linecap="butt">
    <line x1="60" y1="160" x2="60" y2="100" stroke-width="4"/>
    <line x1="90" y1="160" x2="90" y2="70" stroke-width="8"/>
    <line x1="125" y1="160" x2="125" y2="50" stroke-width="12"/>
    <line x1="165" y1="160" x2="165" y2="90" stroke-width="16"/>
    <line x1="210" y1="160" x2="210" y2="35" stroke-width="20"/>
    <line x1="255" y1="160" x2="255" y2="60" stroke-width="24"/>
  </g>
  <polyline points="60,95 90,65 125,45 165,85 210,30 255,55" fill="none" stroke="#ff6040" stroke-width="3"
            stroke-linejoin="round" stroke-linecap="round"/>
  <polyline points="20,190 60,175 100,188 140,172" fill="none" stroke="#ffff00" stroke-width="6"
            stroke-linejoin="miter"/>
  <polyline points="160,190 200,175 240,188 280,172" fill="none" stroke="#ffff00" stroke-width="6"
            stroke-linejoin="bevel" stroke-linecap="square"/>
  <rect x="8" y="8" width="284" height="184" fill="none" stroke="#c0c0c0" stroke-width="1"/>
</svg>
"""

SVG["dashes.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="180" viewBox="0 0 300 180">
  <title>A route map: roads, a dashed footpath, a dotted border, a dash-dot centre line</title>
  <path d="M10 160 C80 150 90 60 160 70 S260 30 290 20" fill="none" stroke="#ffffff" stroke-width="6"/>
  <path d="M10 160 C80 150 90 60 160 70 S260 30 290 20" fill="none" stroke="#000000" stroke-width="1"
        stroke-dasharray="8 6"/>
  <path d="M20 20 L140 40 L120 120" fill="none" stroke="#40ff40" stroke-width="2" stroke-dasharray="10 5"/>
  <circle cx="220" cy="120" r="40" fill="none" stroke="#ff8080" stroke-width="2" stroke-dasharray="2 4"/>
  <line x1="10" y1="100" x2="290" y2="100" stroke="#80c0ff" stroke-width="1.5"
        stroke-dasharray="16 4 2 4" stroke-dashoffset="5"/>
  <rect x="4" y="4" width="292" height="172" fill="none" stroke="#ffff80" stroke-width="1" stroke-dasharray="6 3"/>
</svg>
"""

SVG["text.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="180" viewBox="0 0 300 180">
  <title>A menu card in two languages</title>
  <rect x="5" y="5" width="290" height="170" fill="none" stroke="#ffffff" stroke-width="2"/>
  <text x="150" y="38" font-family="DejaVu Sans" font-size="24" text-anchor="middle" fill="#ffd040">Trattoria Roma</text>
  <text x="150" y="64" font-family="WenQuanYi Micro Hei" font-size="18" text-anchor="middle" fill="#ffd040">罗马小馆 · 今日菜单</text>
  <g font-family="DejaVu Sans" font-size="14" fill="#e0e0e0">
    <text x="20" y="96">Spaghetti alla carbonara</text>
    <text x="20" y="118">Saltimbocca alla romana</text>
    <text x="20" y="140">Tiramisù della casa</text>
  </g>
  <g font-family="WenQuanYi Micro Hei" font-size="14" fill="#a0e0ff" text-anchor="end">
    <text x="280" y="96">培根蛋面</text>
    <text x="280" y="118">罗马式小牛肉</text>
    <text x="280" y="140">自制提拉米苏</text>
  </g>
  <text x="150" y="165" font-family="DejaVu Sans" font-size="10" font-style="italic" text-anchor="middle"
        fill="#ffffff">Aperto tutti i giorni · 每天营业</text>
</svg>
"""

SVG["transforms.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="300" height="200" viewBox="-150 -100 300 200">
  <title>A clock face: ticks by rotation, hands in nested groups, a skewed shadow, reused numerals</title>
  <defs>
    <path id="tick" d="M0 -80 V-70" stroke="#ffffff" stroke-width="2"/>
    <path id="bigtick" d="M-3 -82 H3 V-66 H-3 Z" fill="#ffd040"/>
  </defs>
  <g transform="translate(-40 0)">
    <circle r="86" fill="none" stroke="#c0c0c0" stroke-width="3"/>
    <g id="ticks">
      <use xlink:href="#bigtick"/>
      <use xlink:href="#tick" transform="rotate(30)"/>
      <use xlink:href="#tick" transform="rotate(60)"/>
      <use xlink:href="#bigtick" transform="rotate(90)"/>
      <use xlink:href="#tick" transform="rotate(120)"/>
      <use xlink:href="#tick" transform="rotate(150)"/>
      <use xlink:href="#bigtick" transform="rotate(180)"/>
      <use xlink:href="#tick" transform="rotate(210)"/>
      <use xlink:href="#tick" transform="rotate(240)"/>
      <use xlink:href="#bigtick" transform="rotate(270)"/>
      <use xlink:href="#tick" transform="rotate(300)"/>
      <use xlink:href="#tick" transform="rotate(330)"/>
    </g>
    <g transform="rotate(-60)">
      <path d="M-4 8 L0 -50 L4 8 Z" fill="#ff6040"/>
      <g transform="rotate(150) scale(1 1.3)">
        <path d="M-2 8 L0 -52 L2 8 Z" fill="#40c0ff"/>
      </g>
    </g>
    <circle r="5" fill="#ffffff"/>
  </g>
  <g transform="translate(95 -40)">
    <rect x="-30" y="-30" width="60" height="60" fill="#4080ff"/>
    <g transform="translate(0 95) skewX(-30) scale(1 0.4)">
      <rect x="-30" y="-30" width="60" height="60" fill="#404040"/>
    </g>
    <g transform="matrix(0.8 0.3 -0.3 0.8 0 75)">
      <polygon points="-20,-20 20,-20 0,15" fill="none" stroke="#80ff80" stroke-width="2"/>
    </g>
  </g>
</svg>
"""

# Drawn as a compressed document: a map pin and a compass rose.
PIN = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <title>Map pin over a compass rose</title>
  <g stroke="#808080" stroke-width="1" fill="none">
    <circle cx="100" cy="100" r="90"/>
    <circle cx="100" cy="100" r="70"/>
  </g>
  <path d="M100 10 L110 90 L190 100 L110 110 L100 190 L90 110 L10 100 L90 90 Z" fill="#c0c0c0"/>
  <path d="M100 40 C76 40 62 58 62 78 C62 106 100 150 100 150 C100 150 138 106 138 78 C138 58 124 40 100 40 Z
           M100 62 A16 16 0 1 1 99.99 62 Z" fill="#ff4040" fill-rule="evenodd" stroke="#ffffff" stroke-width="2"/>
</svg>
"""

SVG["unsupported.svg"] = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200" viewBox="0 0 300 200">
  <title>A poster that leans on what plain renderers leave out: a clipped photo frame, a faded
         mask, arrows as markers, a hatched pattern and a blurred shadow</title>
  <defs>
    <clipPath id="round">
      <circle cx="60" cy="60" r="40"/>
    </clipPath>
    <mask id="fade">
      <rect x="150" y="10" width="140" height="90" fill="#ffffff"/>
      <rect x="220" y="10" width="70" height="90" fill="#000000"/>
    </mask>
    <marker id="arrow" viewBox="0 0 10 10" refX="10" refY="5" markerWidth="8" markerHeight="8" orient="auto">
      <path d="M0 0 L10 5 L0 10 Z" fill="#ffff00"/>
    </marker>
    <pattern id="hatch" width="8" height="8" patternUnits="userSpaceOnUse">
      <path d="M0 8 L8 0" stroke="#80ff80" stroke-width="1.5"/>
    </pattern>
    <filter id="blur">
      <feGaussianBlur stdDeviation="3"/>
    </filter>
  </defs>
  <g clip-path="url(#round)">
    <rect x="10" y="10" width="100" height="100" fill="#4080ff"/>
    <path d="M10 90 L45 50 L70 75 L85 60 L110 90 Z" fill="#40c040"/>
  </g>
  <rect x="150" y="10" width="140" height="90" fill="#ff8040" mask="url(#fade)"/>
  <path d="M20 150 L120 150 L120 190" fill="none" stroke="#ffff00" stroke-width="2" marker-end="url(#arrow)"/>
  <rect x="150" y="120" width="60" height="70" fill="url(#hatch)" stroke="#ffffff" stroke-width="1"/>
  <rect x="230" y="125" width="50" height="50" fill="#808080" filter="url(#blur)"/>
  <rect x="226" y="121" width="50" height="50" fill="none" stroke="#ffffff" stroke-width="2"/>
</svg>
"""


def write_svgs():
    for name, text in SVG.items():
        with open(os.path.join(SVG_DIR, name), "w", encoding="utf-8") as f:
            f.write(text)
    # gzip with no name and no time in its header, so the bytes repeat.
    with open(os.path.join(SVG_DIR, "pin.svgz"), "wb") as f:
        f.write(gzip.compress(PIN.encode("utf-8"), compresslevel=9, mtime=0))


def main():
    # Sets are written in the order their hashes give: one seed, one order.
    if os.environ.get("PYTHONHASHSEED") != "0":
        os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, PYTHONHASHSEED="0"))
    ezdxf.options.write_fixed_meta_data_for_testing = True
    os.makedirs(DXF_DIR, exist_ok=True)
    os.makedirs(SVG_DIR, exist_ok=True)
    written = []
    for kind, (_, in_r12) in KINDS.items():
        if in_r12:
            written.append(write_kind(kind, "AC1009"))
        written.append(write_kind(kind, "AC1032"))
    for kind in ACROSS_VERSIONS:
        for version in ("AC1015", "AC1018", "AC1021", "AC1024", "AC1027"):
            written.append(write_kind(kind, version))
    for kind, version in BINARY:
        written.append(write_kind(kind, version, fmt="bin"))
    for version in ("AC1012", "AC1014"):
        handmade(version)
    symbol_library("AC1032").saveas(os.path.join(DXF_DIR, "symbols_AC1032.dxf"))
    symbol_library("AC1009").saveas(os.path.join(DXF_DIR, "symbols_AC1009.dxf"))
    floor_plan("AC1032").saveas(os.path.join(DXF_DIR, "floorplan_AC1032.dxf"))
    # Chinese in the GBK code page, as an R2004 file from a Chinese system
    # has it.
    floor_plan("AC1018", encoding="gbk").saveas(os.path.join(DXF_DIR, "floorplan_AC1018_cp936.dxf"))
    write_svgs()
    print(f"{len(written)} DXF files by kind, and the rest", file=sys.stderr)


if __name__ == "__main__":
    main()
