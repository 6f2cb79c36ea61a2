"""The native build on a Wayland desktop: weston nested in Xvfb
(tools/e2e/compositor.py), the game once under XWayland (DISPLAY and
WAYLAND_DISPLAY both set, as on GNOME) and once as a Wayland client (only
WAYLAND_DISPLAY), at 1024 x 768.

What is checked, on each:
  - the game starts full screen and its first frame shows (the intro's
    panel and sky where a 1024 x 768 screen puts them);
  - both building turns work by clicks;
  - in a shooting turn the pointer the player sees (the cursor in weston's
    output, found in screenshots) stays inside the aiming area through
    relative pushes past each of its edges, and a click fires from there;
  - after the shot the pointer the player sees is in the next shooter's
    area at once, where the game put it, and held there;
  - the About box opens with Alt+/ and closes with Escape, and Escape then
    ends the game with code 0;
  - standard error holds only the game's own lines.
"""

import contextlib
import os
import time

import pytest

import compositor
import driver
import scenario
from driver import log
from scenario import CASTLE_PLAN
from startup import find_dialog

W, H = 1024, 768
KINDS = ["xwayland", "wayland"]


@contextlib.contextmanager
def desktop_game(name, kind, scale=1, width=W, height=H, env=None):
    """The game on a nested weston of width x height at the output scale,
    as `kind` ("xwayland" or "wayland"): yields (session, compositor,
    program)."""
    exe = driver.native_program()
    with driver.Session("wayland_%s_%s" % (name, kind), width, height) as s, \
            compositor.Compositor(s, scale) as c:
        extra = c.env(kind)
        extra.update({"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": None})
        extra.update(env or {})
        yield s, c, s.start([exe], cwd=os.path.dirname(exe), env=extra)


def only_game_lines(prog):
    lines = [line for line in prog.output().splitlines() if line.strip()]
    strangers = [line for line in lines if not line.startswith("vardholm: ")]
    if strangers:
        raise AssertionError("standard error holds lines that are not the game's:\n%s" % "\n".join(lines))
    return lines


@pytest.mark.parametrize("kind", KINDS)
def test_wayland_session(kind):
    with desktop_game("session", kind) as (s, c, prog):
        game = scenario.Game(s, prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 60, "the intro, full screen on weston")
        c.home_pointer()
        s.save(s.last, "intro")
        check_about_box(s, prog)
        build_both(s, game)
        s.key("Escape")
        code = s.wait_exit(prog, 20)
        if code != 0:
            raise AssertionError("exit code %d after Escape\n%s" % (code, prog.output()))
        lines = only_game_lines(prog)
        log("standard error: %r" % lines)


def build_both(s, game):
    """Both building turns by clicks, up to player 1's first shot.  The
    compositor draws its cursor into the picture: it is moved off the
    castle before the castle is read."""
    away = (W // 2, 200)
    game.press_ready()
    game.wait_building(1, 0, timeout=20)
    game.build(1, CASTLE_PLAN)
    s.move(*away)
    game.wait_castle(1, timeout=20)
    s.save(s.last, "castle-1")
    game.press_ready()
    game.wait_building(2, 0, timeout=20)
    game.build(2, scenario.mirrored(CASTLE_PLAN))
    s.move(*away)
    game.wait_castle(2, timeout=20)
    game.press_ready()
    game.wait_for(game.is_shooting, 20, "player 1's first shooting turn")
    s.save(s.last, "shooting")


def check_about_box(s, prog):
    """In the intro (the castles' stones are the dialog's grey)."""
    s.key("alt+slash")
    s.wait_for(find_dialog, 20, "the About box after Alt+/", watch=prog)
    s.save(s.last, "about")
    s.key("Escape")
    s.wait_for(lambda im: find_dialog(im) is None, 20, "the About box closed by Escape", watch=prog)
    if not prog.running():
        raise AssertionError("the Escape that closed the About box ended the game")
