#!/usr/bin/env python3
"""Writes the fixture glyph models of the 3-D view as binary STL files.

Each glyph is a small closed solid about the local y axis with its base at the origin: the start
glyphs (suffix 0 and 1) stand on +y, away from the fixture, the end glyphs (suffix 2 and 3) on
-y. The view scales them by the scene size, so the units here are arbitrary.

Usage: make_glyphs.py [output folder]   (default: resources/glyphs next to this folder)
"""

import math
import os
import struct
import sys


def revolve(profile, sides, phase=0.0, twist=0.0):
    """Triangles of the solid swept by profile [(radius, y), ...] about the y axis, facing out.

    The profile runs from the bottom up (y never decreases). A point of radius 0 is an apex; a
    ring at either end of the profile gets a flat cap. Level k is turned by phase + k * twist.
    """
    rings = []
    for level, (radius, y) in enumerate(profile):
        turn = phase + level * twist
        if radius == 0.0:
            rings.append([(0.0, y, 0.0)])
            continue
        rings.append([(radius * math.cos(turn + 2 * math.pi * i / sides), y,
                       radius * math.sin(turn + 2 * math.pi * i / sides))
                      for i in range(sides)])
    # With the angle running from +x towards +z, (lower i, upper j, lower j) and
    # (lower i, upper i, upper j) face away from the axis.
    triangles = []
    for lower, upper in zip(rings, rings[1:]):
        for i in range(sides):
            j = (i + 1) % sides
            if len(lower) > 1 and len(upper) > 1:
                triangles.append((lower[i], upper[j], lower[j]))
                triangles.append((lower[i], upper[i], upper[j]))
            elif len(lower) > 1:
                triangles.append((lower[i], upper[0], lower[j]))
            elif len(upper) > 1:
                triangles.append((lower[0], upper[i], upper[j]))
    bottom, top = rings[0], rings[-1]
    if len(bottom) > 1:
        centre = (0.0, bottom[0][1], 0.0)
        triangles += [(centre, bottom[i], bottom[(i + 1) % sides]) for i in range(sides)]
    if len(top) > 1:
        centre = (0.0, top[0][1], 0.0)
        triangles += [(centre, top[(i + 1) % sides], top[i]) for i in range(sides)]
    assert signed_volume(triangles) > 0, "a glyph must face outwards"
    return triangles


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normal(t):
    n = cross(sub(t[1], t[0]), sub(t[2], t[0]))
    length = math.sqrt(dot(n, n))
    return (n[0] / length, n[1] / length, n[2] / length) if length > 0 else (0.0, 0.0, 0.0)


def signed_volume(triangles):
    """Positive for a closed surface whose triangles face outwards."""
    return sum(dot(t[0], cross(t[1], t[2])) for t in triangles) / 6.0


def mirrored(triangles):
    """The solid reflected through the plane y = 0 (a start glyph turned into an end glyph);
    two corners swap so that the triangles still face outwards."""
    return [tuple((p[0], -p[1], p[2]) for p in (t[0], t[2], t[1])) for t in triangles]


def to_file_frame(p):
    """The view stores a file point (x, y, z) at (y, z, x); the glyph's local point (X, Y, Z) is
    therefore written as (Z, X, Y)."""
    return (p[2], p[0], p[1])


def write_stl(path, name, triangles):
    triangles = [tuple(to_file_frame(p) for p in t) for t in triangles]
    header = ("STL glyph " + name).encode("ascii").ljust(80, b" ")
    with open(path, "wb") as f:
        f.write(header)
        f.write(struct.pack("<i", len(triangles)))
        for t in triangles:
            f.write(struct.pack("<3f", *normal(t)))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(struct.pack("<H", 0))


def dome(radius, height, steps):
    return [(radius * math.cos(0.5 * math.pi * k / steps), height * math.sin(0.5 * math.pi * k / steps))
            for k in range(steps)] + [(0.0, height)]


def glyphs():
    hex_head = revolve([(0.06, 0.0), (0.06, 0.035), (0.05, 0.045)], 6, phase=math.pi / 6)
    collar = revolve([(0.05, 0.0), (0.05, 0.05), (0.04, 0.06)], 12)
    rivet_head = revolve(dome(0.05, 0.03, 5), 16)
    rivet_tail = revolve([(0.045, 0.0), (0.045, 0.025)], 16)
    jaw = revolve([(0.07, 0.0), (0.07, 0.05)], 4, phase=math.pi / 4)
    probe_tip = revolve([(0.0, 0.0), (0.04, 0.08), (0.04, 0.1)], 12)
    probe_foot = revolve([(0.0, 0.0), (0.03, 0.03), (0.0, 0.06)], 8)
    swirl = revolve([(0.035, 0.0025 * k) for k in range(41)], 3, twist=math.pi / 20)
    plate = revolve([(0.08, 0.0), (0.08, 0.015)], 4, phase=math.pi / 4)
    return {
        "rivet0": rivet_head,
        "rivet2": mirrored(rivet_tail),
        "fastener0": hex_head,
        "fastener2": mirrored(collar),
        "fastener1": hex_head,
        "fastener3": mirrored(collar),
        "clamp0": jaw,
        "clamp2": mirrored(jaw),
        "probe0": probe_tip,
        "probe2": mirrored(probe_foot),
        "swirl0": swirl,
        "swirl2": mirrored(swirl),
        "blackfix0": plate,
        "blackfix2": mirrored(plate),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "glyphs")
    os.makedirs(folder, exist_ok=True)
    for name, triangles in glyphs().items():
        write_stl(os.path.join(folder, name + ".stl"), name, triangles)


if __name__ == "__main__":
    main()
