#!/usr/bin/env python3
"""Writes the seeds of the export fuzzer (fuzz/corpus/export/): each is a
16-bit little-endian length, that many bytes of a BMP, then a model file.

    tools/write_export_seeds.py DIR

The sample with each test texture of tests/export/test_textures.py (8, 24 and
32 bits per pixel, bottom-up and top-down), with a 2 by 2 picture, with no BMP
and with bytes that are no BMP; then every seed of the conversion's corpus
(fuzz/corpus/convert/) with no BMP. The sample's first texture is the one the
fuzzer writes the BMP for.
"""
import os
import struct
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "export"))
import test_textures  # noqa: E402


def write_seed(path, bmp, model):
    with open(path, "wb") as file:
        file.write(struct.pack("<H", len(bmp)) + bmp + model)


def main(directory):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(root, "samples", "ship.bin"), "rb") as file:
        ship = file.read()
    kinds = {"hull_planks.bmp": "bmp24", "mast_pine.bmp": "bmp8", "sail_canvas.bmp": "bmp32_top_down"}
    for name, kind in kinds.items():
        _, _, _, bits, top_first = test_textures.TEXTURES[name]
        bmp = test_textures.bmp_bytes(test_textures.picture(name), bits, top_first)
        write_seed(os.path.join(directory, "ship_" + kind), bmp, ship)
    small = [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)]]
    write_seed(os.path.join(directory, "ship_bmp24_2x2"), test_textures.bmp_bytes(small, 24, False), ship)
    write_seed(os.path.join(directory, "ship_no_bmp"), b"", ship)
    write_seed(os.path.join(directory, "ship_not_a_bmp"), b"BM this is no bitmap", ship)
    seeds = os.path.join(root, "fuzz", "corpus", "convert")
    for name in sorted(os.listdir(seeds)):
        with open(os.path.join(seeds, name), "rb") as file:
            write_seed(os.path.join(directory, "model_" + name), b"", file.read())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: write_export_seeds.py DIR", file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
