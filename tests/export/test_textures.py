#!/usr/bin/env python3
"""Test textures for the sample model (samples/ship.bin), made here as BMP
files of three kinds, and the pictures they hold.

    test_textures.py DIR     writes DIR/hull_planks.bmp, DIR/mast_pine.bmp
                             and DIR/Sail_Canvas.BMP

The sample names sail_canvas.bmp: its file is written in another letter case,
as archives from Windows have them. Each picture can be told from its mirror
images: the mast's is four coloured quarters, the sail's canvas with a red
band near the top and a blue one near the bottom, the hull's planks with a
dark stripe near the top. pixel(name, x, y)
gives the colour at column x, row y counted from the top, as a viewer shows
the BMP.
"""
import os
import struct
import sys

RED = (220, 30, 30)
GREEN = (30, 170, 60)
BLUE = (40, 70, 220)
YELLOW = (240, 210, 40)
CANVAS = (235, 228, 205)
PLANK = (150, 100, 55)
SEAM = (70, 45, 25)

# name in the model -> (file name on disk, width, height, bits per pixel, rows top first)
TEXTURES = {
    "hull_planks.bmp": ("hull_planks.bmp", 64, 32, 24, False),
    "mast_pine.bmp": ("mast_pine.bmp", 16, 16, 8, False),
    "sail_canvas.bmp": ("Sail_Canvas.BMP", 30, 40, 32, True),
}


def pixel(name, x, y):
    width, height = TEXTURES[name][1:3]
    if name == "mast_pine.bmp":
        top, left = y < height // 2, x < width // 2
        return (RED if left else GREEN) if top else (BLUE if left else YELLOW)
    if name == "sail_canvas.bmp":
        # A red band near the top and a blue one near the bottom, a red spot
        # at the top left: the sample's sail shows the left third.
        if 6 <= y < 12 or (x < 4 and y < 4):
            return RED
        return BLUE if 32 <= y < 35 else CANVAS
    # The hull: planks four rows high, the seams dark, and a dark band at rows 2 and 3.
    return SEAM if y % 4 == 3 or 2 <= y < 4 else PLANK


def picture(name):
    """Rows top first, each a list of (r, g, b)."""
    width, height = TEXTURES[name][1:3]
    return [[pixel(name, x, y) for x in range(width)] for y in range(height)]


def bmp_bytes(rows, bits, top_first):
    height, width = len(rows), len(rows[0])
    palette = []
    if bits == 8:
        palette = sorted({colour for row in rows for colour in row})
    stride = (width * bits // 8 + 3) & ~3
    pixels = bytearray()
    for row in rows if top_first else reversed(rows):
        line = bytearray()
        for r, g, b in row:
            if bits == 8:
                line.append(palette.index((r, g, b)))
            elif bits == 24:
                line += bytes((b, g, r))
            else:
                line += bytes((b, g, r, 255))
        pixels += line.ljust(stride, b"\0")
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack(
        "<IiiHHIIiiII",
        40,
        width,
        -height if top_first else height,
        1,
        bits,
        0,  # no compression
        len(pixels),
        2835,
        2835,
        len(palette),
        0,
    )
    return header + info + table + bytes(pixels)


def write_textures(directory):
    os.makedirs(directory, exist_ok=True)
    for name, (file_name, _, _, bits, top_first) in TEXTURES.items():
        with open(os.path.join(directory, file_name), "wb") as file:
            file.write(bmp_bytes(picture(name), bits, top_first))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: test_textures.py DIR", file=sys.stderr)
        sys.exit(2)
    write_textures(sys.argv[1])
