"""Draws the picture that explains aiming: a frame of player 1's shooting
turn at 1024 x 768 with player 1's aiming area outlined, the muzzle marked
(and the cannon enlarged, the muzzle beside the barrel's mouth), the band
of clicks whose ball strikes the enemy castle as it stands (the aim
solver's table for its standing cells), and three clicks with the paths
their balls take, one that falls short, one that strikes the enemy castle
and one at the area's far corner that flies off the screen.

    /usr/bin/python3 tools/docs/aim_picture.py --build build/native --out docs/aiming.png

The frame and the paths come from the game itself: tools/aim/aim_picture
composes the frame on the headless backend and flies the shots with the
game's ballistics, and the aim solver finds the click that strikes.  Pillow
draws the rest.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import system_python  # noqa: E402

system_python.require("numpy", "PIL")
from PIL import Image, ImageDraw, ImageFont  # noqa: E402
import scenario  # noqa: E402  (the castle both players build in the demo)

W, H = 1024, 768
FONT = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
BOLD = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"

# Each shot: its colour and what it shows.  The short shot and the far
# corner are fixed clicks; the strike is the aim solver's.
SHORT = (360, 660)
CORNER_LABEL = "far corner"


def castle_text(plan):
    cells = ["."] * 64
    for c, r, kind in plan:
        cells[c * 8 + r] = str(kind)
    return "".join(cells)


def font(path, size):
    try:
        return ImageFont.truetype(path, size)
    except OSError:
        return ImageFont.load_default()


def dashed_rectangle(draw, box, colour, width, dash=10):
    """The outline of box (left, top, right, bottom, right and bottom
    inclusive) in dashes."""
    left, top, right, bottom = box
    for x0, y0, x1, y1 in ((left, top, right, top), (right, top, right, bottom),
                           (right, bottom, left, bottom), (left, bottom, left, top)):
        length = max(abs(x1 - x0), abs(y1 - y0))
        for s in range(0, length, 2 * dash):
            e = min(s + dash, length)
            fx = lambda t: x0 + (x1 - x0) * t // length  # noqa: E731
            fy = lambda t: y0 + (y1 - y0) * t // length  # noqa: E731
            draw.line([(fx(s), fy(s)), (fx(e), fy(e))], fill=colour, width=width)


def clipped(path):
    """The path up to its first point beyond the picture's edges (kept, so
    the line runs out of the picture), the rest dropped."""
    out = []
    for x, y in path:
        out.append((x, y))
        if not (-40 <= x <= W + 40 and -40 <= y <= H + 40):
            break
    return out


def striking_band(solver, castle):
    """The clicks that strike the enemy castle as it stands, as runs of
    pixels (x0, x1, y), both ends inclusive: the aim solver's table for
    its standing cells, a row for every pixel of height."""
    out = subprocess.run([solver, "--table", "--step", "1", "--castle", castle, "%dx%d" % (W, H)],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    muzzle = tuple(int(v) for v in out[0].split("(")[1].split(")")[0].split(","))
    runs = []
    for line in out[2:]:
        up, ranges = line.split(None, 1)
        for r in ranges.split(", "):
            ends = [int(v) for v in r.split("-")]
            runs.append((muzzle[0] + ends[0], muzzle[0] + ends[-1], muzzle[1] - int(up)))
    return muzzle, runs


def cannon_inset(frame, muzzle, mouth, draw_font):
    """The cannon enlarged, the muzzle and the barrel's mouth marked, to be
    laid in the sky: the picture and where it was taken from."""
    half_w, half_h, zoom = 28, 20, 6
    box = (muzzle[0] - half_w, muzzle[1] - 2 * half_h + 8, muzzle[0] + half_w, muzzle[1] + 8)
    inset = frame.crop(box).resize(((box[2] - box[0]) * zoom, (box[3] - box[1]) * zoom), Image.NEAREST)
    draw = ImageDraw.Draw(inset)

    def at(p):
        return ((p[0] - box[0]) * zoom + zoom // 2, (p[1] - box[1]) * zoom + zoom // 2)

    mx, my = at(muzzle)
    draw.line([(mx - 18, my), (mx + 18, my)], fill=(255, 255, 255), width=3)
    draw.line([(mx, my - 18), (mx, my + 18)], fill=(255, 255, 255), width=3)
    tx, ty = at(mouth)
    draw.ellipse((tx - 10, ty - 10, tx + 10, ty + 10), outline=(255, 214, 0), width=3)
    draw.multiline_text((mx + 22, my - 40), "the muzzle:\nmeasure\nfrom here", font=draw_font,
                        fill=(255, 255, 255), stroke_width=2, stroke_fill=(0, 0, 0))
    draw.multiline_text((tx - 16, ty), "the barrel's mouth:\nnot from here", font=draw_font, anchor="rm",
                        align="right", fill=(255, 214, 0), stroke_width=2, stroke_fill=(0, 0, 0))
    draw.rectangle((0, 0, inset.width - 1, inset.height - 1), outline=(255, 255, 255), width=2)
    return inset, box


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build/native", help="the native build with tools/aim")
    ap.add_argument("--out", default="docs/aiming.png")
    args = ap.parse_args()

    tools = os.path.join(args.build, "tools", "aim")
    castle1 = castle_text(scenario.CASTLE_PLAN)
    castle2 = castle_text(scenario.mirrored(scenario.CASTLE_PLAN))
    solver = subprocess.run([os.path.join(tools, "aim_solver"), str(W), str(H), "1", castle1, castle2],
                            check=True, capture_output=True, text=True).stdout.split()
    strike = (int(solver[0]), int(solver[1]))

    # Player 1's aiming area, right and bottom exclusive, as the game confines
    # the pointer to it.
    margin = int(W * 0.078125)
    area = (0, H - 306 - margin, 50 + 256 + margin, H)
    corner = (area[2] - 1, area[1])

    with tempfile.TemporaryDirectory(prefix="vardholm-aim-") as tmp:
        frame_path = os.path.join(tmp, "frame.ppm")
        lines = subprocess.run(
            [os.path.join(tools, "aim_picture"), str(W), str(H), frame_path, castle1, castle2]
            + ["%d,%d" % p for p in (strike, SHORT, corner)],
            check=True, capture_output=True, text=True).stdout.splitlines()
        frame = Image.open(frame_path).convert("RGB")

    cannon = lines[0].split()
    assert cannon[0] == "cannon", lines[0]
    mouth = tuple(int(v) for v in cannon[2].split(","))
    shots = {}
    for line in lines[1:]:
        words = line.split()
        click = tuple(int(v) for v in words[0].split(","))
        fate = words[1]
        rest = words[4:] if fate == "hit" else words[2:]
        cell = (int(words[2]), int(words[3])) if fate == "hit" else None
        shots[click] = (fate, cell, [tuple(int(v) for v in p.split(",")) for p in rest])

    fate, cell, _ = shots[strike]
    if fate != "hit":
        raise SystemExit("aim_picture: the solver's shot at %s does not strike (%s)" % (strike, fate))
    ticks = len(shots[strike][2]) - 1
    struck = dict(((c, r), k) for c, r, k in scenario.mirrored(scenario.CASTLE_PLAN))[cell]
    legend = [
        (SHORT, (255, 214, 0), "1  a click close to the cannon: the ball falls short"),
        (strike, (230, 30, 30), "2  the aim solver's click: it knocks out a %s after %d ticks" % (
            scenario.KIND_NAMES[struck], ticks)),
        (corner, (255, 255, 255), "3  the area's far corner %s: the ball flies off the screen" % (corner,)),
    ]

    # The band of striking clicks, laid over the frame half transparent, and
    # the cannon enlarged from the frame as it was before anything was drawn
    # over it.
    muzzle, band = striking_band(os.path.join(tools, "aim_solver"), castle2)
    inset, inset_box = cannon_inset(frame, muzzle, mouth, font(BOLD, 16))
    layer = Image.new("RGBA", frame.size, (0, 0, 0, 0))
    band_draw = ImageDraw.Draw(layer)
    for x0, x1, y in band:
        band_draw.line([(x0, y), (x1, y)], fill=(255, 0, 255, 200))
    frame = Image.alpha_composite(frame.convert("RGBA"), layer).convert("RGB")
    legend.insert(0, (None, (255, 0, 255), "the band: every click that strikes this castle as it stands"))

    draw = ImageDraw.Draw(frame)
    draw.line([(muzzle[0] - 10, muzzle[1]), (muzzle[0] + 10, muzzle[1])], fill=(255, 255, 255), width=2)
    draw.line([(muzzle[0], muzzle[1] - 10), (muzzle[0], muzzle[1] + 10)], fill=(255, 255, 255), width=2)
    dashed_rectangle(draw, (area[0], area[1], area[2] - 1, area[3] - 1), (255, 255, 255), 3)
    label_font, small = font(BOLD, 17), font(FONT, 16)
    draw.text((area[0] + 8, area[1] + 6), "player 1's aiming area", font=label_font, fill=(255, 255, 255),
              stroke_width=2, stroke_fill=(0, 0, 0))

    draw.text((muzzle[0] + 8, muzzle[1] + 4), "muzzle", font=small, fill=(255, 255, 255),
              stroke_width=2, stroke_fill=(0, 0, 0))
    shots_legend = [entry for entry in legend if entry[0] is not None]
    for click, colour, _ in shots_legend:
        path = clipped(shots[click][2])
        draw.line(path, fill=(0, 0, 0), width=6, joint="curve")
        draw.line(path, fill=colour, width=3, joint="curve")
        for x, y in path[1:]:
            draw.ellipse((x - 3, y - 3, x + 3, y + 3), fill=colour, outline=(0, 0, 0))
    # The numbers beside the clicks: the first two lie close together, so one
    # goes to the left and one above.
    places = {1: ((-12, 4), "rm"), 2: ((0, -12), "mb"), 3: ((12, 0), "lm")}
    for n, (click, colour, _) in enumerate(shots_legend, 1):
        x, y = click
        draw.ellipse((x - 8, y - 8, x + 8, y + 8), outline=(0, 0, 0), width=4)
        draw.ellipse((x - 8, y - 8, x + 8, y + 8), outline=colour, width=2)
        (dx, dy), anchor = places[n]
        draw.text((x + dx, y + dy), str(n), font=label_font, fill=colour, stroke_width=2,
                  stroke_fill=(0, 0, 0), anchor=anchor)

    # The legend, in the sky above the hills.
    x0, y0 = 430, 120
    box_w, box_h = 560, 24 * len(legend) + 46
    draw.rectangle((x0, y0, x0 + box_w, y0 + box_h), fill=(255, 255, 255), outline=(0, 0, 0))
    draw.text((x0 + 12, y0 + 10), "Shots from the left cannon (dots: the ball on each tick)", font=label_font,
              fill=(0, 0, 0))
    for i, (_, colour, text) in enumerate(legend):
        y = y0 + 40 + 24 * i
        draw.rectangle((x0 + 12, y + 3, x0 + 30, y + 15), fill=colour, outline=(0, 0, 0))
        draw.text((x0 + 40, y), text, font=small, fill=(0, 0, 0))

    # The enlarged cannon below the legend, a thin line to where it stands.
    ix, iy = x0 + box_w - inset.width, y0 + box_h + 14
    draw.line([(inset_box[0], inset_box[1]), (ix, iy + inset.height - 1)], fill=(255, 255, 255), width=1)
    draw.rectangle(inset_box, outline=(255, 255, 255), width=1)
    frame.paste(inset, (ix, iy))

    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    frame.save(args.out, optimize=True)
    print("  %s" % args.out)


if __name__ == "__main__":
    main()
