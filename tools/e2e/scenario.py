"""Plays Vardholm through real input on a running instance.

The end-to-end tests and the demonstration (tools/e2e/demo.py) share this
code: a Game wraps a driver.Session with the program on it and knows where
the game puts its ready button, palette and castles at W x H, clicks them
with xdotool, aims shots with the aim solver (tools/aim/aim_solver, which
flies candidate shots with the game's own ballistics) and reads the
castles back from screenshots.

What a cell holds is read from the screen: the part icons are opaque where
their pixel maps (resources/art/<id>.txt) say so, and every opaque pixel shows
the map's colour as a 16-bit display shows it.  A cell whose opaque pixels
mostly match one icon holds that part; otherwise it is empty and shows what
lies behind it.

Pictures are driver.py's numpy images.
"""

import os
import subprocess
import time

import numpy as np

import driver
from driver import log
from resource_ids import ID

# Part kinds as the game numbers them; palette slot i stands for kind i.
EMPTY, ROOF, TOWER, WALL, WINDOW = range(5)
KIND_NAMES = {EMPTY: "empty", ROOF: "roof", TOWER: "tower", WALL: "wall", WINDOW: "window"}
KIND_ICONS = {ROOF: ID["IDI_ROOF"], TOWER: ID["IDI_TOWER"], WALL: ID["IDI_WALL"], WINDOW: ID["IDI_WINDOW"]}

# Parts each player must place.
BUDGET = 20

# The standard 16-colour palette of the pixel maps (tools/art/make_art.py).
ART_PALETTE = {
    "k": (0, 0, 0), "m": (128, 0, 0), "g": (0, 128, 0), "o": (128, 128, 0),
    "n": (0, 0, 128), "p": (128, 0, 128), "t": (0, 128, 128), "s": (192, 192, 192),
    "d": (128, 128, 128), "r": (255, 0, 0), "l": (0, 255, 0), "y": (255, 255, 0),
    "b": (0, 0, 255), "f": (255, 0, 255), "a": (0, 255, 255), "w": (255, 255, 255),
}


def rgb565(colour):
    """The colour as a 16-bit display shows it: red and blue keep their top
    5 bits, green its top 6, each shown with its high bits repeated below."""
    r, g, b = colour
    r5, g6, b5 = r >> 3, g >> 2, b >> 3
    return ((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2))


# Colours of the frame, as shown.
SKY = rgb565((0, 190, 255))
HILLS = rgb565((0, 100, 30))
PANEL = rgb565((234, 216, 186))
HIGHLIGHT = rgb565((255, 255, 255))
BLACK = (0, 0, 0)
OLIVE = rgb565((128, 128, 0))


# The ready button's label: grey, and green while the pointer is on the
# button. Its box starts at (10, H - 25), inside the button at (5, H - 30).
LABEL_GREEN = rgb565((0, 200, 0))
LABEL_GREY = rgb565((200, 200, 200))


def label_box(height):
    return (10, height - 25, 104, height - 6)


def label_counts(img, height):
    """How many pixels of the label's box are its green and its grey."""
    box = label_box(height)
    return img.count(LABEL_GREEN, box), img.count(LABEL_GREY, box)


def label_green(img, height):
    """The label lit, as under the pointer."""
    return label_counts(img, height)[0] > 30


def label_grey(img, height):
    """The label grey, with no green left in it."""
    green, grey = label_counts(img, height)
    return green == 0 and grey > 30


def counter_colour(used, budget=BUDGET):
    """The background of the parts counter with `used` parts placed."""
    v = int((budget - used) / budget * 255)
    return rgb565((255 - v, v, 0))


def source_dir():
    return os.environ.get("VARDHOLM_SOURCE_DIR") or os.path.normpath(
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def load_icon(ident):
    """The 32 x 32 pixel map of icon `ident` as rows of shown colours, None
    where the icon is transparent."""
    path = os.path.join(source_dir(), "resources", "art", "%d.txt" % ident)
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f.read().splitlines():
            line = line.rstrip()
            if not line or line.startswith("#"):
                if rows and not line:
                    break  # the first (largest) image only
                continue
            rows.append([None if ch == "." else rgb565(ART_PALETTE[ch]) for ch in line])
    if len(rows) != 32 or any(len(r) != 32 for r in rows):
        raise RuntimeError("%s is not a 32 x 32 picture" % path)
    return rows


class Icons:
    """The part icons, each as a list of (dx, dy, shown colour) of its opaque
    pixels."""

    def __init__(self):
        self.opaque = {}
        for kind, ident in KIND_ICONS.items():
            rows = load_icon(ident)
            pix = [(x, y, c) for y, row in enumerate(rows) for x, c in enumerate(row) if c]
            self.opaque[kind] = (np.array([p[0] for p in pix]), np.array([p[1] for p in pix]),
                                 np.array([p[2] for p in pix], dtype=np.uint8))

    def match(self, img, left, top, kind):
        """The share of kind's opaque pixels that img shows at the 32 x 32
        square with top-left (left, top)."""
        dx, dy, colours = self.opaque[kind]
        return float((img.a[top + dy, left + dx] == colours).all(axis=1).mean())

    def kind_at(self, img, left, top, threshold=0.8):
        """The part shown in the square, or EMPTY.  The ball may cover up to a
        tenth of a cell, hence the threshold.  Walls and windows share most of
        their stones, so the best match wins."""
        best, best_share = EMPTY, threshold
        for kind in KIND_ICONS:
            share = self.match(img, left, top, kind)
            if share >= best_share:
                best, best_share = kind, share
        return best


def cells_string(cells):
    """Cells in the aim solver's form: one character a cell, '.' for empty."""
    return "".join("." if k == EMPTY else "#" for k in cells)


# A castle of twenty parts, as (column, row, kind) in the order they are
# placed, row 0 at the top: two walls with windows along the bottom, a tower
# at each end of them and a keep of windows in the middle, four red roofs on
# top.  Kinds are grouped so that the palette is used four times.
CASTLE_PLAN = (
    [(c, 7, WALL) for c in (1, 3, 4, 6)] + [(c, 6, WALL) for c in (1, 2, 5, 6)]
    + [(c, 7, WINDOW) for c in (2, 5)] + [(c, 6, WINDOW) for c in (3, 4)] + [(c, 5, WINDOW) for c in (3, 4)]
    + [(c, 5, TOWER) for c in (1, 6)]
    + [(c, 4, ROOF) for c in (1, 3, 4, 6)]
)
assert len(CASTLE_PLAN) == BUDGET and len({(c, r) for c, r, _ in CASTLE_PLAN}) == BUDGET


def mirrored(plan):
    """The plan turned left to right, roofs first: player 2 starts with the
    kind player 1 picked last."""
    flipped = [(7 - c, r, k) for c, r, k in plan]
    return [p for p in flipped if p[2] == ROOF] + [p for p in flipped if p[2] != ROOF]


class Miss(Exception):
    pass


class Game:
    """The game at W x H on session s, played through real input.

    cells[1] and cells[2] track castle1 and castle2 as the game holds them
    (index c * 8 + r); `selected` is the part a cell click places.  on_frame,
    when given, is called with every screenshot the game takes (the demo
    makes its animation from them)."""

    def __init__(self, session, prog, solver, width=1024, height=768, on_frame=None, probe_y=300):
        self.s = session
        # The row of the sky and panel probes: on a screen under 600 rows the
        # hills rise above row 300, and a caller gives a row above them.
        self.probe_y = probe_y
        self.prog = prog
        self.solver = solver
        self.W = width
        self.H = height
        self.icons = Icons()
        self.cells = {1: [EMPTY] * 64, 2: [EMPTY] * 64}
        self.selected = ROOF
        self.on_frame = on_frame
        self.aim_margin = int(width * 0.078125)
        self.shots = []  # (shooter, aim, predicted cell, knocked cells)

    # -- layout --

    def castle_origin(self, player):
        return (50, self.H - 306) if player == 1 else (self.W - 306, self.H - 306)

    def cell_origin(self, player, c, r):
        x, y = self.castle_origin(player)
        return x + 32 * c, y + 32 * r

    def cell_centre(self, player, c, r):
        x, y = self.cell_origin(player, c, r)
        return x + 16, y + 16

    def ready_point(self):
        return 50, self.H - 17

    def slot_point(self, kind):
        return 50 + 32 * kind + 16, 66

    def aim_area(self, player):
        """Left, top, right, bottom (right and bottom exclusive)."""
        top = self.H - 306 - self.aim_margin
        if player == 1:
            return 0, top, 50 + 256 + self.aim_margin, self.H
        return self.W - 306 - self.aim_margin, top, self.W, self.H

    def pointer_after_shot(self, shooter):
        """Where the game leaves the pointer once `shooter` has fired: the
        bottom centre of the screen, brought into the next shooter's area."""
        l, t, r, b = self.aim_area(2 if shooter == 1 else 1)
        return min(max(self.W // 2, l), r - 1), min(max(self.H, t), b - 1)

    def clamp_to_area(self, player, x, y):
        l, t, r, b = self.aim_area(player)
        return min(max(x, l), r - 1), min(max(y, t), b - 1)

    # -- screen --

    def screenshot(self):
        img = self.s.screenshot()
        if self.on_frame:
            self.on_frame(img)
        return img

    def wait_for(self, predicate, timeout, what, describe=None):
        def pred(img):
            if self.on_frame:
                self.on_frame(img)
            return predicate(img)
        return self.s.wait_for(pred, timeout, what, describe=describe, watch=self.prog)

    def kind_on_screen(self, img, player, c, r):
        return self.icons.kind_at(img, *self.cell_origin(player, c, r))

    def read_castle(self, img, player, only_occupied=True):
        """The castle's cells as the screen shows them.  With only_occupied,
        cells tracked as empty are taken to stay empty (no part comes back in
        a battle), which saves time."""
        out = []
        for i in range(64):
            if only_occupied and self.cells[player][i] == EMPTY:
                out.append(EMPTY)
            else:
                out.append(self.kind_on_screen(img, player, i // 8, i % 8))
        return out

    def castle_misses(self, img, player):
        """Cells whose screen content differs from the tracked kind:
        (c, r, tracked, seen)."""
        seen = self.read_castle(img, player, only_occupied=False)
        return [(i // 8, i % 8, KIND_NAMES[self.cells[player][i]], KIND_NAMES[seen[i]])
                for i in range(64) if seen[i] != self.cells[player][i]]

    def counter_pixels(self, img, colour):
        """Pixels of the parts counter's background colour around the centre
        of the screen, where the counter stands."""
        cx, cy = self.W // 2, self.H // 2
        return img.count(colour, (cx - 120, cy - 12, cx + 120, cy + 12))

    def highlighted(self, img, player):
        """Whether the building highlight (white) covers the player's grid:
        a band of white pixels one cell below the grid's top, inside the
        outline.  Cells with opaque parts cover it, so only a share is asked."""
        x, y = self.castle_origin(player)
        return img.count(HIGHLIGHT, (x + 1, y + 1, x + 255, y + 31)) > 1000

    def pointer(self):
        return self.s.pointer()

    def wait_pointer(self, want, timeout=3.0):
        """Polls the pointer until it is at want; returns what was seen last."""
        deadline = time.monotonic() + timeout
        while True:
            seen = self.pointer()
            if seen == tuple(want) or time.monotonic() >= deadline:
                return seen
            time.sleep(0.05)

    # -- input --

    def press_ready(self):
        self.s.click(*self.ready_point())

    def pick(self, kind):
        self.s.click(*self.slot_point(kind))
        self.selected = kind

    def place(self, player, c, r, kind=None):
        """Clicks cell (c, r) of the player's castle, picking kind on the
        palette first when it is not the selected part."""
        if kind is not None and kind != self.selected:
            self.pick(kind)
        self.s.click(*self.cell_centre(player, c, r))
        i = c * 8 + r
        cell = self.cells[player][i]
        used = sum(1 for k in self.cells[player] if k != EMPTY)
        # The game's building rules: erase, place within the budget, replace.
        if cell == self.selected:
            pass
        elif self.selected == EMPTY:
            self.cells[player][i] = EMPTY
        elif cell != EMPTY or used < BUDGET:
            self.cells[player][i] = self.selected

    def build(self, player, plan, after_each=None):
        for n, (c, r, kind) in enumerate(plan, 1):
            self.place(player, c, r, kind)
            if after_each:
                after_each(n)

    def wait_castle(self, player, timeout=5.0, what=None):
        """Waits until the screen shows the player's castle as tracked."""
        return self.wait_for(lambda im: not self.castle_misses(im, player), timeout,
                             what or "castle %d as built" % player,
                             describe=lambda im: "cells that differ (c, r, wanted, seen): %s" % (
                                 self.castle_misses(im, player)[:10],))

    # -- shooting --

    def solve(self, shooter):
        """Starts the aim solver for the castles as tracked now."""
        proc = subprocess.Popen(
            [self.solver, str(self.W), str(self.H), str(shooter),
             cells_string(self.cells[1]), cells_string(self.cells[2])],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        proc.target_cells = cells_string(self.cells[2 if shooter == 1 else 1])
        return proc

    @staticmethod
    def solution(proc):
        out, err = proc.communicate(timeout=60)
        if proc.returncode != 0:
            raise AssertionError("aim solver failed (%d): %s" % (proc.returncode, err.strip()))
        x, y, ticks, cell = (int(v) for v in out.split())
        return (x, y), ticks, cell

    def fire(self, shooter, solving=None, check_pointer=None, after_click=None, max_misses=0):
        """Fires one aimed shot for shooter (1 or 2) and waits until it has
        struck: the pointer goes to the solver's aim point, the click fires,
        and the screenshots are polled until a part of the target castle is
        knocked out.  Returns the shot's record.  `solving` is a solver
        process already started for this shot; check_pointer(name, want,
        seen) is told where the pointer was; after_click() runs right after
        the click (the sound checks)."""
        target = 2 if shooter == 1 else 1
        # The ball that last struck the target castle may have bounced on and
        # knocked out more; the other player's shot has taken it away since,
        # so the screen now shows the target as it stays.
        self.cells[target] = self.read_castle(self.screenshot(), target)
        proc = solving or self.solve(shooter)
        if proc.target_cells != cells_string(self.cells[target]):
            proc.kill()
            proc.wait()
            proc = self.solve(shooter)
        aim, ticks, cell = self.solution(proc)
        self.s.move(*aim)
        seen = self.wait_pointer(aim)
        if check_pointer:
            check_pointer("aim of player %d" % shooter, aim, seen)
        before = list(self.cells[target])
        self.s.click(*aim)
        t_click = time.monotonic()
        if after_click:
            after_click()
        want = self.pointer_after_shot(shooter)
        seen = self.wait_pointer(want)
        if check_pointer:
            check_pointer("after player %d's shot" % shooter, want, seen)

        # The next shot's aim is worked out while this ball flies: this ball
        # empties the predicted cell of the target castle, and the next
        # shooter's ball never comes near its own castle.
        predicted = list(self.cells[target])
        if 0 <= cell < 64:
            predicted[cell] = EMPTY
        own = list(self.cells[shooter])
        tracked = self.cells[target]
        self.cells[target] = predicted
        next_solving = self.solve(target)
        self.cells[target] = tracked

        def struck(img):
            now = self.read_castle(img, target)
            return now if now != before else None

        timeout = ticks * 0.05 + 4.0
        try:
            now = self.wait_for(struck, timeout, "player %d's shot to knock out cell (%d, %d) of castle %d" % (
                shooter, cell // 8, cell % 8, target))
        except AssertionError:
            next_solving.kill()
            next_solving.wait()
            if max_misses <= 0:
                raise
            log("player %d's shot struck nothing" % shooter)
            self.shots.append((shooter, aim, cell, []))
            raise Miss()
        knocked = [i for i in range(64) if before[i] != EMPTY and now[i] == EMPTY]
        img = self.s.last
        self.cells[target] = now
        # A ball that bounces back may strike the shooter's own castle.
        self.cells[shooter] = self.read_castle(img, shooter)
        log("player %d aimed at %s: knocked out %s of castle %d after %.2f s (%d ticks predicted); "
            "parts left %d / %d" % (shooter, aim, [(i // 8, i % 8) for i in knocked], target,
                                     time.monotonic() - t_click, ticks, self.parts(1), self.parts(2)))
        self.shots.append((shooter, aim, cell, knocked))
        if self.cells[shooter] != own:
            # The next shooter aims at this castle: aim again for what it is now.
            next_solving.kill()
            next_solving.wait()
            next_solving = None
        return {"aim": aim, "ticks": ticks, "cell": cell, "knocked": knocked, "image": img,
                "next_solving": next_solving}

    def fire_in_turn(self, shooters):
        """Fires an aimed shot for each shooter in turn (1 or 2), each of
        which must strike, the next aim worked out while a ball flies; the
        solver left working at the end is stopped.  Returns the records."""
        records, solving = [], None
        try:
            for shooter in shooters:
                records.append(self.fire(shooter, solving=solving))
                solving = records[-1]["next_solving"]
        finally:
            if solving is not None:
                solving.kill()
                solving.wait()
        return records

    def parts(self, player):
        return sum(1 for k in self.cells[player] if k != EMPTY)

    def battle(self, on_shot=None, check_pointer=None, after_click=None, max_shots=120, stop_after=None):
        """Alternate aimed shots, player 1 first, until a castle is empty
        (or, with stop_after, after that many shots that struck).  Returns
        the winner (None when stopped).  on_shot(n, shooter, record) runs
        after each shot that struck, after_click(n, shooter) right after each
        click."""
        shooter = 1
        pending = None
        misses = 0
        for n in range(1, max_shots + 1):
            try:
                rec = self.fire(shooter, solving=pending, check_pointer=check_pointer,
                                after_click=(lambda: after_click(n, shooter)) if after_click else None,
                                max_misses=3 - misses)
            except Miss:
                misses += 1
                pending = None
                shooter = 2 if shooter == 1 else 1
                continue
            pending = rec["next_solving"]
            if on_shot:
                on_shot(n, shooter, rec)
            if self.parts(1) == 0 or self.parts(2) == 0:
                if pending:
                    pending.kill()
                    pending.wait()
                return 1 if self.parts(2) == 0 else 2
            if stop_after is not None and len([x for x in self.shots if x[3]]) >= stop_after:
                if pending:
                    pending.kill()
                    pending.wait()
                return None
            shooter = 2 if shooter == 1 else 1
        raise AssertionError("no castle fell in %d shots" % max_shots)

    # -- a whole match --

    def wait_building(self, player, used, timeout=5.0):
        colour = counter_colour(used)
        return self.wait_for(
            lambda im: self.highlighted(im, player) and not self.highlighted(im, 3 - player)
            and self.counter_pixels(im, colour) > 40,
            timeout, "player %d's building turn with %d parts (highlight on castle %d, counter on %s)" % (
                player, used, player, colour),
            describe=lambda im: "highlight 1 %s, highlight 2 %s, counter pixels %d; centre colours %s" % (
                self.highlighted(im, 1), self.highlighted(im, 2), self.counter_pixels(im, colour),
                im.colours((self.W // 2 - 120, self.H // 2 - 12, self.W // 2 + 120, self.H // 2 + 12))))

    def witch_visible(self, img):
        """Whether the witch flies whole in plain sky, clear of the palette
        and of the message at the top centre: her olive mortar and broom are
        the only olive there, and nearly all of their 126 pixels show only
        when no edge of the screen cuts her.  (On her first crossing she
        flies along the top of the screen.)"""
        palette_right = 50 + 32 * 5 + 4
        message_left, message_right = self.W // 2 - 170, self.W // 2 + 170
        return (img.count(OLIVE, (0, 100, self.W, self.H // 2 + 60), step=1)
                + img.count(OLIVE, (palette_right, 0, message_left, 100), step=1)
                + img.count(OLIVE, (message_right, 0, self.W, 100), step=1)) >= 120

    def is_intro(self, img):
        """The intro: the message panel behind the palette's place and no part
        icon on the palette."""
        px, py = self.slot_point(WALL)
        return (img.pixel(60, 60) == PANEL and img.pixel(px, py) == PANEL
                and img.pixel(20, self.probe_y) == SKY and not self.highlighted(img, 1))

    def is_victory(self, img):
        """A victory state: the panel again, and the palette filled with it
        and showing the part icons."""
        return (img.pixel(20, self.probe_y) == SKY and img.pixel(300, self.probe_y) == PANEL
                and img.pixel(*self.slot_point(EMPTY)) == PANEL
                and self.icons.match(img, 50 + 32 * WALL, 50, WALL) > 0.95)

    def is_shooting(self, img):
        """A shooting state: no panel, no highlight, no counter."""
        return (img.pixel(300, self.probe_y) == SKY and not self.highlighted(img, 1) and not self.highlighted(img, 2)
                and self.counter_pixels(img, counter_colour(0)) == 0)

    def build_both(self, shot=None, timeout=20):
        """From the intro to player 1's first shooting turn."""
        shot = shot or (lambda label: None)
        self.wait_for(self.is_intro, timeout, "the intro")
        shot("intro")
        self.press_ready()
        self.wait_building(1, 0)
        self.build(1, CASTLE_PLAN[:10])
        self.wait_castle(1)
        shot("building-1-half")
        self.build(1, CASTLE_PLAN[10:])
        self.wait_castle(1)
        self.press_ready()
        self.wait_building(2, 0)
        self.build(2, mirrored(CASTLE_PLAN))
        self.wait_castle(2)
        shot("building-2-done")
        self.press_ready()
        self.wait_for(self.is_shooting, 5, "player 1's first shooting turn")
        shot("shooting-start")

    def play_match(self, shot=None, on_shot=None, check_pointer=None, after_click=None, after_victory=None):
        """Intro -> both castles built -> the battle -> the victory message
        -> ready -> back to the intro.  shot(label) is called at each phase
        (to save a screenshot), after_victory() in the victory state before
        the ready button.  Returns the winner."""
        shot = shot or (lambda label: None)
        self.build_both(shot)
        winner = self.battle(on_shot=on_shot, check_pointer=check_pointer, after_click=after_click)
        self.wait_for(self.is_victory, 5, "the victory message of player %d" % winner)
        shot("victory")
        if after_victory:
            after_victory()
        self.press_ready()
        self.wait_for(self.is_intro, 5, "the intro after the victory")
        shot("intro-again")
        return winner


def solver_path():
    """The aim solver of the build the tests run (next to the program)."""
    exe = os.environ.get("VARDHOLM")
    candidates = []
    if os.environ.get("VARDHOLM_BINARY_DIR"):
        candidates.append(os.path.join(os.environ["VARDHOLM_BINARY_DIR"], "tools", "aim", "aim_solver"))
    if exe:
        candidates.append(os.path.join(os.path.dirname(os.path.abspath(exe)), "tools", "aim", "aim_solver"))
    for c in candidates:
        if os.path.exists(c):
            return c
    raise AssertionError("no aim solver in %s" % candidates)
