#!/usr/bin/env python3
"""Writes the advance widths of MS Sans Serif's bitmap strikes as a C++ table.

    scripts/sans-serif-strikes.py FREE_FON WINDOWS_FON > src/platform/SansSerifStrikes.inc

FREE_FON is the free, metric-compatible MS Sans Serif of Wine (sserife.fon in
Debian's fonts-wine: `apt-get download fonts-wine`, then `dpkg-deb -x`); it
has the 8, 10 and 12 point strikes, with every character of Windows-1252.
WINDOWS_FON is a Windows SSERIFE.FON, which also has the 14, 18 and 24 point
strikes; of it only the advance widths are taken, and only of the characters
whose advances it shares with FREE_FON in every strike both have: printable
ASCII and most of Latin-1, among them the German umlauts and sharp s. (Its
other Latin-1 glyphs are an older release's, and it has none of Windows-1252's
extra characters.)

Only numbers are read from the files: the advance width of each character,
each strike's point size and cell height.
"""
import struct
import sys

# The characters Windows-1252 has in 0x80-0x9F, by byte.
CP1252_EXTRAS = {b: bytes([b]).decode("cp1252") for b in range(0x80, 0xA0) if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)}


def strikes(path):
    """{cell height: (points, {byte: advance})} of the FNT resources of a .fon file."""
    data = open(path, "rb").read()
    ne = struct.unpack_from("<I", data, 0x3C)[0]
    if data[ne:ne + 2] != b"NE":
        sys.exit(f"{path}: not a .fon file")
    table = ne + struct.unpack_from("<H", data, ne + 0x24)[0]
    shift = struct.unpack_from("<H", data, table)[0]
    pos = table + 2
    found = {}
    while True:
        type_id, count = struct.unpack_from("<HH", data, pos)
        pos += 8
        if type_id == 0:
            break
        for _ in range(count):
            offset, length = struct.unpack_from("<HH", data, pos)
            pos += 12
            if type_id != 0x8008:  # RT_FONT
                continue
            fnt = data[offset << shift:(offset << shift) + (length << shift)]
            version, = struct.unpack_from("<H", fnt, 0)
            points, = struct.unpack_from("<H", fnt, 68)
            cell, = struct.unpack_from("<H", fnt, 88)
            first, last = fnt[95], fnt[96]
            entries, entry = (148, 6) if version == 0x300 else (118, 4)
            widths = {first + i: struct.unpack_from("<H", fnt, entries + i * entry)[0] for i in range(last - first + 1)}
            found[cell] = (points, widths)
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    free, windows = strikes(sys.argv[1]), strikes(sys.argv[2])
    shared = sorted(set(free) & set(windows))
    for cell in shared:
        for b in range(0x20, 0x7F):
            if free[cell][1][b] != windows[cell][1][b]:
                sys.exit(f"the files differ in printable ASCII ({cell}-pixel cell, byte {b:#x}): not the same face")
    agreed = [b for b in range(0xA0, 0x100) if all(free[c][1][b] == windows[c][1][b] for c in shared)]

    rows, extras = [], []
    cells = sorted(set(free) | set(windows))
    for cell in cells:
        points, widths = free[cell] if cell in free else windows[cell]
        own = range(0xA0, 0x100) if cell in free else agreed
        ascii = [widths[b] for b in range(0x20, 0x7F)]
        latin1 = [widths[b] if b in own else 0 for b in range(0xA0, 0x100)]
        rows.append((points, cell, ascii, latin1))
    for b, ch in CP1252_EXTRAS.items():
        extras.append((ord(ch), [free[c][1][b] if c in free else 0 for c in cells]))
    extras.sort()

    out = sys.stdout
    out.write("// Advance widths of MS Sans Serif's bitmap strikes, by code point; 0 where a\n"
              "// strike has no advance of its own for a character.\n"
              "// Written by scripts/sans-serif-strikes.py from the faces' font files: do not\n"
              "// edit by hand.\n")
    out.write(f"constexpr std::array<SansSerifStrike, {len(rows)}> kSansSerifStrikes{{{{\n")
    for points, cell, ascii, latin1 in rows:
        out.write(f"    {{{points}, {cell},\n")
        for name, values in (("ascii", ascii), ("latin1", latin1)):
            out.write("     {")
            for i in range(0, len(values), 24):
                if i:
                    out.write("\n      ")
                out.write(", ".join(str(v) for v in values[i:i + 24]) + ("," if i + 24 < len(values) else ""))
            out.write("},\n" if name == "ascii" else "}},\n")
    out.write("}};\n")
    out.write(f"constexpr std::array<SansSerifExtra, {len(extras)}> kSansSerifExtras{{{{\n")
    for i in range(0, len(extras), 3):
        out.write("    " + " ".join(f"{{0x{code:04X}, {{{', '.join(str(w) for w in ws)}}}}}," for code, ws in extras[i:i + 3]) + "\n")
    out.write("}};\n")


if __name__ == "__main__":
    main()
