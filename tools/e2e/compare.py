"""Pixel-by-pixel comparison of two screenshots of the same game state.

The parity test takes one picture from the native build and one from the
Windows build under Wine, both of the same state and size, and measures how
far they agree:

  - text boxes: the opaque boxes that text is drawn on (the grey message and
    label boxes, the green label box under the pointer, the parts counter's
    box, the start-up text's blue) are found in each picture as rectangles of
    their background colour.  Glyphs come from two different font engines,
    so what lies inside a box is not compared; the boxes themselves must
    stand at the same place with the same size, within a pixel per edge.
  - masks: the moving scenery (the dragon, the witch) and a ball in flight
    are found by their icon pixels in either picture; their 32 x 32 (ball:
    10 x 10) boxes are left out of the comparison in both.
  - pixels: every other pixel must be exactly the same colour in both (both
    sides show the 16-bit display's colours, so there is no tolerance).  The
    agreement is the share of identical pixels; regions of differing pixels
    are grouped 8-connected, and a region of more than a few pixels is a
    fault unless it lies on the rim of an ellipse or a wide line (the
    cannonballs and the barrels), where the two rasterisers may round a
    boundary pixel differently.

Only the standard library is used, plus driver.py's Image.
"""

import os

from driver import Image


def rgb565(colour):
    """The colour as a 16-bit display shows it."""
    r, g, b = colour
    r5, g6, b5 = r >> 3, g >> 2, b >> 3
    return ((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2))


def pack(colour):
    return (colour[0] << 16) | (colour[1] << 8) | colour[2]


def pixels(img):
    """The picture as a flat list of packed 0xRRGGBB integers."""
    rgb = img.rgb
    return [(rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2] for i in range(0, len(rgb), 3)]


# Background colours of the game's text boxes, as shown.
TEXT_GREY = rgb565((200, 200, 200))
TEXT_GREEN = rgb565((0, 200, 0))
STARTUP_BLUE = rgb565((0, 0, 255))


def counter_colour(used, budget=20):
    v = int((budget - used) / budget * 255)
    return rgb565((255 - v, v, 0))


# --------------------------------------------------------------------------
# Text boxes


def _dark(p, bg):
    """Whether packed pixel p could be glyph ink on background bg: no
    channel brighter than the background's and clearly darker overall (the
    glyphs are black, blended into the background at their edges)."""
    r, g, b = p >> 16, (p >> 8) & 255, p & 255
    return (r <= bg[0] + 8 and g <= bg[1] + 8 and b <= bg[2] + 8
            and r + g + b <= 0.7 * (bg[0] + bg[1] + bg[2]))


def text_boxes(img, colours, min_width=6, min_height=6, max_gap=40):
    """Opaque text boxes of the given background colours: (left, top, right,
    bottom, colour), right and bottom exclusive.

    A text box is a rectangle of its background colour with black glyphs
    inside.  Each line of a multi-line text has its own box, and the boxes of
    consecutive lines touch, so boxes are found row by row: on each row the
    pixels of the colour form a span from the first to the last of them
    (glyphs interrupt it for at most max_gap pixels); consecutive rows whose
    spans overlap and start or end within a pixel of each other (a glyph
    may cover the box's edge on some rows, rarely on both) belong to one box.  A
    row that is all ink across the box (an underline) continues it; the box's
    left and right edges are the outermost background pixels of its rows."""
    W, H = img.width, img.height
    px = pixels(img) if not hasattr(img, "_packed") else img._packed
    img._packed = px
    out = []
    # One pass over the picture: where each wanted colour lies, row by row.
    wanted = {pack(c): c for c in colours}
    where = {c: {} for c in wanted}
    for y in range(H):
        base = y * W
        row = px[base:base + W]
        for x, p in enumerate(row):
            if p in wanted:
                where[p].setdefault(y, []).append(x)
    for c, colour in wanted.items():
        if not where[c]:
            continue

        def inky(y, l, r):
            row = px[y * W + l:y * W + r]
            return r > l and sum(1 for p in row if _dark(p, colour)) >= 0.9 * (r - l)

        rows = {}
        for y, xs in where[c].items():
            spans = []
            start = prev = xs[0]
            for x in xs[1:]:
                if x - prev > max_gap:
                    spans.append((start, prev + 1))
                    start = x
                prev = x
            spans.append((start, prev + 1))
            rows[y] = [s for s in spans if s[1] - s[0] >= min_width]
        open_boxes = []  # [left, top, right, last row with a span, missed rows]
        done = []
        for y in range(H):
            spans = rows.get(y, [])
            still = []
            used = set()
            for box in open_boxes:
                match = None
                for k, (x0, x1) in enumerate(spans):
                    if k not in used and (abs(x0 - box[0]) <= 1 or abs(x1 - box[2]) <= 1) and x0 < box[2] and box[0] < x1:
                        match = k
                        break
                if match is not None:
                    used.add(match)
                    x0, x1 = spans[match]
                    box[0] = min(box[0], x0)
                    box[2] = max(box[2], x1)
                    box[3] = y
                    box[4] = 0
                    still.append(box)
                elif box[4] < 2 and inky(y, box[0], box[2]):
                    box[4] += 1
                    still.append(box)
                else:
                    done.append(box)
            for k, (x0, x1) in enumerate(spans):
                if k not in used:
                    still.append([x0, y, x1, y, 0])
            open_boxes = still
        done.extend(open_boxes)
        for l, t, r, last, _ in done:
            bottom = last + 1
            # An underline on the box's last rows is ink from edge to edge.
            while bottom < H and bottom - last <= 2 and inky(bottom, l, r):
                bottom += 1
            if r - l >= min_width and bottom - t >= min_height:
                out.append((l, t, r, bottom, colour))
    out.sort(key=lambda b: (b[1], b[0]))
    return out


def pair_boxes(boxes_a, boxes_b):
    """Pairs each box of a with the nearest box of the same colour in b.
    Returns (pairs, unmatched_a, unmatched_b); a pair is (box_a, box_b,
    largest edge offset)."""
    left = list(boxes_b)
    pairs = []
    lone_a = []
    for a in boxes_a:
        best, best_d = None, None
        for b in left:
            if b[4] != a[4]:
                continue
            d = max(abs(a[i] - b[i]) for i in range(4))
            if best_d is None or d < best_d:
                best, best_d = b, d
        if best is None or best_d > 40:
            lone_a.append(a)
        else:
            left.remove(best)
            pairs.append((a, best, best_d))
    return pairs, lone_a, left


# --------------------------------------------------------------------------
# Icons and the ball


def find_icon(img, opaque, anchor, xs=None, ys=None, tops=None, min_share=0.3):
    """Where the icon with opaque pixels [(dx, dy, colour)] stands in img:
    its top-left corner (x, y) and the share of its opaque pixels that img
    shows there, or None.  Candidates are the positions that put one of the
    icon's pixels of the anchor colour on a pixel of that colour in img
    (rows ys searched, corners limited to columns xs and rows tops when
    given); the best match wins."""
    W, H = img.width, img.height
    px = pixels(img) if not hasattr(img, "_packed") else img._packed
    img._packed = px
    a = pack(anchor)
    icon_anchor = [(dx, dy) for dx, dy, c in opaque if c == anchor]
    packed = [(dx, dy, pack(c)) for dx, dy, c in opaque]
    ys_range = ys if ys is not None else range(H)
    hits = set()
    for y in ys_range:
        if not 0 <= y < H:
            continue
        row = px[y * W:(y + 1) * W]
        for x, p in enumerate(row):
            if p == a:
                for dx, dy in icon_anchor:
                    cand = (x - dx, y - dy)
                    if (xs is None or cand[0] in xs) and (tops is None or cand[1] in tops):
                        hits.add(cand)
    best, best_share = None, min_share
    for cx, cy in hits:
        if xs is not None and cx not in xs:
            continue
        seen = total = 0
        for dx, dy, c in packed:
            x, y = cx + dx, cy + dy
            if 0 <= x < W and 0 <= y < H:
                total += 1
                if px[y * W + x] == c:
                    seen += 1
        if total >= 20 and seen / total > best_share:
            best, best_share = (cx, cy), seen / total
    return (best[0], best[1], best_share) if best else None


BALL_CORE = pack(rgb565((160, 160, 160)))
BALL_RING = pack(rgb565((120, 120, 120)))


def find_balls(img, exclude=()):
    """Centres of cannonballs in flight: the ball's two lightest discs (a
    2 x 2 core inside a 4 x 4 ring) anywhere outside the boxes in exclude."""
    W, H = img.width, img.height
    px = pixels(img) if not hasattr(img, "_packed") else img._packed
    img._packed = px
    out = []
    for i, p in enumerate(px):
        if p != BALL_CORE:
            continue
        x, y = i % W, i // W
        # Top-left pixel of the 2 x 2 core: the ring lies above and to the left.
        if x < 1 or y < 1 or px[i - W] != BALL_RING or px[i - 1] != BALL_RING:
            continue
        if any(l <= x < r and t <= y < b for l, t, r, b in exclude):
            continue
        out.append((x + 1, y + 1))
    return out


# --------------------------------------------------------------------------
# The comparison


class Result:
    def __init__(self):
        self.compared = 0
        self.same = 0
        self.regions = []   # (size, bbox, excused)
        self.faults = []    # regions larger than allowed, outside the rims
        self.boxes = []     # (native box, windows box, offset)
        self.lone = ([], [])
        self.masks = []
        self.diff = None

    @property
    def agreement(self):
        return self.same / self.compared if self.compared else 1.0


def compare(a, b, masks=(), text=(), rims=(), max_region=6):
    """Compares pictures a and b pixel by pixel.

    masks: boxes (l, t, r, b) left out (moving scenery, the ball);
    text: text boxes, left out too (their positions are checked apart);
    rims: boxes around ellipses and wide lines, where larger regions of
    differing pixels are excused (they still count against the agreement).
    A region of differing pixels larger than max_region pixels outside the
    rims is a fault."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("pictures of different sizes")
    W, H = a.width, a.height
    pa, pb = pixels(a), pixels(b)
    skip = bytearray(W * H)
    for l, t, r, bt in list(masks) + [box[:4] for box in text]:
        l, t, r, bt = max(0, l), max(0, t), min(W, r), min(H, bt)
        for y in range(t, bt):
            skip[y * W + l:y * W + r] = b"\x01" * max(0, r - l)
    res = Result()
    res.masks = list(masks)
    differs = bytearray(W * H)
    for i in range(W * H):
        if skip[i]:
            continue
        res.compared += 1
        if pa[i] == pb[i]:
            res.same += 1
        else:
            differs[i] = 1
    # Regions of differing pixels, 8-connected.
    seen = bytearray(W * H)
    for i in range(W * H):
        if not differs[i] or seen[i]:
            continue
        stack = [i]
        seen[i] = 1
        members = []
        while stack:
            j = stack.pop()
            members.append(j)
            x, y = j % W, j // W
            for ny in (y - 1, y, y + 1):
                if not 0 <= ny < H:
                    continue
                for nx in (x - 1, x, x + 1):
                    if 0 <= nx < W:
                        k = ny * W + nx
                        if differs[k] and not seen[k]:
                            seen[k] = 1
                            stack.append(k)
        xs = [j % W for j in members]
        ys = [j // W for j in members]
        bbox = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
        excused = any(l <= bbox[0] and t <= bbox[1] and bbox[2] <= r and bbox[3] <= bt
                      for l, t, r, bt in rims)
        res.regions.append((len(members), bbox, excused))
        if len(members) > max_region and not excused:
            res.faults.append((len(members), bbox))
    res.regions.sort(key=lambda r: -r[0])
    res.diff = diff_image(a, b, differs, skip)
    return res


def diff_image(a, b, differs, skip):
    """A picture of the comparison: the native picture dimmed, differing
    pixels in magenta, left-out boxes tinted blue."""
    W, H = a.width, a.height
    out = bytearray(a.rgb)
    for i in range(W * H):
        k = i * 3
        if differs[i]:
            out[k:k + 3] = b"\xff\x00\xff"
        elif skip[i]:
            out[k] = out[k] // 3
            out[k + 1] = out[k + 1] // 3
            out[k + 2] = 128 + out[k + 2] // 2
        else:
            out[k] = 64 + out[k] * 3 // 4
            out[k + 1] = 64 + out[k + 1] * 3 // 4
            out[k + 2] = 64 + out[k + 2] * 3 // 4
    return Image(W, H, bytes(out))


def side_by_side(a, b, gap=8, scale=2):
    """a and b next to each other, each shrunk by `scale` (every pixel of
    the result is the mean of a scale x scale block), on a white ground."""
    w, h = a.width // scale, a.height // scale
    W = 2 * w + gap
    out = bytearray(b"\xff" * (W * h * 3))
    for n, img in enumerate((a, b)):
        ox = n * (w + gap)
        src = img.rgb
        for y in range(h):
            for x in range(w):
                acc = [0, 0, 0]
                for sy in range(scale):
                    base = ((y * scale + sy) * img.width + x * scale) * 3
                    for sx in range(scale):
                        k = base + sx * 3
                        acc[0] += src[k]
                        acc[1] += src[k + 1]
                        acc[2] += src[k + 2]
                d = (y * W + ox + x) * 3
                n2 = scale * scale
                out[d:d + 3] = bytes((acc[0] // n2, acc[1] // n2, acc[2] // n2))
    return Image(W, h, bytes(out))


def describe(res, limit=6):
    worst = ", ".join("%d px at %s%s" % (n, bbox, " (rim)" if ex else "") for n, bbox, ex in res.regions[:limit])
    return "%.4f%% of %d pixels identical; %d differing regions%s" % (
        100 * res.agreement, res.compared, len(res.regions), (": largest " + worst) if worst else "")


if __name__ == "__main__":
    raise SystemExit("compare.py is a library for tests/e2e/parity.py")
