"""The native build and the Windows build under Wine draw the same pictures.

Each build runs in its own Xvfb display of the same size and is brought to
the same states by the same real input (xdotool); the screenshots of each
state are compared pixel by pixel (tools/e2e/compare.py):

  - the intro at 640 x 480, 1024 x 768 and 1920 x 1080;
  - at 1024 x 768: player 1's building turn with 17 parts of four kinds
    placed (palette, highlight, counter), player 2's with the whole mirrored
    castle, player 1's shooting turn with the pointer at a fixed point (both
    cannons aim at it) and the victory of player 1, after player 1 has
    knocked out all of castle 2 with aimed shots while player 2 fired into
    the sky.

The bar, for every picture: outside the text boxes and the boxes of the
moving scenery (dragon, witch) and of a ball in flight, at least 99.5 % of
the pixels are identical, and no region of differing pixels is larger than
a few pixels except on the rims of the cannonballs and the barrels; the text
boxes stand at the same place with the same size within a pixel per edge.

Known Wine difference: Wine's fonts report '!' as their break character, so
SetTextJustification's extra pixel per break goes to no character of the
game's texts under Wine, while Windows (and the layer) give it to every
space.  A native text box may therefore be wider than Wine's by one pixel
per space of its line (centred lines: half of that on each side); this is
printed, and only text extents are allowed that difference (with the 3
columns right of such a box, where the italic stroke of its last letter
then stands at another place).

The test runs in each language of the game, the locale of both builds
(Wine's LANG) choosing it: test_parity[ru] and test_parity[en].

Writes each pair of screenshots and, for a picture below the bar, its
difference image into $VARDHOLM_ARTIFACTS.  Skipped without a Windows build.
A build that does not start, or stops on the way, is reported as that, with
what the program said, before any comparison.
"""

import os
import re
import threading
import time
import traceback

import numpy as np
import pytest

import compare
import driver
import resource_texts
import scenario
from driver import log
from resource_ids import ID
from scenario import CASTLE_PLAN

SOURCE = os.environ.get("VARDHOLM_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

BAR = 0.995
MAX_REGION = 6  # pixels: a region of differing pixels larger than this is a fault
EDGE_TOLERANCE = 1  # pixels per edge of a text box

# The states compared at each size.
SIZES = [(1024, 768, True), (640, 480, False), (1920, 1080, False)]

# Player 1's castle when its building turn is shown: walls, windows, towers
# and one roof.
PARTS_SHOWN = 17

# Icons of the moving scenery (resources/art/<id>.txt) and the colour each
# is found by.
DRAGON_ICONS = [ID[name] for name in (
    "IDI_DRAGON_FRONT", "IDI_DRAGON_FIRE_LEFT", "IDI_DRAGON_FIRE_MIDDLE", "IDI_DRAGON_FIRE_RIGHT",
    "IDI_DRAGON_LEFT_1", "IDI_DRAGON_LEFT_2", "IDI_DRAGON_RIGHT_1", "IDI_DRAGON_RIGHT_2")]
WITCH_ICON = ID["IDI_WITCH"]


def fixed_point(W, H):
    """Where the pointer stands for a screenshot outside the shooting turn:
    in the sky, away from the ready button."""
    return W // 2, H // 2 + 60


def shooting_point(W, H):
    """A point inside player 1's aiming area, above and right of the left
    cannon, so both barrels are raised."""
    return 250, H - 306 - int(W * 0.078125) + 40


# --------------------------------------------------------------------------
# The game's texts: how many break characters (spaces) each line has.


def message_lines(language):
    """The seven state messages in `language` as the resource script holds
    them, each a list of lines (bytes in code page 1251)."""
    return [resource_texts.state_message(language, state) for state in range(7)]


# The message font's cell as the Windows build realises a request of W / 80
# pixels: the nearest whole em of the face.
MESSAGE_CELLS = {640: 7, 800: 10, 1024: 12, 1280: 16, 1920: 23}


def message_cell(W):
    return MESSAGE_CELLS.get(W, W // 80)


def spaces_by_top(state, W, language):
    """For the message of `state`: the top row of each line's box -> the
    number of spaces in that line."""
    lines = message_lines(language)[state]
    h = message_cell(W)
    return {k * h: line.count(b" ") for k, line in enumerate(lines)}


def message_boxes(img, state, W, language):
    """The opaque box of each line of the state's message, found where the
    layout puts it: line k fills the rows from k * cell for one cell, and
    its left and right edges are the outermost pixels of its grey background
    on those rows.  Finding boxes by colour runs alone misses lines of the
    smallest message font, whose glyphs leave little background.  Returns
    the boxes and the height of the message's band."""
    cell = message_cell(W)
    lines = message_lines(language)[state]
    boxes = []
    for k, line in enumerate(lines):
        top = k * cell
        xs = np.flatnonzero(img.near(compare.TEXT_GREY, (0, top, img.width, top + cell)).any(axis=0))
        if line and len(xs):
            boxes.append((int(xs[0]), top, int(xs[-1]) + 1, top + cell, compare.TEXT_GREY))
    return boxes, len(lines) * cell


# --------------------------------------------------------------------------
# Driving one build


def is_intro(game, img):
    """The intro at any size: the message panel behind the palette's place,
    the sky beside the panel and no highlight."""
    px, py = game.slot_point(scenario.WALL)
    return (img.pixel(60, 60) == scenario.PANEL and img.pixel(px, py) == scenario.PANEL
            and img.pixel(20, 10) == scenario.SKY and not game.highlighted(img, 1))


class Run:
    """One build at W x H: its session, program and screenshots by label."""

    def __init__(self, kind, W, H, full, language="ru"):
        self.kind = kind
        self.language = language
        self.W, self.H = W, H
        self.full = full
        self.shots = {}
        self.error = None

    def start(self, s, prefix=None):
        if self.kind == "native":
            exe = os.path.abspath(os.environ["VARDHOLM"])
            return s.start([exe], cwd=os.path.dirname(exe),
                           env=dict(driver.locale_env(self.language), SDL_AUDIODRIVER="dummy",
                                    SDL_VIDEODRIVER="x11"))
        exe = os.path.abspath(os.environ["VARDHOLM_WINDOWS_EXE"])
        return s.start(["wine", exe], cwd=os.path.dirname(exe), env=prefix.env(s.display, self.language),
                       name="vardholm.exe")

    def run(self):
        try:
            if self.kind == "native":
                with driver.Session("parity_%s_native_%dx%d" % (self.language, self.W, self.H), self.W, self.H) as s:
                    self.play(s, self.start(s))
            else:
                with driver.WinePrefix() as prefix, \
                        driver.Session("parity_%s_windows_%dx%d" % (self.language, self.W, self.H), self.W,
                                       self.H) as s:
                    try:
                        self.play(s, self.start(s, prefix))
                    finally:
                        prefix.kill_server()
        except AssertionError as e:  # a check that failed says what it saw
            self.error = "%s %dx%d: %s" % (self.kind, self.W, self.H, e)
        except BaseException as e:  # reported by the main thread
            self.error = "%s %dx%d: %s\n%s" % (self.kind, self.W, self.H, e, traceback.format_exc()[-1500:])

    def shot(self, s, game, label, point):
        """Puts the pointer at point, lets a few frames pass and keeps the
        screenshot under label."""
        s.move(*point)
        game.wait_pointer(point)
        time.sleep(0.3)
        img = s.screenshot()
        self.shots[label] = img
        s.save(img, label)

    def play(self, s, prog):
        W, H = self.W, self.H
        solver = scenario.solver_path() if self.full else None
        game = scenario.Game(s, prog, solver, W, H)
        game.wait_for(lambda im: is_intro(game, im), 45, "the intro")
        self.shot(s, game, "intro", fixed_point(W, H))
        if not self.full:
            return

        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, CASTLE_PLAN[:PARTS_SHOWN])
        game.wait_building(1, PARTS_SHOWN)
        game.wait_castle(1)
        self.shot(s, game, "building-1", fixed_point(W, H))
        game.build(1, CASTLE_PLAN[PARTS_SHOWN:])
        game.wait_building(1, 20)
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(CASTLE_PLAN))
        game.wait_building(2, 20)
        game.wait_castle(2)
        self.shot(s, game, "building-2", fixed_point(W, H))
        game.press_ready()
        game.wait_for(game.is_shooting, 5, "player 1's first shooting turn")
        self.shot(s, game, "shooting", shooting_point(W, H))

        # Player 1 knocks out castle 2 with aimed shots; player 2 fires
        # steeply up and to the left, a ball that leaves the screen high
        # above castle 1 and comes down far beyond its left edge.
        l2, t2, _, _ = game.aim_area(2)
        away = (l2, t2)
        for n in range(60):
            if game.parts(2) == 0:
                break
            proc = game.solve(1)
            aim, ticks, cell = game.solution(proc)
            s.move(*aim)
            game.wait_pointer(aim)
            before = list(game.cells[2])
            s.click(*aim)
            game.wait_pointer(game.pointer_after_shot(1))
            game.cells[2] = game.wait_for(
                lambda im: (lambda now: now if now != before else None)(game.read_castle(im, 2)),
                ticks * 0.05 + 4, "player 1's shot %d to strike castle 2" % (n + 1))
            if game.parts(2) == 0:
                break
            s.move(*away)
            game.wait_pointer(away)
            s.click(*away)
            game.wait_pointer(game.pointer_after_shot(2))
        game.wait_for(game.is_victory, 5, "the victory of player 1")
        self.shot(s, game, "victory", fixed_point(W, H))


# --------------------------------------------------------------------------
# Comparing


class Icons:
    def __init__(self):
        self.dragon = [self.opaque(i) for i in DRAGON_ICONS]
        self.witch = self.opaque(WITCH_ICON)

    @staticmethod
    def rows(ident):
        """The icon's pixel map; a map that says "mirror N" is N turned left
        to right."""
        path = os.path.join(SOURCE, "resources", "art", "%d.txt" % ident)
        with open(path, encoding="ascii") as f:
            words = [line.split() for line in f if line.strip() and not line.startswith("#")]
        if words and words[0][0] == "mirror":
            return [list(reversed(row)) for row in Icons.rows(int(words[0][1]))]
        return scenario.load_icon(ident)

    @staticmethod
    def opaque(ident):
        rows = Icons.rows(ident)
        return [(x, y, c) for y, row in enumerate(rows) for x, c in enumerate(row) if c]

    @staticmethod
    def anchor(opaque):
        """The icon's most frequent colour that is neither black nor white:
        its pixels are looked for to place the icon."""
        hist = {}
        for _, _, c in opaque:
            if c not in ((0, 0, 0), (255, 255, 255)):
                hist[c] = hist.get(c, 0) + 1
        return max(hist, key=hist.get)


def scenery_boxes(img, icons, W, H):
    """32 x 32 boxes of the dragon and the witch found in img.  The dragon
    walks on the row 4 * (H / 5); the witch anywhere."""
    boxes = []
    dy = 4 * (H // 5)
    best = None
    for opaque in icons.dragon:
        found = compare.find_icon(img, opaque, Icons.anchor(opaque), ys=range(dy, dy + 32), tops=(dy,))
        if found and found[1] == dy and (best is None or found[2] > best[2]):
            best = found
    if best:
        boxes.append(("dragon", best[0], best[1], best[2]))
    found = compare.find_icon(img, icons.witch, Icons.anchor(icons.witch))
    if found:
        boxes.append(("witch", found[0], found[1], found[2]))
    return boxes


def cannon_rims(W, H):
    """Boxes around both cannons: their balls (ellipses) and barrels (wide
    lines with round ends) of 20 pixels' reach."""
    out = []
    for mx, my in ((50 + 288, H - 50), (W - 306 - 32, H - 50)):
        out.append((mx - 27, my - 27, mx + 28, my + 28))
    return out


def check_picture(label, a, b, state, W, H, icons, artifacts, report, wine=True, unhinted=False, language="ru"):
    """Compares native picture a with Windows picture b; appends lines to
    report and returns the list of faults. wine: boxes wider in a by the
    break characters that Wine does not justify pass (b is the Windows build
    under Wine); without it every edge must agree within the tolerance.
    unhinted: b draws its glyphs from outlines that are not grid-fitted (the
    browser build), so the italic strokes that reach past a line's box on
    the right differ in shape there, and those 3 columns are left out with
    the text."""
    faults = []
    colours = [compare.TEXT_GREY, compare.TEXT_GREEN, compare.STARTUP_BLUE] + \
        [compare.counter_colour(u) for u in range(21)]
    ta = compare.text_boxes(a, colours)
    tb = compare.text_boxes(b, colours)
    if state in STATE_NUMBERS:
        # The message's lines are measured where the layout puts them. Other
        # text stands only on the ready button and, while building, in the
        # parts counter in the middle of the screen: runs of a text colour
        # anywhere else (the dragon's and the castles' pixels) are no text.
        for boxes, img in ((ta, a), (tb, b)):
            lines, band = message_boxes(img, STATE_NUMBERS[state], W, language)
            boxes[:] = [t for t in boxes
                        if t[1] >= band and (t[1] >= H - 30 or abs((t[1] + t[3]) // 2 - H // 2) <= 12)] + lines

    masks, rims = [], cannon_rims(W, H)
    if state != "intro":
        for img in (a, b):
            for name, x, y, share in scenery_boxes(img, icons, W, H):
                masks.append((x, y, x + 32, y + 32))
    scenery = list(masks)
    balls = []
    for img in (a, b):
        balls += compare.find_balls(img, exclude=rims)
    for x, y in balls:
        box = (x - 5, y - 5, x + 5, y + 5)
        masks.append(box)
        rims.append(box)

    text = ta + tb
    if unhinted:
        text = [(l, t, r + 3, bt) + tuple(rest) for l, t, r, bt, *rest in text]
    elif wine:
        # A line whose spaces Wine leaves unjustified ends further left
        # under Wine: the italic stroke of its last letter (an "l", a "d")
        # reaches past the box on the right at another place in each
        # picture, so those 3 columns of both boxes go with the text.
        for ba, bb, _ in compare.pair_boxes(ta, tb)[0]:
            if 0 < (ba[2] - ba[0]) - (bb[2] - bb[0]):
                text += [(box[0], box[1], box[2] + 3, box[3]) + tuple(box[4:]) for box in (ba, bb)]
    res = compare.compare(a, b, masks=masks, text=text, rims=rims, max_region=MAX_REGION)
    line = "%-22s %s" % (label, compare.describe(res, limit=4))
    if masks:
        line += "; masked %d boxes" % len(masks)
    report.append(line)
    if res.agreement < BAR:
        faults.append("%s: %.4f%% identical, below %.1f%%" % (label, 100 * res.agreement, 100 * BAR))
    for n, bbox in res.faults:
        faults.append("%s: %d differing pixels together at %s" % (label, n, bbox))

    # Text boxes.
    spaces = spaces_by_top(STATE_NUMBERS[state], W, language) if state in STATE_NUMBERS else {}
    pairs, lone_a, lone_b = compare.pair_boxes(ta, tb)

    # The witch and the dragon fly in front of the text in one picture and
    # not in the other: a box they touch cannot be measured there.
    def hidden(box):
        return any(box[0] < m[2] and m[0] < box[2] and box[1] < m[3] and m[1] < box[3] for m in scenery)

    covered = [p for p in pairs if hidden(p[0]) or hidden(p[1])]
    pairs = [p for p in pairs if p not in covered]
    lone_a = [t for t in lone_a if not hidden(t)]
    lone_b = [t for t in lone_b if not hidden(t)]
    wine_breaks = []
    for ba, bb, _ in pairs:
        n = spaces.get(ba[1], None)
        if n is None:
            # The counter ("... : u/20", two spaces) and the button label
            # (none) are one line of smallFont.
            n = 2 if ba[4] not in (compare.TEXT_GREY, compare.TEXT_GREEN) else 0
        extra = (ba[2] - ba[0]) - (bb[2] - bb[0])
        dl, dt, dr, db = ba[0] - bb[0], ba[1] - bb[1], ba[2] - bb[2], ba[3] - bb[3]
        ok = max(abs(dl), abs(dt), abs(dr), abs(db)) <= EDGE_TOLERANCE
        if wine and not ok and n > 0 and abs(dt) <= EDGE_TOLERANCE and abs(db) <= EDGE_TOLERANCE and 0 < extra <= n + 2:
            # Wider by the break characters Wine does not justify: the box
            # grows by `extra` spread like its alignment spreads it.
            if abs(dl + extra // 2) <= EDGE_TOLERANCE + 1 and abs(dr - (extra - extra // 2)) <= EDGE_TOLERANCE + 1 \
                    or abs(dl) <= EDGE_TOLERANCE and abs(dr - extra) <= EDGE_TOLERANCE:
                ok = True
                wine_breaks.append((ba[:4], bb[:4], extra, n))
                continue
        if not ok:
            faults.append("%s: text box native %s, windows %s (edges differ by %s, line has %d spaces)" % (
                label, ba[:4], bb[:4], (dl, dt, dr, db), n))
    for box in lone_a:
        faults.append("%s: text box %s only in the native picture" % (label, box[:4]))
    for box in lone_b:
        faults.append("%s: text box %s only in the Windows picture" % (label, box[:4]))
    report.append("%-22s %d text boxes agree%s" % (
        "", len(pairs) - len([f for f in faults if "text box" in f]),
        ("; %d wider by the break characters Wine does not justify (known Wine difference)" % len(wine_breaks))
        if wine_breaks else "") +
        ("; %d behind the witch or the dragon, not measured" % len(covered) if covered else ""))
    if faults:
        path = os.path.join(artifacts, "parity.%s.diff.png" % label)
        res.diff.save_png(path)
        report.append("%-22s difference image %s" % ("", path))
    return faults, res


def masked(img, boxes, grey=(160, 160, 160)):
    """img with every box (left, top, right, bottom, right and bottom
    exclusive) painted grey."""
    a = img.a.copy()
    for left, top, right, bottom in boxes:
        a[max(0, top):max(0, bottom), max(0, left):max(0, right)] = grey
    return driver.Image(img.width, img.height, a)


STATE_NUMBERS = {"intro": 0, "building-1": 1, "building-2": 2, "shooting": 3, "victory": 5}


@pytest.mark.parametrize("language", ["ru", "en"])
def test_parity(language):
    if driver.windows_program() is None:
        pytest.skip("VARDHOLM_WINDOWS_EXE is empty: no Windows build to compare with")
    driver.native_program()
    artifacts = driver.artifacts_dir()
    log("wine", driver.wine_version())

    runs = []
    for W, H, full in SIZES:
        runs.append((Run("native", W, H, full, language), Run("windows", W, H, full, language)))
    threads = [threading.Thread(target=r.run, daemon=True) for pair in runs for r in pair]
    for t in threads:
        t.start()
    for t in threads:
        t.join(400)
    # A build that did not start or stopped on the way is the first thing to
    # say: its missing pictures are only a consequence.
    errors = [r.error for pair in runs for r in pair if r.error]
    for r in (r for pair in runs for r in pair if r.error):
        log("the %s build at %dx%d stopped before its states: %s" % (r.kind, r.W, r.H, r.error.splitlines()[0]))

    icons = Icons()
    report, faults = [], []
    results = {}
    for native, windows in runs:
        W, H = native.W, native.H
        for state in [st for st in native.shots if st in windows.shots]:
            label = "%s-%s-%dx%d" % (language, state, W, H)
            f, res = check_picture(label, native.shots[state], windows.shots[state], state, W, H, icons,
                                   artifacts, report, language=language)
            faults += f
            results[label] = res
    if all("building-1" in r.shots for r in runs[0]):
        # The witch and the dragon move on their own clock in each run, so
        # each picture shows them somewhere else: both pictures are shown
        # with grey squares where either run has them.
        a, b = runs[0][0].shots["building-1"], runs[0][1].shots["building-1"]
        boxes = [(x, y, x + 32, y + 32) for img in (a, b) for _, x, y, _ in scenery_boxes(img, icons, a.width, a.height)]
        path = os.path.join(artifacts, "parity-building.png" if language == "ru" else
                            "parity-building-%s.png" % language)
        compare.side_by_side(masked(a, boxes), masked(b, boxes)).save_png(path)
        log("side by side (native left, Windows under Wine right, the moving scenery masked):", path)
    log("agreement per picture (native vs Windows under Wine):\n" + "\n".join(report))
    if errors:
        raise AssertionError("a run did not reach its states:\n" + "\n".join(errors))
    if faults:
        raise AssertionError("the builds draw differently:\n  " + "\n  ".join(faults))
