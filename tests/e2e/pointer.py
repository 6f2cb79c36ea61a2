"""The native pointer as the desktop holds it, watched from outside the game
(tools/x_probe reads the X server; tools/call_counts.so counts the game's
own warps and the frames it sends), at 1024 x 768 in a shooting turn:
  - the arrow shown over the game is the desktop's arrow (the cursor font's
    XC_left_ptr, as any program's), not the root window's cursor;
  - relative moves (what a mouse sends) toward and beyond each edge of the
    aiming area never leave it: XQueryPointer, sampled while they run,
    never reports the pointer outside;
  - absolute moves beyond an edge (xdotool's mousemove jumps the pointer,
    which no barrier stops) are brought back inside with at most one warp
    a move;
  - the screen shrinking under the game (xrandr to 640 x 360, which leaves
    nothing of the area) keeps the pointer on the screen's row nearest the
    area, within its columns, with no warp while the
    pointer rests and at most one a move, while the frames keep coming;
    and the screen's return gives the whole area back;
  - with ALSA as the audio driver and no sound card, the first shot says so
    in exactly one line, and nothing else reaches standard error.
"""

import os
import struct
import subprocess
import tempfile
import time

import pytest

import driver
import scenario
from driver import log
from scenario import CASTLE_PLAN

W, H = 1024, 768
SMALL = (640, 360)  # below the aiming area's top: none of it is left
ALLOCATIONS, WARPS, WAITS, FRAMES = range(4)


def tool(name):
    path = os.path.join(os.environ.get("VARDHOLM_BINARY_DIR", ""), "tools", name)
    if not os.path.exists(path):
        raise AssertionError("%s is not built (%s)" % (name, path))
    return path


class Counts:
    """The game's call counters, from the file call_counts.so maps."""

    def __init__(self, path):
        self.path = path

    def read(self):
        with open(self.path, "rb") as f:
            data = f.read(64)
        return struct.unpack("=8Q", data) if len(data) == 64 else (0,) * 8


def probe(s, *args):
    return s._x([tool("x_probe")] + [str(a) for a in args]).decode()


def samples_during(s, moves):
    """Pointer positions sampled by XQueryPointer while xdotool runs moves."""
    sampler = subprocess.Popen([tool("x_probe"), "pointer"], env=s.env(), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    try:
        s._x(["xdotool"] + moves)
        time.sleep(0.05)
    finally:
        out, _ = sampler.communicate(timeout=60)  # closes its standard input: it ends
    return [tuple(map(int, line.split())) for line in out.decode().splitlines() if line]


def outside(points, area):
    l, t, r, b = area
    return [p for p in points if not (l <= p[0] < r and t <= p[1] < b)]


def wait_pointer_in(s, area, timeout=3.0):
    deadline = time.monotonic() + timeout
    while True:
        p = s.pointer()
        if not outside([p], area) or time.monotonic() >= deadline:
            return p
        time.sleep(0.05)


def relative_bursts(area):
    """For each edge: from the area's middle, 40 steps of 25 pixels toward
    it and on past it, as a mouse flung at the edge sends them."""
    l, t, r, b = area
    middle = ((l + r) // 2, (t + b) // 2)
    for name, (dx, dy) in (("left", (-25, 0)), ("right", (25, 0)), ("top", (0, -25)), ("bottom", (0, 25))):
        moves = []
        for _ in range(40):
            moves += ["mousemove_relative", "--", str(dx), str(dy)]
        yield name, middle, moves


def check_arrow(s, reference, root):
    s.move(W // 2, H // 3)
    shown = probe(s, "cursor").strip()
    log("cursor over the game: %s (the desktop's arrow: %s, the root's: %s)" % (shown, reference, root))
    if shown != reference:
        raise AssertionError("the cursor over the game is %s, not the desktop's arrow %s (root cursor %s)" % (
            shown, reference, root))


def check_held(s, game, counts, area):
    for edge, start, moves in relative_bursts(area):
        s.move(*start)
        wait_pointer_in(s, area)
        points = samples_during(s, moves)
        out = outside(points, area)
        log("relative moves to the %s edge: %d samples, %d outside %s" % (edge, len(points), len(out), area))
        if len(points) < 100:
            raise AssertionError("only %d pointer samples during the moves" % len(points))
        if out:
            raise AssertionError("the pointer stood outside %s during relative moves to the %s edge: %s" % (
                area, edge, out[:5]))
    # Absolute jumps past each edge: each is brought back with one warp.
    l, t, r, b = area
    jumps = [(l - 200, t + 50), (r + 200, t + 50), (l + 50, t - 200), (l + 50, b + 200), (r + 300, t - 300)]
    # Only those the screen has room for (the area's left and bottom are the screen's).
    jumps = [j for j in jumps if 0 <= j[0] < W and 0 <= j[1] < H]
    for to in jumps:
        before = counts.read()[WARPS]
        s.move(*to)
        seen = wait_pointer_in(s, area)
        time.sleep(0.2)  # a few ticks for any further warp
        warps = counts.read()[WARPS] - before
        log("jump to %s: pointer at %s after %d warps" % (to, seen, warps))
        if outside([seen], area):
            raise AssertionError("a jump to %s left the pointer at %s, outside %s" % (to, seen, area))
        if warps > 1:
            raise AssertionError("a jump to %s took %d warps, wanted at most one" % (to, warps))


def check_held_relative(s, counts, area, when):
    """Relative moves toward each edge never take the pointer out of the
    area, and the X server holds it there: the game has nothing to warp
    back (counts are the game's call counters)."""
    for edge, start, moves in relative_bursts(area):
        s.move(*start)
        wait_pointer_in(s, area)
        before = counts.read()[WARPS]
        points = samples_during(s, moves)
        warps = counts.read()[WARPS] - before
        out = outside(points, area)
        log("%s: relative moves to the %s edge: %d samples, %d outside %s, %d warps" % (
            when, edge, len(points), len(out), area, warps))
        if out:
            raise AssertionError("%s the pointer stood outside %s moving to the %s edge: %s" % (
                when, area, edge, out[:5]))
        if warps:
            raise AssertionError("%s the game warped the pointer %d times as it was moved to the %s edge: the "
                                 "system no longer holds it" % (when, warps, edge))


def resize(s, size):
    w, h = size
    mode = "%dx%d" % size
    if size != (W, H):
        subprocess.run(["xrandr", "--newmode", mode, "0", str(w), "0", "0", "0", str(h), "0", "0", "0"],
                       env=s.env(), capture_output=True, timeout=20)
        subprocess.run(["xrandr", "--addmode", "screen", mode], env=s.env(), capture_output=True, timeout=20)
    s._x(["xrandr", "--output", "screen", "--mode", mode])


def check_shrunk_screen(s, game, counts, area):
    resize(s, SMALL)
    time.sleep(1.0)  # the game hears of the change
    l, t, r, b = area
    w, h = SMALL
    kept = (l, min(t, h - 1), min(r, w), min(b, h))  # the area, or the screen's nearest row
    before = counts.read()
    time.sleep(2.0)
    after = counts.read()
    warps, frames = after[WARPS] - before[WARPS], after[FRAMES] - before[FRAMES]
    waits = after[WAITS] - before[WAITS]
    log("screen at %s: %d warps, %d waits and %d frames sent in 2 s with the pointer at rest at %s" % (
        SMALL, warps, waits, frames, s.pointer()))
    if warps != 0:
        raise AssertionError("%d warps in 2 s with the pointer at rest on a %s screen" % (warps, SMALL))
    # 40 ticks, the loop waiting at least once before each: half of them at
    # least, unless the game has stopped; a machine busy enough to hold the
    # display server up for a while gets two seconds more. (Frames are not
    # counted: with the witch between crossings and the dragon still, no row
    # changes and none is sent.)
    if waits < 20:
        time.sleep(2.0)
        waits = counts.read()[WAITS] - before[WAITS]
        log("shrunk screen: %d waits in 4 s" % waits)
    if waits < 20:
        raise AssertionError("only %d waits in 4 s on the shrunk screen: the game stopped" % waits)
    for to in [(5, 5), (SMALL[0] - 1, SMALL[1] - 1), (300, 440), (2000, 2000)]:
        before = counts.read()[WARPS]
        s.move(*to)
        seen = wait_pointer_in(s, kept)
        time.sleep(0.2)
        warps = counts.read()[WARPS] - before
        log("shrunk screen: move to %s, pointer at %s after %d warps" % (to, seen, warps))
        if outside([seen], kept):
            raise AssertionError("on the shrunk screen a move to %s left the pointer at %s, outside %s" % (
                to, seen, kept))
        if warps > 1:
            raise AssertionError("on the shrunk screen a move to %s took %d warps" % (to, warps))
    resize(s, (W, H))
    time.sleep(1.0)
    s.move(W - 1, H - 1)
    seen = wait_pointer_in(s, area)
    want = (r - 1, b - 1)
    if seen != want:
        raise AssertionError("with the screen back at %dx%d the pointer rests at %s, wanted %s" % (W, H, seen, want))


def test_pointer_held_by_the_system():
    driver.require("xrandr")
    exe = driver.native_program()
    sound_card = os.path.exists("/proc/asound/cards") and open("/proc/asound/cards").read().strip() not in (
        "", "--- no soundcards ---")
    with tempfile.TemporaryDirectory(prefix="vardholm-counts-") as tmp, driver.Session("native_pointer", W, H) as s:
        root = probe(s, "cursor").strip()
        reference = probe(s, "arrow").strip()
        counts = Counts(os.path.join(tmp, "counts"))
        env = {"SDL_AUDIODRIVER": "alsa", "SDL_VIDEODRIVER": "x11", "LD_PRELOAD": tool("call_counts.so"),
               "VARDHOLM_CALL_COUNTS": counts.path}
        prog = s.start([exe], cwd=os.path.dirname(exe), env=env)
        game = scenario.Game(s, prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 30, "the intro")
        check_arrow(s, reference, root)

        game.press_ready()
        game.wait_building(1, 0)
        game.build(1, CASTLE_PLAN)
        game.wait_castle(1)
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(CASTLE_PLAN))
        game.wait_castle(2)
        game.press_ready()
        area = game.aim_area(1)
        s.move(W // 2, H // 2)
        wait_pointer_in(s, area)
        s.save(s.screenshot(), "shooting")
        check_held(s, game, counts, area)
        check_shrunk_screen(s, game, counts, area)

        # The first shot plays a sound: without a card, one line says so.
        s.click(area[0] + 100, area[1] + 100)
        time.sleep(1.0)
        lines = s.escape_ends(prog)
        if sound_card:
            pytest.skip("this machine has a sound card: the line without one is not seen here")
        if len(lines) != 1 or not lines[0].startswith("vardholm: no sound"):
            raise AssertionError("standard error holds %d lines, wanted the one that says there is no sound:\n%s"
                                 % (len(lines), "\n".join(lines)))
