#!/usr/bin/env python3
"""Finds the pixels of one colour in a dump of an X screen (xwd -root -silent | find_colour.py).

find_colour.py RRGGBB           prints their bounding box: x y width height
find_colour.py RRGGBB --inside  prints a point x y amid the widest stretch of them in one row
                                 (of the widest rows, the middle one), away from anything drawn
                                 over them
Reads the dump xwd writes of a 24-bit TrueColor screen (24 or 32 bits a pixel); exits 1 when no pixel
has the colour.
"""
import struct
import sys


def read_dump(stream):
    data = stream.read()
    header_size, _version, pixmap_format, depth, width, height = struct.unpack(">6I", data[:24])
    (byte_order,) = struct.unpack(">I", data[28:32])
    bits_per_pixel, bytes_per_line = struct.unpack(">2I", data[44:52])
    (colour_count,) = struct.unpack(">I", data[76:80])
    # xwd packs pixels in 24 bits where windows of several visuals make up the screen (a
    # compositor's 32-bit ones beside the root's), else in 32.
    if pixmap_format != 2 or depth != 24 or bits_per_pixel not in (24, 32):
        sys.exit(f"find_colour: cannot read this dump (format {pixmap_format}, depth {depth}, {bits_per_pixel} bits a pixel)")
    size = bits_per_pixel // 8
    pixels = data[header_size + 12 * colour_count :]
    rows = [pixels[y * bytes_per_line : y * bytes_per_line + size * width] for y in range(height)]
    return rows, byte_order, size


def runs(row, wanted, offset, size):
    """The stretches (start, length) of the wanted pixel in one row of pixels of size bytes."""
    found, start, length = [], None, 0
    for x in range(len(row) // size):
        if row[size * x + offset : size * x + offset + 3] == wanted:
            if start is None:
                start, length = x, 0
            length += 1
        elif start is not None:
            found.append((start, length))
            start = None
    if start is not None:
        found.append((start, length))
    return found


def main():
    rgb = bytes.fromhex(sys.argv[1])
    rows, byte_order, size = read_dump(sys.stdin.buffer)
    # Little-endian pixels lie in memory as B G R (x), big-endian ones as (x) R G B.
    wanted, offset = (rgb[::-1], 0) if byte_order == 0 else (rgb, size - 3)
    needle = wanted
    stretches = {}
    for y, row in enumerate(rows):
        if row.find(needle) != -1:
            stretches[y] = runs(row, wanted, offset, size)
    stretches = {y: found for y, found in stretches.items() if found}
    if not stretches:
        sys.exit(1)
    if "--inside" in sys.argv[2:]:
        widest = {y: max(found, key=lambda run: run[1]) for y, found in stretches.items()}
        most = max(run[1] for run in widest.values())
        rows_of_most = [y for y, run in widest.items() if run[1] == most]
        y = rows_of_most[len(rows_of_most) // 2]
        start, length = widest[y]
        print(start + length // 2, y)
        return
    left = min(found[0][0] for found in stretches.values())
    right = max(found[-1][0] + found[-1][1] for found in stretches.values())
    top, bottom = min(stretches), max(stretches) + 1
    print(left, top, right - left, bottom - top)


if __name__ == "__main__":
    main()
