#!/usr/bin/env python3
"""Writes the tool-bar, tree and cursor images of the window as small PNG files.

The tool-bar pictograms and the axes letters are drawn by make_pictograms.cpp; the rest here.
Every icon is a 32 x 32 image: a rounded square in the colour of its family (camera, project
files, fixtures, selection, results, tools) with a one- or two-letter mark drawn in a 5 x 7
pixel font at double size. The Calculate icons, the colour-scale strips and the cursors have
their own shapes. Only the standard library is used (PNG written with zlib).

Usage: make_icons.py [output folder]   (default: resources/icons next to this folder)
Also writes icons.qrc next to the output folder, with each image under its own name at the
resource root (":tb_open.png").
"""

import os
import struct
import sys
import zlib

SIZE = 32

FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '?': ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    '+': ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    '>': ["01000", "00100", "00010", "00001", "00010", "00100", "01000"],
    '=': ["00000", "00000", "11111", "00000", "11111", "00000", "00000"],
}

# Family colours (RGB).
CAMERA = (58, 110, 200)
PROJECT = (96, 112, 136)
FIXTURE = (214, 120, 32)
SELECT = (30, 150, 150)
RESULT = (60, 160, 70)
TOOL = (130, 80, 170)
GREY = (150, 150, 150)
MAGENTA = (210, 40, 190)

# (resource name, mark, family colour), in the order of the icon table.
ICONS = [
    ("ico_fastenings", "FS", FIXTURE), ("ico_geo_tab", "GE", PROJECT),
    ("ico_probe", "PR", FIXTURE), ("ico_bestfit_tab", "BF", RESULT),
    ("let_s", "S", TOOL), ("let_c", "C", TOOL), ("let_d", "D", TOOL), ("let_x", "X", TOOL),
    ("let_y", "Y", TOOL), ("let_z", "Z", TOOL), ("logo", "NY", CAMERA),
    ("logo_mask", "NY", GREY), ("tb_cam_back", "BK", CAMERA), ("tb_cam_bot", "BO", CAMERA),
    ("tb_cam_front", "FR", CAMERA), ("tb_cam_iso", "IS", CAMERA),
    ("tb_cam_left", "LE", CAMERA), ("tb_cam_pan", "PA", CAMERA),
    ("tb_cam_right", "RI", CAMERA), ("tb_cam_rotate", "RO", CAMERA),
    ("tb_cam_top", "TO", CAMERA), ("tb_cam_zoom_fit", "ZF", CAMERA),
    ("tb_new", "NE", PROJECT), ("tb_open", "OP", PROJECT), ("tb_closeProj", "CL", PROJECT),
    ("tb_redo", "RE", PROJECT), ("tb_save", "SA", PROJECT), ("tb_solid", "SO", CAMERA),
    ("tb_undo", "UN", PROJECT), ("tb_wire", "WI", CAMERA), ("ico_fastener", "F", FIXTURE),
    ("ico_rivet", "R", FIXTURE), ("ico_clamp", "C", FIXTURE), ("ico_swirl", "D", FIXTURE),
    ("ico_geometry", "G", PROJECT), ("tb_question", "?", PROJECT),
    ("tb_add_fastener", "+F", FIXTURE), ("tb_add_rivet", "+R", FIXTURE),
    ("tb_add_clamp", "+C", FIXTURE), ("tb_add_probe", "+P", FIXTURE),
    ("tb_add_swirl", "+D", FIXTURE), ("tb_copy_pattern", "CP", PROJECT),
    ("tb_copy_element", "ST", PROJECT), ("tb_point_explore", "PE", SELECT),
    ("tb_measure_distance", "MD", SELECT), ("tb_arrange_by_number", "AN", TOOL),
    ("tb_arrange_by_gap", "AG", TOOL), ("tb_no_texture", "NT", RESULT),
    ("tb_gap_rainbow", "TR", RESULT), ("tb_gap_binary", "TB", RESULT),
    ("tb_gap_balls", "BA", RESULT), ("tb_pressure_rainbow", "GS", RESULT),
    ("tb_pressure_binary", "LS", RESULT), ("tb_fastening_type", "FT", FIXTURE),
    ("tb_fastening_name", "FN", FIXTURE), ("tb_fastening_index", "FI", FIXTURE),
    ("tb_fastening_pressure", "FP", FIXTURE), ("tb_fastening_gap", "FG", FIXTURE),
    ("tb_fastening_force", "FF", FIXTURE), ("tb_fastening_pos", "FO", FIXTURE),
    ("rainbow_p", None, None), ("rainbow_g", None, None), ("tb_deform3d", "US", RESULT),
    ("tb_toolbars", "TB", TOOL), ("tb_holes", "HO", TOOL), ("tb_camera", "CA", TOOL),
    ("tb_colors", "CO", TOOL), ("tb_light", "LI", TOOL), ("tb_cam_projection", "PO", CAMERA),
    ("ico_monitor_grey", "M", GREY), ("ico_monitor_magenta", "M", MAGENTA),
    ("tb_mp", "MP", RESULT), ("ico_gap_tab", "GA", RESULT), ("tb_select_sa", "SA", SELECT),
    ("tb_select_ua", "UA", SELECT), ("tb_select_si", "SI", SELECT),
    ("tb_select_ui", "UI", SELECT), ("tb_select_ss", "SS", SELECT),
    ("tb_select_us", "US", SELECT), ("tb_select_sq", "SQ", SELECT),
    ("tb_select_uq", "UQ", SELECT), ("tb_select_fg", "FG", SELECT),
    ("ico_hole_tab", "H", PROJECT), ("ico_clump_tab", "CL", FIXTURE), ("ico_hole", "H", FIXTURE),
    ("tb_fastening_info", "IN", FIXTURE), ("ico_export_net", "EN", PROJECT),
    ("ico_export_contact", "EC", PROJECT), ("tb_multinet", "MN", TOOL),
    ("tb_test_fasteners_gap", "RG", TOOL), ("ico_script", "JS", TOOL), ("tb_js", "JS", TOOL),
    ("ico_current", ">", SELECT), ("ico_empty", "", None),
    ("ico_calculate_forces", "CF", TOOL), ("ico_calc_pressure", "CP", TOOL),
    ("ico_calculate_forces_in_nodes", "FN", TOOL), ("ico_init_gap", "IG", RESULT),
    ("ico_customize", "CU", TOOL), ("tb_test_fasteners_force", "RF", TOOL),
    ("tb_cameraSave", "CS", CAMERA), ("tb_cameraLoad", "CL", CAMERA),
    ("tb_gap_arrows", "VE", RESULT),
]

# Table entries whose images come with the script runner's own (resources/script).
PROVIDED_ELSEWHERE = {"ico_current", "ico_empty"}

# Pictograms and axes letters drawn by make_pictograms.cpp (nyro_make_pictograms): listed in
# icons.qrc here, written there.
PICTOGRAMS = {
    "ico_bestfit_tab",
    "ico_calc_pressure",
    "ico_calculate_forces",
    "ico_calculate_forces_in_nodes",
    "ico_clamp",
    "ico_clump_tab",
    "ico_customize",
    "ico_export_contact",
    "ico_export_net",
    "ico_fastener",
    "ico_fastenings",
    "ico_gap_tab",
    "ico_geo_tab",
    "ico_geometry",
    "ico_hole",
    "ico_hole_tab",
    "ico_init_gap",
    "ico_monitor_grey",
    "ico_monitor_magenta",
    "ico_probe",
    "ico_rivet",
    "ico_script",
    "ico_swirl",
    "let_c",
    "let_d",
    "let_s",
    "let_x",
    "let_y",
    "let_z",
    "tb_add_clamp",
    "tb_add_fastener",
    "tb_add_probe",
    "tb_add_rivet",
    "tb_add_swirl",
    "tb_arrange_by_gap",
    "tb_arrange_by_number",
    "tb_cam_back",
    "tb_cam_bot",
    "tb_cam_front",
    "tb_cam_iso",
    "tb_cam_left",
    "tb_cam_pan",
    "tb_cam_projection",
    "tb_cam_right",
    "tb_cam_rotate",
    "tb_cam_top",
    "tb_cam_zoom_fit",
    "tb_camera",
    "tb_cameraLoad",
    "tb_cameraSave",
    "tb_closeProj",
    "tb_colors",
    "tb_copy_element",
    "tb_copy_pattern",
    "tb_deform3d",
    "tb_fastening_info",
    "tb_gap_arrows",
    "tb_gap_balls",
    "tb_gap_binary",
    "tb_gap_rainbow",
    "tb_holes",
    "tb_js",
    "tb_light",
    "tb_measure_distance",
    "tb_mp",
    "tb_multinet",
    "tb_new",
    "tb_no_texture",
    "tb_open",
    "tb_point_explore",
    "tb_pressure_binary",
    "tb_pressure_rainbow",
    "tb_question",
    "tb_redo",
    "tb_save",
    "tb_select_fg",
    "tb_select_sa",
    "tb_select_si",
    "tb_select_sq",
    "tb_select_ss",
    "tb_select_ua",
    "tb_select_ui",
    "tb_select_uq",
    "tb_select_us",
    "tb_solid",
    "tb_test_fasteners_force",
    "tb_test_fasteners_gap",
    "tb_toolbars",
    "tb_undo",
    "tb_wire",
}

# Cursors: (name, mark). The hot spot is the top left corner, where the arrow points.
CURSORS = [("cur_fastener", "F"), ("cur_rivet", "R"), ("cur_drill", "D"), ("cur_clamp", "C"),
           ("cur_probe", "P"), ("cur_zoom", "Z"), ("cur_plus", "+"), ("cur_minus", "=")]


def blank():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def rounded_square(img, colour, inset=1, radius=5):
    lo, hi = inset, SIZE - 1 - inset
    for y in range(lo, hi + 1):
        for x in range(lo, hi + 1):
            dx = max(lo + radius - x, 0, x - (hi - radius))
            dy = max(lo + radius - y, 0, y - (hi - radius))
            if dx * dx + dy * dy <= radius * radius:
                # A lighter top half gives the square some depth.
                shade = 1.15 if y < SIZE // 2 else 1.0
                img[y][x] = tuple(min(255, int(c * shade)) for c in colour) + (255,)
    # Dark outline.
    for y in range(SIZE):
        for x in range(SIZE):
            if img[y][x][3] and any(
                    not (0 <= x + dx < SIZE and 0 <= y + dy < SIZE) or img[y + dy][x + dx][3] == 0
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                img[y][x] = tuple(int(c * 0.55) for c in img[y][x][:3]) + (255,)


def text(img, mark, colour, x0=None, y0=None, scale=2):
    width = len(mark) * 5 * scale + (len(mark) - 1) * scale
    x0 = (SIZE - width) // 2 if x0 is None else x0
    y0 = (SIZE - 7 * scale) // 2 if y0 is None else y0
    for k, ch in enumerate(mark):
        rows = FONT[ch]
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit != '1':
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        x = x0 + k * 6 * scale + c * scale + sx
                        y = y0 + r * scale + sy
                        if 0 <= x < SIZE and 0 <= y < SIZE:
                            img[y][x] = colour + (255,)


def rainbow(t):
    """Blue, cyan, green, yellow, red for t from 0 to 1."""
    stops = [(0, 0, 255), (0, 255, 255), (0, 255, 0), (255, 255, 0), (255, 0, 0)]
    t = min(max(t, 0.0), 1.0) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    f = t - i
    return tuple(int(a + (b - a) * f) for a, b in zip(stops[i], stops[i + 1]))


def scale_strip(reverse):
    img = blank()
    for y in range(2, SIZE - 2):
        t = (y - 2) / (SIZE - 5)
        colour = rainbow(t if reverse else 1.0 - t)
        for x in range(8, SIZE - 8):
            img[y][x] = colour + (255,)
    return img


def legend_bar():
    """The vertical result legend: a rainbow bar at the left edge, red at the top and blue at
    the bottom, white to its right; the view writes six values beside it, the top one at
    y = 19 and the bottom one at y = 334 (text base lines), so the bar's ends sit level with
    their middles."""
    width, height, bar = 194, 336, 24
    top, bottom = 12, 327
    img = [[(255, 255, 255, 255)] * width for _ in range(height)]
    for y in range(height):
        colour = rainbow((bottom - y) / (bottom - top)) + (255,)
        for x in range(bar):
            img[y][x] = colour
    return img


def calc_icon(colour):
    img = blank()
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= 13.5:
                edge = d > 12
                img[y][x] = tuple(int(v * (0.6 if edge else 1.0)) for v in colour) + (255,)
    text(img, "=", (40, 40, 40))
    return img


def arrow(up):
    # A grey triangle pointing up or down, for the move buttons of lists.
    img = blank()
    for y in range(8, 24):
        half = (y - 8) if up else (23 - y)
        for x in range(16 - half - 1, 16 + half + 1):
            img[y][x] = (70, 70, 70, 255)
    return img


def cursor(mark):
    img = blank()
    # An arrow from the top left corner, black with a white rim.
    for y in range(14):
        for x in range(y + 1):
            if x <= y and (x + y) < 22:
                img[y][x] = (0, 0, 0, 255) if (x > 0 and x < y) else (255, 255, 255, 255)
    text(img, mark, (200, 30, 30), x0=14, y0=14, scale=2)
    return img


def write_png(path, img):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", len(img[0]), len(img), 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "icons")
    os.makedirs(out, exist_ok=True)
    images = {}
    for name, mark, colour in ICONS:
        if name in PROVIDED_ELSEWHERE or name in PICTOGRAMS:
            continue
        if name == "rainbow_g":
            images[name] = scale_strip(False)
        elif name == "rainbow_p":
            images[name] = scale_strip(True)
        elif colour is None:
            images[name] = blank()
        else:
            img = blank()
            rounded_square(img, colour)
            text(img, mark, (255, 255, 255))
            images[name] = img
    images["tb_calc_grey"] = calc_icon((196, 196, 196))
    images["tb_calc_green"] = calc_icon((120, 200, 20))
    images["tb_calc_red"] = calc_icon((235, 70, 90))
    logo = blank()
    rounded_square(logo, CAMERA, inset=0, radius=7)
    text(logo, "NY", (255, 255, 255))
    images["ostrel_sim"] = logo
    images["gapcolor_vert"] = legend_bar()
    for name, mark in CURSORS:
        images[name] = cursor(mark)
    images["btn_up"] = arrow(True)
    images["btn_down"] = arrow(False)

    for name, img in images.items():
        write_png(os.path.join(out, name + ".png"), img)
    listed = set(images) | PICTOGRAMS
    folder = os.path.basename(os.path.normpath(out))
    qrc = os.path.join(os.path.dirname(os.path.normpath(out)), "icons.qrc")
    with open(qrc, "w", newline="\n") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n    <qresource prefix="/">\n')
        for name in sorted(listed):
            f.write('        <file alias="%s.png">%s/%s.png</file>\n' % (name, folder, name))
        f.write("    </qresource>\n</RCC>\n")
    print("wrote %d images to %s" % (len(images), out))


if __name__ == "__main__":
    assert len(ICONS) == 103
    main()
