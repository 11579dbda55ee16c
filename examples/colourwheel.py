#!/usr/bin/env python3
"""Writes colourwheel.txt: every colour number 0 to 255 as one filled polygon.

The 240 computed colours (10 to 249) form a wheel of 24 hue sectors, one per
group of ten numbers, 15 degrees apart and counter-clockwise from red at the
right; a group's ten shades are rings, the last digit 0 outermost. The eight
fixed colours, the two greys and the grey ramp (0 to 9, 250 to 255) share the
centre as 16 wedges, counter-clockwise from the right.

Each polygon keeps to 10 vertices, the most a slide polygon can have: a ring
cell is 5 points along its outer arc and 5 back along its inner one, a wedge
the centre and 9 points along its arc.

Run it from this folder: python3 colourwheel.py > colourwheel.txt
"""
import math

SIZE = 1000
CENTRE = SIZE // 2
OUTER_RADIUS = 480
INNER_RADIUS = 120
RING_WIDTH = (OUTER_RADIUS - INNER_RADIUS) // 10
SECTOR_DEGREES = 15
CENTRE_COLOURS = list(range(0, 10)) + list(range(250, 256))


def point(radius, degrees):
    angle = math.radians(degrees)
    return (CENTRE + round(radius * math.cos(angle)),
            CENTRE + round(radius * math.sin(angle)))


def arc(radius, start, end, count):
    step = (end - start) / (count - 1)
    return [point(radius, start + i * step) for i in range(count)]


def polygon(lines, number, vertices, comment):
    assert len(vertices) <= 10
    lines.append(f"colour {number:<3}                        ; {comment}")
    lines.append("fill 0 -1")
    lines.extend(f"fill {x} {y}" for x, y in vertices)
    lines.append("fill 0 -1")


def main():
    lines = [
        "; Colour wheel: all 256 colour numbers, one filled polygon each.",
        "; Written by colourwheel.py; edit that and run it again rather than this.",
        ";",
        "; 24 hue sectors of ten shades (colours 10 to 249), counter-clockwise from",
        "; red at the right; in each sector the last digit runs from 0 at the rim",
        "; to 9 at the hub. Even digits are the pure hue at falling brightness, odd",
        "; digits the same brightness at half saturation. The hub holds 0 to 9 and",
        "; 250 to 255 as 16 wedges, counter-clockwise from the right. Drawn on a",
        "; black background, colour 0 shows in its complement, white.",
        "",
        f"high {SIZE} {SIZE}",
        "",
    ]
    for group in range(24):
        start = group * SECTOR_DEGREES - SECTOR_DEGREES / 2
        end = start + SECTOR_DEGREES
        lines.append(f"; hue sector {group}: colours {10 + 10 * group} to {19 + 10 * group}")
        for digit in range(10):
            outer = OUTER_RADIUS - digit * RING_WIDTH
            inner = outer - RING_WIDTH
            cell = arc(outer, start, end, 5) + arc(inner, end, start, 5)
            polygon(lines, 10 + 10 * group + digit, cell, f"digit {digit}")
        lines.append("")
    wedge = 360 / len(CENTRE_COLOURS)
    lines.append("; the hub: fixed colours, the two greys and the grey ramp")
    for i, number in enumerate(CENTRE_COLOURS):
        start = i * wedge - wedge / 2
        vertices = [(CENTRE, CENTRE)] + arc(INNER_RADIUS, start, start + wedge, 9)
        polygon(lines, number, vertices, f"hub wedge {i}")
    lines.append("")
    lines.append("end")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
