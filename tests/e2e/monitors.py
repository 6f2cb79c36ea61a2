"""The native build under openbox with several monitors on one screen.

test_a_monitor_added_and_removed_mid_match: at 1024 x 768, while a second
monitor comes and goes mid-match: xrandr --setmonitor splits the screen into two
monitors of 512 x 768 in player 1's shooting turn, and the split is undone
after player 1's shot (openbox moves a full-screen window to a monitor of
its choosing when the monitors change); the screen is split once more
before Escape.

What is checked, with the screen split and again with it whole:
  - the game's window stays at (0, 0) in its size, 1024 x 768;
  - an aimed shot (the aim solver's) fires and strikes the castle where
    the screen shows it, and the pointer lands where the game puts it
    after a shot;
  - the pointer is held in the next shooter's aiming area: relative moves
    toward each edge never leave it, and the X server holds it (the game
    warps it back not once);
  - Escape, on the split screen, still ends the game, with exit code 0,
    and nothing is said on standard error.

test_the_game_keeps_the_monitor_it_started_on: a screen of 2048 x 768 split
into two monitors of 1024 x 768 before the game starts:
  - the game's window covers the left monitor, and its screen is that
    monitor's size: the intro is laid out for 1024 x 768;
  - with the split undone (one monitor of 2048 x 768), the window stays,
    and the game goes on in the same layout: the ready button starts the
    building turn, and a part lands where it is clicked;
  - Escape ends the game, with exit code 0, and nothing is said on
    standard error.
"""

import os
import tempfile
import time

import driver
import pointer as held
import scenario
from driver import log
from window_manager import wait_window_manager

W, H = 1024, 768
HALVES = [("left", "512/135x768/203+0+0", "screen"), ("right", "512/135x768/203+512+0", "none")]


def game_window(s):
    ids = s._x(["xdotool", "search", "--onlyvisible", "--class", "vardholm"]).decode().split()
    if len(ids) != 1:
        raise AssertionError("wanted one window of the game, found %r" % ids)
    return ids[0]


def check_in_place(s, window, when):
    """The window back at (0, 0) in its size, within a few seconds."""
    deadline = time.monotonic() + 5
    while True:
        out = s._x(["xdotool", "getwindowgeometry", "--shell", window]).decode()
        geometry = dict(line.split("=", 1) for line in out.split() if "=" in line)
        at = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        if at == (0, 0, W, H):
            log("%s: the window at %s" % (when, at))
            return
        if time.monotonic() >= deadline:
            s.snapshot("moved")
            raise AssertionError("%s the game's window stands at %d,%d in %dx%d, wanted 0,0 in %dx%d" % (
                (when,) + at + (W, H)))
        time.sleep(0.1)


class LeftMonitor(driver.GameView):
    """The session as the game sees it on the left monitor: screenshots cut
    to the monitor, positions as they are."""

    def __init__(self, session):
        super().__init__(session, W, H)

    def to_game(self, img):
        return driver.Image(W, H, img.a[0:H, 0:W])

    def to_display(self, x, y):
        return x, y

    def from_display(self, x, y):
        return x, y


def monitors(s):
    return s._x(["xrandr", "--listmonitors"]).decode().strip().replace("\n", "; ")


def test_a_monitor_added_and_removed_mid_match():
    driver.require("openbox", "xprop", "xdotool", "xrandr")
    exe = driver.native_program()
    with tempfile.TemporaryDirectory(prefix="vardholm-monitors-") as tmp, \
            driver.Session("native_monitors", W, H) as s:
        s.start(["openbox"], name="openbox")
        wait_window_manager(s)
        counts = held.Counts(os.path.join(tmp, "counts"))
        env = {"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11", "LD_PRELOAD": held.tool("call_counts.so"),
               "VARDHOLM_CALL_COUNTS": counts.path}
        prog = s.start([exe], cwd=os.path.dirname(exe), env=env)
        game = scenario.Game(s, prog, scenario.solver_path(), W, H)
        game.build_both()
        window = game_window(s)
        check_in_place(s, window, "at the first shooting turn")

        for name, geometry, output in HALVES:
            s._x(["xrandr", "--setmonitor", name, geometry, output])
        log("split: %s" % monitors(s))
        time.sleep(1.0)  # the window manager moves the window, if it will
        check_in_place(s, window, "with two monitors")
        s.save(s.screenshot(), "split")
        shot = game.fire(1)
        held.check_held_relative(s, counts, game.aim_area(2), "with two monitors")

        for name, _, _ in HALVES:
            s._x(["xrandr", "--delmonitor", name])
        log("whole again: %s" % monitors(s))
        time.sleep(1.0)
        check_in_place(s, window, "with one monitor again")
        game.fire(2, solving=shot["next_solving"])
        held.check_held_relative(s, counts, game.aim_area(1), "with one monitor again")
        s.save(s.screenshot(), "whole")

        # Split once more: Escape reaches the game on two monitors too.
        for name, geometry, output in HALVES:
            s._x(["xrandr", "--setmonitor", name, geometry, output])
        time.sleep(1.0)
        check_in_place(s, window, "with two monitors again")
        lines = s.escape_ends(prog)
        if lines:
            raise AssertionError("standard error holds %r, wanted nothing" % lines)


def test_the_game_keeps_the_monitor_it_started_on():
    driver.require("openbox", "xprop", "xdotool", "xrandr")
    exe = driver.native_program()
    with driver.Session("native_first_monitor", 2 * W, H) as s:
        s.start(["openbox"], name="openbox")
        wait_window_manager(s)
        halves = [("left", "%d/270x%d/203+0+0" % (W, H), "screen"), ("right", "%d/270x%d/203+%d+0" % (W, H, W), "none")]
        for name, geometry, output in halves:
            s._x(["xrandr", "--setmonitor", name, geometry, output])
        log("before the start: %s" % monitors(s))
        prog = s.start([exe], cwd=os.path.dirname(exe), env={"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        game = scenario.Game(LeftMonitor(s), prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 30, "the intro laid out for the left monitor's %d x %d" % (W, H))
        window = game_window(s)
        check_in_place(s, window, "on the left monitor")
        s.save(s.screenshot(), "left-monitor")

        for name, _, _ in halves:
            s._x(["xrandr", "--delmonitor", name])
        log("whole: %s" % monitors(s))
        time.sleep(1.0)
        check_in_place(s, window, "with one monitor of the whole screen")
        game.press_ready()
        game.wait_building(1, 0)
        game.place(1, 0, 1)
        game.cells[1][0 * 8 + 1] = scenario.ROOF  # the part selected at start
        game.wait_castle(1, what="a roof in cell (0, 1)")
        s.save(s.screenshot(), "building")

        lines = s.escape_ends(prog)
        if lines:
            raise AssertionError("standard error holds %r, wanted nothing" % lines)
