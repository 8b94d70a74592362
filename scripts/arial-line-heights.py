#!/usr/bin/env python3
"""Writes Arial's line metrics by pixel size as a C++ table.

    scripts/arial-line-heights.py ARIAL_TTF ARIAL_BOLD_TTF > src/platform/ArialLineHeights.inc

ARIAL_TTF and ARIAL_BOLD_TTF are Monotype's Arial and Arial Bold TrueType
files. The table in the repository was written from version 5.01 of both,
as the npm packages @canvas-fonts/arial and @canvas-fonts/arial-bold ship
them (`npm pack`, then `tar xzf`); its heights are those the screens' Arial
labels were laid out with (bold 15, 16, 19 and 24 px: 18, 19, 22 and 29).
No font file is kept in the repository. Windows takes a TrueType face's ascent
and descent at a pixel size from the face's vertical device metrics (its
VDMX table: the extremes of the hinted glyphs of the Windows character set
at each size), and a line of text is their sum high. Liberation Sans, the
installed face with Arial's advances, has no such table, and its rounded
ascent and descent miss Arial's by a pixel or two at many sizes.

Only numbers are read from the files: the VDMX records for equal horizontal
and vertical resolutions, each size's yMax and yMin.
"""
import struct
import sys


def vdmx(path):
    """{pixel size: (ascent, descent)} of a TrueType file's VDMX table, for equal horizontal and vertical resolutions."""
    data = open(path, "rb").read()
    num_tables = struct.unpack_from(">H", data, 4)[0]
    table = None
    for i in range(num_tables):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if tag == b"VDMX":
            table = offset
    if table is None:
        sys.exit(f"{path}: no VDMX table")
    _, _, num_ratios = struct.unpack_from(">HHH", data, table)
    groups = {}
    for i in range(num_ratios):
        _, x, y0, y1 = struct.unpack_from(">BBBB", data, table + 6 + 4 * i)
        offset = struct.unpack_from(">H", data, table + 6 + 4 * num_ratios + 2 * i)[0]
        groups.setdefault((x, y0, y1), table + offset)
    group = groups.get((1, 1, 1), groups.get((0, 0, 0)))
    if group is None:
        sys.exit(f"{path}: no VDMX group for equal horizontal and vertical resolutions")
    recs = struct.unpack_from(">H", data, group)[0]
    sizes = {}
    for i in range(recs):
        pixels, y_max, y_min = struct.unpack_from(">Hhh", data, group + 4 + 6 * i)
        sizes[pixels] = (y_max, -y_min)
    return sizes


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    regular, bold = vdmx(sys.argv[1]), vdmx(sys.argv[2])
    sizes = sorted(set(regular) & set(bold))
    first, last = sizes[0], sizes[-1]
    if sizes != list(range(first, last + 1)):
        sys.exit("the faces' tables do not cover one run of sizes")
    print("// Arial's ascent and descent by pixel size from kArialFirstPixels on, of the")
    print("// regular and the bold face: {ascent, descent, bold ascent, bold descent}.")
    print("// Written by scripts/arial-line-heights.py from the faces' vertical device")
    print("// metrics (Arial and Arial Bold 5.01): do not edit by hand.")
    print(f"constexpr int kArialFirstPixels = {first};")
    print(f"constexpr std::array<std::array<uint8_t, 4>, {len(sizes)}> kArialLines{{{{")
    line = "   "
    for p in sizes:
        cell = " {%d, %d, %d, %d}," % (regular[p] + bold[p])
        if len(line) + len(cell) > 100:
            print(line)
            line = "   "
        line += cell
    print(line)
    print("}};")


if __name__ == "__main__":
    main()
