#!/usr/bin/python3
"""Draws the reference picture of every drawing in dxf/ and svg/ with
another program, for the fidelity test to compare our slides against:

- DXF with ezdxf's drawing add-on on matplotlib (Debian's python3-ezdxf and
  python3-matplotlib), every line one pixel wide, no antialiasing, on black;
- SVG with rsvg-convert (Debian's librsvg2-bin) on black.

Beside each picture, NAME.json gives what the test imports with: the
picture's size in pixels, the window (X0, Y0, X1, Y1: in drawing units for
DXF, the view box's numbers for SVG), and whether text is drawn (text is
drawn with whatever fonts each program finds, so it matches less closely).
The window's edges lie on the middles of the picture's outermost pixels, as
a slide's corner dots do when it is drawn.

Kept for the record: the pictures are committed, and the tests never run
it. The same packages draw the same pixels:

    /usr/bin/python3 tests/data/drawings/make_references.py [NAME...]
"""
import json
import logging
import math
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import matplotlib

matplotlib.use("Agg")
# One pixel per line and no blending at the edges, so that a pixel is either
# drawn or background.
matplotlib.rcParams.update({
    "lines.antialiased": False,
    "patch.antialiased": False,
    "text.antialiased": False,
    "path.simplify": False,
    "svg.hashsalt": "lvimages",
})
import matplotlib.pyplot as plt  # noqa: E402

import ezdxf  # noqa: E402
from ezdxf import bbox, recover  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.config import Configuration, LinePolicy  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "references")

DPI = 128
# The longer side of every picture, in pixels.
LONG_SIDE = 400
# Room around a drawing's extents, as a share of its larger side.
ROOM = 0.04

# The fonts the fixtures' text styles name, made known to ezdxf by hand:
# its own scan of the system's fonts stops at the first font without the
# letters it measures. Every other font falls back to matplotlib's DejaVu
# Sans.
KNOWN_FONTS = ("wqy-microhei.ttc",)


def register_fonts():
    from matplotlib import font_manager
    from ezdxf.tools import fonts
    from ezdxf.tools._matplotlib_font_support import get_font_measurements
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
    for entry in font_manager.fontManager.ttflist:
        key = fonts.cache_key(entry.fname)
        if key in KNOWN_FONTS:
            face = fonts.FontFace(key, entry.name, entry.style, entry.stretch, entry.weight)
            fonts.font_face_cache[key] = face
            fonts.font_measurement_cache[key] = get_font_measurements(face)


TEXT_KINDS = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF", "DIMENSION"}


def fitted(x0, y0, x1, y1):
    """The picture size and the window for extents: the extents with room
    around them, widened one way to the picture's proportions, so that one
    scale serves both axes."""
    width, height = max(x1 - x0, 1e-9), max(y1 - y0, 1e-9)
    room = ROOM * max(width, height)
    x0, y0, x1, y1 = x0 - room, y0 - room, x1 + room, y1 + room
    width, height = x1 - x0, y1 - y0
    if width >= height:
        w, h = LONG_SIDE, max(round(LONG_SIDE * height / width), 60)
    else:
        w, h = max(round(LONG_SIDE * width / height), 60), LONG_SIDE
    scale = min(w / width, h / height)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    half_w, half_h = w / scale / 2, h / scale / 2
    return (w, h), [cx - half_w, cy - half_h, cx + half_w, cy + half_h]


def draws_text(doc):
    """Whether the model space draws text, itself or through the blocks it
    inserts."""
    seen = set()

    def walk(entities):
        for e in entities:
            kind = e.dxftype()
            if kind in TEXT_KINDS:
                return True
            if kind == "INSERT":
                if e.attribs:
                    return True
                name = e.dxf.name
                if name not in seen:
                    seen.add(name)
                    block = doc.blocks.get(name)
                    if block is not None and walk(block):
                        return True
        return False

    return walk(doc.modelspace())


def dxf_reference(path, name):
    # The plain reader first: ezdxf's recovering one takes no binary DXF and
    # trips over its own \U+ escapes in MTEXT; it is there for the files
    # written by hand, which the plain one may refuse.
    try:
        doc = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        doc = recover.readfile(path)[0]
    msp = doc.modelspace()
    # The true extents of what is drawn, never the header's. Unbounded lines
    # have none and are left out; the frame around them bounds the drawing.
    finite = [e for e in msp if e.dxftype() not in ("XLINE", "RAY")]
    box = bbox.extents(finite, flatten=0)
    size, window = fitted(box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y)
    w, h = size
    diagonal = math.hypot(window[2] - window[0], window[3] - window[1])

    # 128 dots to the inch: a whole number of pixels over a power of two is
    # exact in inches, where over 100 matplotlib may make 205 pixels 204.
    fig = plt.figure(figsize=(w / DPI, h / DPI), dpi=DPI)
    ax = fig.add_axes([0, 0, 1, 1])
    config = Configuration.defaults().with_changes(
        lineweight_scaling=0,           # every line at the minimum width,
        min_lineweight=72 / fig.dpi,    # which is one pixel
        line_policy=LinePolicy.ACCURATE,
        infinite_line_length=10 * diagonal,  # unbounded lines reach past the window
    )
    ctx = RenderContext(doc)
    backend = MatplotlibBackend(ax, adjust_figure=False)
    layout = LayoutProperties("Model", "#000000")
    Frontend(ctx, backend, config=config).draw_layout(msp, finalize=True, layout_properties=layout)
    ax.set_autoscale_on(False)
    # The window's edges on the middles of the outermost pixels, as a slide
    # is drawn (its corner dots on the picture's first and last pixels),
    # rather than on the picture's outer edges, which would put the far
    # side of a drawing a pixel and a half further out than a slide has it.
    half_x = (window[2] - window[0]) / (w - 1) / 2
    half_y = (window[3] - window[1]) / (h - 1) / 2
    ax.set_xlim(window[0] - half_x, window[2] + half_x)
    ax.set_ylim(window[1] - half_y, window[3] + half_y)
    ax.set_aspect("auto")  # the window already has the picture's proportions
    ax.set_position([0, 0, 1, 1])
    ax.set_facecolor("#000000")
    fig.set_facecolor("#000000")
    png = os.path.join(OUT, name + ".png")
    fig.savefig(png, dpi=DPI, facecolor="#000000", metadata={"Software": None})
    plt.close(fig)
    from PIL import Image
    with Image.open(png) as made:
        assert made.size == (w, h), f"{png} came out {made.size}, not {(w, h)}"
    return size, window, draws_text(doc), f"ezdxf {ezdxf.__version__} drawing add-on, matplotlib {matplotlib.__version__}"


def svg_reference(path, name):
    if path.endswith(".svgz"):
        import gzip
        with gzip.open(path) as f:
            root = ET.fromstring(f.read())
    else:
        root = ET.parse(path).getroot()
    x, y, vw, vh = (float(v) for v in re.split(r"[\s,]+", root.get("viewBox").strip()))
    scale = LONG_SIDE / max(vw, vh)
    w, h = round(vw * scale), round(vh * scale)
    png = os.path.join(OUT, name + ".png")
    # The view box drawn one pixel smaller and half a pixel in, so that its
    # edges fall on the middles of the outermost pixels, as the DXF
    # pictures' windows do.
    subprocess.run(["rsvg-convert", "-w", str(w - 1), "-h", str(h - 1), "--page-width", f"{w}px",
                    "--page-height", f"{h}px", "--left", "0.5px", "--top", "0.5px", "--background-color=black",
                    "-o", png, path], check=True)
    # A window over an SVG document is given in the document's own numbers.
    window = [x, y, x + vw, y + vh]
    text = any(e.tag.endswith("}text") for e in root.iter())
    version = subprocess.run(["rsvg-convert", "--version"], capture_output=True, text=True).stdout.strip()
    return (w, h), window, text, version


def main():
    # Sets are written in the order their hashes give: one seed, one order.
    if os.environ.get("PYTHONHASHSEED") != "0":
        os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, PYTHONHASHSEED="0"))
    os.makedirs(OUT, exist_ok=True)
    register_fonts()
    wanted = set(sys.argv[1:])
    for folder, make in (("dxf", dxf_reference), ("svg", svg_reference)):
        for file in sorted(os.listdir(os.path.join(HERE, folder))):
            stem, ext = os.path.splitext(file)
            # A reference is named as its test is, in letters, digits and
            # underscores.
            name = stem.replace("-", "_")
            if ext not in (".dxf", ".svg", ".svgz") or (wanted and name not in wanted):
                continue
            size, window, text, made_by = make(os.path.join(HERE, folder, file), name)
            sidecar = {
                "drawing": f"{folder}/{file}",
                "size": list(size),
                "window": [round(v, 6) + 0.0 for v in window],
                "text": text,
                "madeBy": made_by,
            }
            with open(os.path.join(OUT, name + ".json"), "w") as f:
                json.dump(sidecar, f, indent=1)
                f.write("\n")
            print(f"{name}: {size[0]}x{size[1]}", file=sys.stderr)


if __name__ == "__main__":
    main()
