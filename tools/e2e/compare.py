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

Pictures are driver.py's Images; the pixel work is done with numpy.
"""

import numpy as np

from driver import Image
from scenario import rgb565


def pack(colour):
    return (colour[0] << 16) | (colour[1] << 8) | colour[2]


# Background colours of the game's text boxes, as shown.
TEXT_GREY = rgb565((200, 200, 200))
TEXT_GREEN = rgb565((0, 200, 0))
STARTUP_BLUE = rgb565((0, 0, 255))


def counter_colour(used, budget=20):
    v = int((budget - used) / budget * 255)
    return rgb565((255 - v, v, 0))


# --------------------------------------------------------------------------
# Text boxes


def _dark(pixels, bg):
    """Whether each pixel of an n x 3 array could be glyph ink on background
    bg: no channel brighter than the background's and clearly darker overall
    (the glyphs are black, blended into the background at their edges)."""
    p = pixels.astype(np.int32)
    return ((p <= np.array(bg) + 8).all(axis=-1)
            & (p.sum(axis=-1) <= 0.7 * (bg[0] + bg[1] + bg[2])))


def _spans(xs, max_gap, min_width):
    """The columns xs (ascending) as spans [x0, x1) that gaps of more than
    max_gap pixels split, those at least min_width wide."""
    cuts = np.flatnonzero(np.diff(xs) > max_gap) + 1
    starts = np.concatenate(([0], cuts))
    ends = np.concatenate((cuts, [len(xs)])) - 1
    return [(int(xs[a]), int(xs[b]) + 1) for a, b in zip(starts, ends) if xs[b] + 1 - xs[a] >= min_width]


def text_boxes(img, colours, min_width=6, min_height=6, max_gap=40):
    """Opaque text boxes of the given background colours: (left, top, right,
    bottom, colour), right and bottom exclusive.

    A text box is a rectangle of its background colour with black glyphs
    inside.  Each line of a multi-line text has its own box, and the boxes of
    consecutive lines touch, so boxes are found row by row: on each row the
    pixels of the colour form a span from the first to the last of them
    (glyphs interrupt it for at most max_gap pixels); consecutive rows whose
    spans overlap and start or end within a pixel of each other (a glyph
    may cover the box's edge on some rows), or whose span lies inside the
    box with only ink blended into the colour out to both its edges, belong
    to one box.  A
    row that is all ink across the box (an underline) continues it; the box's
    left and right edges are the outermost background pixels of its rows."""
    H = img.height
    px = img.packed()
    out = []
    for colour in dict.fromkeys(colours):
        mask = px == pack(colour)
        ys = np.flatnonzero(mask.any(axis=1))
        if not len(ys):
            continue

        def inky(y, l, r):
            return r > l and int(_dark(img.a[y, l:r], colour).sum()) >= 0.9 * (r - l)

        def inked(y, l, r):
            return bool((img.a[y, l:r].astype(np.int32) <= np.array(colour) + 8).all())

        rows = {int(y): _spans(np.flatnonzero(mask[y]), max_gap, min_width) for y in ys}
        open_boxes = []  # [left, top, right, last row with a span, missed rows]
        done = []
        for y in range(int(ys[0]), H):
            spans = rows.get(y, [])
            if not spans and not open_boxes:
                continue
            still = []
            used = set()
            for box in open_boxes:
                match = None
                for k, (x0, x1) in enumerate(spans):
                    if k in used or not (x0 < box[2] and box[0] < x1):
                        continue
                    # Glyphs may cover both edges on a row (an unhinted
                    # face's, say): the span lies inside, and out to both
                    # edges there is only ink blended into the colour.
                    if abs(x0 - box[0]) <= 1 or abs(x1 - box[2]) <= 1 or (
                            box[0] < x0 and x1 < box[2] and inked(y, box[0], x0) and inked(y, x1, box[2])):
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
    px = img.packed()
    rows = np.array([y for y in (ys if ys is not None else range(H)) if 0 <= y < H], dtype=np.int64)
    if not len(rows):
        return None
    hy, hx = np.nonzero(px[rows] == pack(anchor))
    hy = rows[hy]
    adx = np.array([dx for dx, dy, c in opaque if c == anchor], dtype=np.int64)
    ady = np.array([dy for dx, dy, c in opaque if c == anchor], dtype=np.int64)
    cx = (hx[:, None] - adx[None, :]).ravel()
    cy = (hy[:, None] - ady[None, :]).ravel()
    keep = np.ones(len(cx), dtype=bool)
    if xs is not None:
        keep &= np.isin(cx, np.array(list(xs), dtype=np.int64))
    if tops is not None:
        keep &= np.isin(cy, np.array(list(tops), dtype=np.int64))
    corners = np.unique(np.stack((cx[keep], cy[keep]), axis=1), axis=0)
    dx = np.array([p[0] for p in opaque], dtype=np.int64)
    dy = np.array([p[1] for p in opaque], dtype=np.int64)
    want = np.array([pack(p[2]) for p in opaque], dtype=np.uint32)
    best, best_share = None, min_share
    for chunk in range(0, len(corners), 2048):
        c = corners[chunk:chunk + 2048]
        x = c[:, :1] + dx[None, :]
        y = c[:, 1:] + dy[None, :]
        inside = (x >= 0) & (x < W) & (y >= 0) & (y < H)
        seen = (inside & (px[np.clip(y, 0, H - 1), np.clip(x, 0, W - 1)] == want[None, :])).sum(axis=1)
        total = inside.sum(axis=1)
        share = np.where(total >= 20, seen / np.maximum(total, 1), 0.0)
        k = int(np.argmax(share))
        if share[k] > best_share:
            best, best_share = (int(c[k, 0]), int(c[k, 1])), float(share[k])
    return (best[0], best[1], best_share) if best else None


BALL_CORE = pack(rgb565((160, 160, 160)))
BALL_RING = pack(rgb565((120, 120, 120)))


def find_balls(img, exclude=()):
    """Centres of cannonballs in flight: the ball's two lightest discs (a
    2 x 2 core inside a 4 x 4 ring) anywhere outside the boxes in exclude."""
    px = img.packed()
    # Top-left pixel of the 2 x 2 core: the ring lies above and to the left.
    core = (px[1:, 1:] == BALL_CORE) & (px[:-1, 1:] == BALL_RING) & (px[1:, :-1] == BALL_RING)
    out = []
    for y, x in zip(*np.nonzero(core)):
        x, y = int(x) + 1, int(y) + 1
        if not any(l <= x < r and t <= y < b for l, t, r, b in exclude):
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
    skip = np.zeros((H, W), dtype=bool)
    for l, t, r, bt in list(masks) + [box[:4] for box in text]:
        skip[max(0, t):max(0, bt), max(0, l):max(0, r)] = True
    differs = (a.packed() != b.packed()) & ~skip
    res = Result()
    res.masks = list(masks)
    res.compared = int(skip.size - skip.sum())
    res.same = res.compared - int(differs.sum())
    # Regions of differing pixels, 8-connected, grown from each differing
    # pixel not yet in a region.
    flat = differs.ravel()
    seen = np.zeros(W * H, dtype=bool)
    for i in np.flatnonzero(flat):
        if seen[i]:
            continue
        stack = [int(i)]
        seen[i] = True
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
                        if flat[k] and not seen[k]:
                            seen[k] = True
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
    res.diff = diff_image(a, differs, skip)
    return res


def diff_image(a, differs, skip):
    """A picture of the comparison: the native picture dimmed, differing
    pixels in magenta, left-out boxes tinted blue."""
    src = a.a.astype(np.uint16)
    out = 64 + src * 3 // 4
    tinted = np.stack((src[..., 0] // 3, src[..., 1] // 3, 128 + src[..., 2] // 2), axis=-1)
    out[skip] = tinted[skip]
    out[differs] = (255, 0, 255)
    return Image(a.width, a.height, out.astype(np.uint8))


def side_by_side(a, b, gap=8, scale=2):
    """a and b next to each other, each shrunk by `scale` (every pixel of
    the result is the mean of a scale x scale block), on a white ground."""
    w, h = a.width // scale, a.height // scale
    out = np.full((h, 2 * w + gap, 3), 255, dtype=np.uint8)
    for n, img in enumerate((a, b)):
        blocks = img.a[:h * scale, :w * scale].astype(np.uint32).reshape(h, scale, w, scale, 3)
        ox = n * (w + gap)
        out[:, ox:ox + w] = blocks.sum(axis=(1, 3)) // (scale * scale)
    return Image(out.shape[1], h, out)


def describe(res, limit=6):
    worst = ", ".join("%d px at %s%s" % (n, bbox, " (rim)" if ex else "") for n, bbox, ex in res.regions[:limit])
    return "%.4f%% of %d pixels identical; %d differing regions%s" % (
        100 * res.agreement, res.compared, len(res.regions), (": largest " + worst) if worst else "")


if __name__ == "__main__":
    raise SystemExit("compare.py is a library for tests/e2e/parity.py")
