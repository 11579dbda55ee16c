#!/usr/bin/python3
"""Opens DXF drawings with ezdxf (Debian's python3-ezdxf), audits each, and
draws each with ezdxf's drawing add-on on matplotlib, for a test to set
beside its own pictures.

    ezdxf_pictures.py JOBS.json

JOBS.json is a list of jobs, each an object with "dxf" (the drawing),
"png" (the picture to write), "size" ([width, height] in pixels), "window"
([x0, y0, x1, y1] in drawing units: its edges fall on the middles of the
picture's outermost pixels, as a slide's corner dots do) and "background"
("#rrggbb"). Every line is drawn one pixel wide, without antialiasing.

Prints one JSON object: "jobs", a list with, for each job in order, the
audit's "errors" and "fixes" (their messages), and "entities", how many
entities of each type model space holds; and "palette", the 256 colours
ezdxf draws colour numbers 0 to 255 in, as "#rrggbb".
"""
import json
import logging
import sys

import matplotlib

matplotlib.use("Agg")
matplotlib.rcParams.update({
    "lines.antialiased": False,
    "patch.antialiased": False,
    "path.simplify": False,
})
import matplotlib.pyplot as plt  # noqa: E402

import ezdxf  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.config import Configuration, LinePolicy  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402
from ezdxf.colors import DXF_DEFAULT_COLORS  # noqa: E402

# A whole number of pixels over a power of two is exact in inches.
DPI = 128


def draw(doc, job):
    w, h = job["size"]
    x0, y0, x1, y1 = job["window"]
    background = job["background"]
    fig = plt.figure(figsize=(w / DPI, h / DPI), dpi=DPI)
    ax = fig.add_axes([0, 0, 1, 1])
    config = Configuration.defaults().with_changes(
        lineweight_scaling=0,         # every line at the minimum width,
        min_lineweight=72 / fig.dpi,  # which is one pixel
        line_policy=LinePolicy.ACCURATE,
    )
    backend = MatplotlibBackend(ax, adjust_figure=False)
    layout = LayoutProperties("Model", background)
    Frontend(RenderContext(doc), backend, config=config).draw_layout(
        doc.modelspace(), finalize=True, layout_properties=layout)
    ax.set_autoscale_on(False)
    half_x = (x1 - x0) / (w - 1) / 2
    half_y = (y1 - y0) / (h - 1) / 2
    ax.set_xlim(x0 - half_x, x1 + half_x)
    ax.set_ylim(y0 - half_y, y1 + half_y)
    ax.set_aspect("auto")
    ax.set_position([0, 0, 1, 1])
    ax.set_facecolor(background)
    fig.set_facecolor(background)
    fig.savefig(job["png"], dpi=DPI, facecolor=background, metadata={"Software": None})
    plt.close(fig)


def main():
    logging.disable(logging.WARNING)
    with open(sys.argv[1], encoding="utf-8") as f:
        jobs = json.load(f)
    results = []
    for job in jobs:
        doc = ezdxf.readfile(job["dxf"])
        auditor = doc.audit()
        entities = {}
        for entity in doc.modelspace():
            entities[entity.dxftype()] = entities.get(entity.dxftype(), 0) + 1
        draw(doc, job)
        results.append({
            "errors": [e.message for e in auditor.errors],
            "fixes": [f.message for f in auditor.fixes],
            "entities": entities,
        })
    print(json.dumps({
        "jobs": results,
        "palette": ["#%06x" % c for c in DXF_DEFAULT_COLORS],
    }))


if __name__ == "__main__":
    main()
