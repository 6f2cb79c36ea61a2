#!/usr/bin/env python3
"""Writes the game's icons and cursor from their pixel maps.

Every picture lives in resources/art/<id>.txt as a text pixel map, one
character a pixel, over the standard 16-colour Windows palette:

    k black    m maroon   g green    o olive    n navy     p purple
    t teal     s silver   d grey     r red      l lime     y yellow
    b blue     f fuchsia  a aqua     w white    . transparent

A map file holds, besides its rows:
    # ...            a comment
    cursor X Y       the picture is a monochrome cursor with hotspot (X, Y)
                     (only k, w and . are allowed in it)
    mirror ID        the picture is picture ID turned left to right
                     (the file then holds no rows of its own)
Blocks of rows separated by blank lines are the images of one icon, largest
first (icon 130 carries a 32 x 32 and a 16 x 16 image).

Output, into the given directory:
    icon<ID>.ico     4 bpp icons with a 1 bpp AND mask
    cursor<ID>.cur   1 bpp cursors with their hotspot
    preview.png (with --preview)  every picture at 4x on the sky colour
"""

import argparse
import os
import struct
import sys

from PIL import Image

PALETTE = [
    ("k", (0, 0, 0)), ("m", (128, 0, 0)), ("g", (0, 128, 0)), ("o", (128, 128, 0)),
    ("n", (0, 0, 128)), ("p", (128, 0, 128)), ("t", (0, 128, 128)), ("s", (192, 192, 192)),
    ("d", (128, 128, 128)), ("r", (255, 0, 0)), ("l", (0, 255, 0)), ("y", (255, 255, 0)),
    ("b", (0, 0, 255)), ("f", (255, 0, 255)), ("a", (0, 255, 255)), ("w", (255, 255, 255)),
]
INDEX = {ch: i for i, (ch, _) in enumerate(PALETTE)}
TRANSPARENT = "."


class Picture:
    def __init__(self, ident):
        self.ident = ident
        self.images = []      # lists of row strings, each square
        self.cursor = None    # (x, y) hotspot for cursors
        self.mirror_of = None


def fail(path, message):
    sys.exit(f"{path}: {message}")


def read_picture(path, ident):
    pic = Picture(ident)
    block = []
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines + [""], 1):
        line = raw.rstrip()
        if line.startswith("#"):
            continue
        if not line:
            if block:
                pic.images.append(block)
                block = []
            continue
        words = line.split()
        if words[0] == "cursor":
            pic.cursor = (int(words[1]), int(words[2]))
            continue
        if words[0] == "mirror":
            pic.mirror_of = int(words[1])
            continue
        for ch in line:
            if ch != TRANSPARENT and ch not in INDEX:
                fail(path, f"line {number}: unknown colour {ch!r}")
        block.append(line)
    for image in pic.images:
        size = len(image)
        if any(len(row) != size for row in image):
            fail(path, f"an image of {size} rows must be {size} characters wide")
        if pic.cursor and any(ch not in "kw." for row in image for ch in row):
            fail(path, "a monochrome cursor holds only k, w and .")
    if pic.mirror_of is None and not pic.images:
        fail(path, "no image")
    return pic


def resolve_mirrors(pictures):
    for pic in pictures.values():
        if pic.mirror_of is not None:
            source = pictures.get(pic.mirror_of)
            if source is None or source.mirror_of is not None:
                sys.exit(f"{pic.ident}: cannot mirror {pic.mirror_of}")
            pic.images = [[row[::-1] for row in image] for image in source.images]
            pic.cursor = source.cursor


def bit_rows(image, is_set):
    """A 1 bpp bitmap, bottom-up, rows padded to 4 bytes: a bit is set where
    is_set(character) holds."""
    size = len(image)
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(image):
        bits = bytearray(stride)
        for x, ch in enumerate(row):
            if is_set(ch):
                bits[x >> 3] |= 0x80 >> (x & 7)
        out += bits
    return bytes(out)


def mask_rows(image):
    """The AND mask: 1 = transparent."""
    return bit_rows(image, lambda ch: ch == TRANSPARENT)


def icon_image(image):
    """BITMAPINFOHEADER, 16-colour palette, 4 bpp XOR image, AND mask."""
    size = len(image)
    stride = ((size * 4 + 31) // 32) * 4
    xor = bytearray()
    for row in reversed(image):
        line = bytearray(stride)
        for x, ch in enumerate(row):
            value = 0 if ch == TRANSPARENT else INDEX[ch]
            line[x >> 1] |= value << (4 if x % 2 == 0 else 0)
        xor += line
    andmask = mask_rows(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(andmask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for _, (r, g, b) in PALETTE)
    return header + palette + bytes(xor) + andmask


def cursor_image(image):
    """BITMAPINFOHEADER, black and white palette, 1 bpp XOR image, AND mask."""
    size = len(image)
    xor = bit_rows(image, lambda ch: ch == "w")
    andmask = mask_rows(image)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0,
                         len(xor) + len(andmask), 0, 0, 2, 0)
    palette = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    return header + palette + bytes(xor) + andmask


def icon_file(pic):
    """An .ico (type 1) or .cur (type 2) file with every image of the picture."""
    kind = 2 if pic.cursor else 1
    bodies = [cursor_image(im) if pic.cursor else icon_image(im) for im in pic.images]
    out = struct.pack("<HHH", 0, kind, len(bodies))
    offset = 6 + 16 * len(bodies)
    for image, body in zip(pic.images, bodies):
        size = len(image) % 256
        if pic.cursor:
            entry = struct.pack("<BBBBHHII", size, size, 2, 0, pic.cursor[0], pic.cursor[1],
                                len(body), offset)
        else:
            entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(body), offset)
        out += entry
        offset += len(body)
    return out + b"".join(bodies)


def file_name(pic):
    return f"cursor{pic.ident}.cur" if pic.cursor else f"icon{pic.ident}.ico"


def write_preview(path, pictures, backgrounds):
    """Each picture at 4x, on each background, in id order, for a quick look."""
    scale, cell = 4, 32 * 4 + 8
    order = sorted(pictures)
    sheet = Image.new("RGB", (cell * len(order), cell * len(backgrounds)))
    for by, bg in enumerate(backgrounds):
        sheet.paste(bg, (0, by * cell, sheet.width, (by + 1) * cell))
        for column, ident in enumerate(order):
            picture = rgba_image(pictures[ident].images[0]).resize((32 * scale, 32 * scale), Image.NEAREST)
            sheet.paste(picture, (column * cell + 4, by * cell + 4), picture)
    sheet.save(path)


def rgba_image(image):
    """The pixel map as a Pillow RGBA image; transparent is (0, 0, 0, 0)."""
    colours = {ch: bytes(rgb + (255,)) for ch, rgb in PALETTE}
    colours[TRANSPARENT] = bytes(4)
    side = len(image)
    return Image.frombytes("RGBA", (side, side), b"".join(colours[ch] for row in image for ch in row))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("art", help="folder of the <id>.txt pixel maps")
    parser.add_argument("out", help="folder to write the files into")
    parser.add_argument("--preview", action="store_true", help="also write preview.png")
    args = parser.parse_args()

    pictures = {}
    for name in sorted(os.listdir(args.art)):
        stem, ext = os.path.splitext(name)
        if ext == ".txt" and stem.isdigit():
            pictures[int(stem)] = read_picture(os.path.join(args.art, name), int(stem))
    resolve_mirrors(pictures)

    os.makedirs(args.out, exist_ok=True)
    files = {}
    for ident, pic in pictures.items():
        files[ident] = icon_file(pic)
        with open(os.path.join(args.out, file_name(pic)), "wb") as f:
            f.write(files[ident])
    if args.preview:
        write_preview(os.path.join(args.out, "preview.png"), pictures,
                      [(0, 190, 255), (0, 100, 30)])


if __name__ == "__main__":
    main()
