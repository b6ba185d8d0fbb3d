#!/usr/bin/env python3
"""Writes the icons of the script runner as PNG files: the run and stop buttons (32 x 32) and the
row markers (16 x 16). Plain shapes, drawn with a 4 x 4 supersample for smooth edges.

Usage: make_script_icons.py [output folder]   (default: resources/script next to this folder)
"""

import os
import struct
import sys
import zlib


def png(path, size, pixels):
    """Writes RGBA rows (lists of (r, g, b, a)) as an 8-bit PNG."""
    raw = b''.join(b'\x00' + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9))
                + chunk(b'IEND', b''))


def inside_polygon(x, y, poly):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def draw(size, shapes, colour):
    """Pixels of the union of polygons in a size x size icon, in one colour."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    x, y = px + (sx + 0.5) / 4, py + (sy + 0.5) / 4
                    if any(inside_polygon(x, y, p) for p in shapes):
                        hits += 1
            row.append(colour + (round(255 * hits / 16),))
        rows.append(row)
    return rows


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def right_triangle(x0, y0, x1, y1):
    return [(x0, y0), (x1, (y0 + y1) / 2), (x0, y1)]


def left_triangle(x0, y0, x1, y1):
    return [(x1, y0), (x0, (y0 + y1) / 2), (x1, y1)]


ICONS = {
    # back to the first row
    'ico_s_restart.png': (32, [rect(6, 7, 10, 25), left_triangle(10, 7, 26, 25)], (40, 70, 160)),
    # up to the chosen row
    'ico_s_go.png': (32, [right_triangle(6, 7, 22, 25), rect(22, 7, 26, 25)], (40, 120, 60)),
    # one row
    'ico_s_step.png': (32, [right_triangle(9, 5, 23, 19), rect(6, 22, 26, 26)], (40, 70, 160)),
    # from the marked row to the end
    'ico_s_continue.png': (32, [right_triangle(4, 7, 16, 25), right_triangle(16, 7, 28, 25)],
                           (40, 120, 60)),
    # everything from the first row
    'ico_s_run.png': (32, [right_triangle(8, 5, 26, 27)], (30, 150, 50)),
    # end the running script
    'ico_s_stop.png': (32, [rect(7, 7, 25, 25)], (200, 40, 40)),
    # the row that runs next
    'ico_current.png': (16, [rect(2, 6, 8, 10), right_triangle(8, 3, 14, 13)], (230, 160, 0)),
    'ico_empty.png': (16, [], (0, 0, 0)),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources', 'script')
    os.makedirs(out, exist_ok=True)
    for name, (size, shapes, colour) in ICONS.items():
        png(os.path.join(out, name), size, draw(size, shapes, colour))


if __name__ == '__main__':
    main()
