#!/usr/bin/env python3
"""Writes the desktop icons of the game from the castle's pixel map.

The castle (resources/art/130.txt) is drawn at 32 x 32 and at 16 x 16.  The
desktop wants it as PNG files of 16, 32, 48, 64, 128 and 256 pixels.  They
are made from those two images by nearest-neighbour sampling, never by
smoothing, so the picture keeps its hard pixels at every size:

    16            the 16 x 16 image as it is
    32            the 32 x 32 image as it is
    64, 128, 256  the 32 x 32 image, every pixel a 2, 4 or 8 pixel square
    48            the 32 x 32 image, every pixel 1 or 2 pixels wide and high

48 is not a whole multiple of 32, so at 48 the columns and rows of the
32 x 32 image are alternately doubled.  Seen at its real size that still
reads as the same castle and fills the square; the other choices looked
worse there: the 32 x 32 image unscaled inside a transparent border is a
third smaller than every other icon beside it, and the 16 x 16 image made
three times larger is a coarser, different drawing.

Transparent pixels of the map stay transparent (RGBA PNG).

With --web it writes what a browser installing the site asks for instead:
192 and 512 pixels (every pixel of the 32 x 32 image a 6 or 16 pixel
square), and a maskable 512 pixel icon, which the system may cut to any
shape inside the middle four fifths: the castle, every pixel an 8 pixel
square, in the middle of the game's sky, which fills the square.

Usage: make_icons.py ART_DIR OUT_DIR [--web]
writes OUT_DIR/<N>x<N>/vardholm.png for each size (and, with --web,
OUT_DIR/maskable-512x512/vardholm.png).
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "art"))
import make_art  # noqa: E402  (the pixel-map reader and the palette)

ICON_ID = 130

# size -> side of the image it is made from
SIZES = {16: 16, 32: 32, 48: 32, 64: 32, 128: 32, 256: 32}
WEB_SIZES = {192: 32, 512: 32}
MASKABLE = 512
MASKABLE_SCALE = 8          # the castle 256 pixels across: its corners inside the middle circle
SKY = (0, 190, 255, 255)    # the game's sky


def scaled(image, size):
    """The square image resampled to size x size: each output pixel takes
    the colour of the source pixel its top left corner falls in."""
    side = len(image)
    pick = [d * side // size for d in range(size)]
    return ["".join(image[y][x] for x in pick) for y in pick]


def main():
    web = sys.argv[3:] == ["--web"]
    if len(sys.argv) != 3 and not web:
        sys.exit(__doc__.strip().splitlines()[-3])
    art, out = sys.argv[1], sys.argv[2]
    path = os.path.join(art, "%d.txt" % ICON_ID)
    picture = make_art.read_picture(path, ICON_ID)
    images = {len(image): image for image in picture.images}
    for size, side in sorted((WEB_SIZES if web else SIZES).items()):
        if side not in images:
            sys.exit("%s: no %d x %d image for the %d pixel icon" % (path, side, side, size))
        folder = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        make_art.rgba_image(scaled(images[side], size)).save(os.path.join(folder, "vardholm.png"))
    if web:
        from PIL import Image
        castle = make_art.rgba_image(scaled(images[32], 32 * MASKABLE_SCALE))
        icon = Image.new("RGBA", (MASKABLE, MASKABLE), SKY)
        at = (MASKABLE - castle.width) // 2
        icon.alpha_composite(castle, (at, at))
        folder = os.path.join(out, "maskable-%dx%d" % (MASKABLE, MASKABLE))
        os.makedirs(folder, exist_ok=True)
        icon.save(os.path.join(folder, "vardholm.png"))


if __name__ == "__main__":
    main()
