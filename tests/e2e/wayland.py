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
  - standard error holds only the game's own lines;
  - a whole match of aimed shots through the held pointer ends in a
    victory where the pointer is the desktop's again (its cursor, and
    clicks where xdotool puts it);
  - at an output scale of 2 every game pixel is a 2 x 2 block and the
    picture reaches the output's right edge.
"""

import contextlib
import os
import time

import numpy as np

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
            compositor.Compositor(s, scale, protocol_log=os.environ.get("VARDHOLM_WAYLAND_PROTOCOL") == "1") as c:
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
        check_held(s, game, 1)
        check_shot_hands_over(s, game, 1)
        check_held(s, game, 2)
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
    keeps_castle(game, 1)
    s.save(s.last, "castle-1")
    game.press_ready()
    game.wait_building(2, 0, timeout=20)
    game.build(2, scenario.mirrored(CASTLE_PLAN))
    s.move(*away)
    game.wait_castle(2, timeout=20)
    keeps_castle(game, 2)
    game.press_ready()
    game.wait_for(game.is_shooting, 20, "player 1's first shooting turn")
    s.save(s.last, "shooting")


# The aiming cursor (resources/art/106.txt): its hotspot row is a white
# bar 27 pixels long, 13 each side of the hotspot, edged in black, and a
# white bar runs up through the hotspot for 13 rows.
ARM = 13


def find_cursor(img):
    """The hotspot of the aiming cursor as the screen shows it, or None.
    Where an edge of the screen cuts the bar, its other end places it."""
    a = img.a
    white = (a == 255).all(axis=2)
    black = (a == 0).all(axis=2)
    for y in np.flatnonzero(white.sum(axis=1) >= ARM + 1):
        for x0, x1 in driver.runs_of(white[y], ARM + 1):
            left = x0 > 0 and black[y, x0 - 1]
            right = x1 < img.width and black[y, x1]
            if x1 - x0 == 2 * ARM + 1 and left and right:
                x = x0 + ARM
            elif x0 == 0 and right and x1 - x0 <= 2 * ARM + 1:
                x = x1 - 1 - ARM
            elif x1 == img.width and left and x1 - x0 <= 2 * ARM + 1:
                x = x0 + ARM
            else:
                continue
            up = white[max(0, y - ARM):y, x]
            if len(up) >= min(y, 8) and up.all():
                return int(x), int(y)
    return None


def wait_cursor(s, game, test, timeout, what):
    """Screenshots until the cursor is seen where test(point) holds."""
    found = {}

    def seen(img):
        found["at"] = find_cursor(img)
        return found["at"] is not None and test(found["at"])
    try:
        s.wait_for(seen, timeout, what, describe=lambda img: "the cursor at %s" % (find_cursor(img),),
                   watch=game.prog)
    except AssertionError:
        raise
    return found["at"]


def inside(p, area):
    l, t, r, b = area
    return l <= p[0] < r and t <= p[1] < b


def push(s, dx, dy, steps=40):
    """Relative moves, as a mouse flung one way sends them."""
    moves = []
    for _ in range(steps):
        moves += ["mousemove_relative", "--", str(dx), str(dy)]
    s._x(["xdotool"] + moves)


def check_held(s, game, player):
    """Pushes past each edge of the player's area leave the cursor the
    player sees on that edge; one from the middle back brings it inside."""
    area = game.aim_area(player)
    l, t, r, b = area
    start = wait_cursor(s, game, lambda p: inside(p, area), 20, "the cursor in player %d's area %s" % (player, area))
    log("player %d's turn: the cursor at %s, inside %s" % (player, start, area))
    edges = [("right", (25, 0), lambda p: p[0] == r - 1), ("top", (0, -25), lambda p: p[1] == t),
             ("left", (-25, 0), lambda p: p[0] == l), ("bottom", (0, 25), lambda p: p[1] == b - 1)]
    for name, (dx, dy), on_edge in edges:
        push(s, dx, dy)
        at = wait_cursor(s, game, lambda p: on_edge(p) or not inside(p, area), 20,
                         "the cursor after a push past the %s edge" % name)
        log("push past the %s edge: the cursor at %s" % (name, at))
        if not inside(at, area) or not on_edge(at):
            s.save(s.last, "pushed-%s" % name)
            raise AssertionError("after a push past the %s edge of %s the cursor the player sees is at %s" % (
                name, area, at))
        # Back towards the middle, for the next edge.
        push(s, -dx * 4, -dy * 4, steps=3)


def check_shot_hands_over(s, game, shooter):
    """A click fires; the cursor then stands where the game puts it, in the
    next shooter's area, at once and before any move."""
    s._x(["xdotool", "click", "1"])
    want = game.pointer_after_shot(shooter)
    at = wait_cursor(s, game, lambda p: p == want, 20, "the cursor at %s after player %d's shot" % (want, shooter))
    log("after player %d's shot the cursor is at %s" % (shooter, at))
    s.save(s.last, "after-shot-%d" % shooter)


def keeps_castle(game, player, shots=6):
    """The castle, once shown, stays shown in every picture while the
    scenery moves around it (a frame sent with places of an older one
    shows some of its parts missing or flickering)."""
    for n in range(shots):
        img = game.s.screenshot()
        misses = game.castle_misses(img, player)
        if misses:
            game.s.save(img, "castle-%d-lost" % player)
            raise AssertionError("picture %d after castle %d was shown lacks cells (c, r, wanted, seen): %s" % (
                n, player, misses[:10]))
        time.sleep(0.07)


def check_about_box(s, prog):
    """In the intro (the castles' stones are the dialog's grey)."""
    s.key("alt+slash")
    s.wait_for(find_dialog, 20, "the About box after Alt+/", watch=prog)
    s.save(s.last, "about")
    s.key("Escape")
    s.wait_for(lambda im: find_dialog(im) is None, 20, "the About box closed by Escape", watch=prog)
    if not prog.running():
        raise AssertionError("the Escape that closed the About box ended the game")


@pytest.mark.parametrize("kind", KINDS)
def test_output_scale_two(kind):
    """A 1366 x 768 output at scale 2: the game's screen is 683 x 384, every
    game pixel a sharp 2 x 2 block, and the picture reaches the output's
    right edge (the game's own one-pixel outline is the only black there)."""
    sw, sh, k = 1366, 768, 2
    with desktop_game("scale2", kind, scale=k, width=sw, height=sh) as (s, c, prog):
        def blocks(img):
            a = img.a.copy()
            # weston's cursor, where home_pointer left it, is the compositor's
            # own picture, not the game's.
            a[:64, :64] = 0
            rows = (a[0::2] != a[1::2]).any(axis=(1, 2))
            cols = (a[:, 0::2] != a[:, 1::2]).any(axis=(0, 2))
            return int(rows.sum()), int(cols.sum())

        def intro(img):
            # The intro's panel at (60, 60) in game pixels.
            return img.pixel(k * 60, k * 60) == scenario.PANEL
        s.wait_for(intro, 30, "the intro at scale 2", watch=prog)
        c.home_pointer()
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "intro")
        rows, cols = blocks(img)
        log("%d row pairs and %d column pairs are not 2 x 2 blocks" % (rows, cols))
        if rows or cols:
            raise AssertionError("%d row pairs and %d column pairs at scale 2 are not 2 x 2 blocks" % (rows, cols))
        black = (img.a == 0).all(axis=(0, 2))
        strip = 0
        while strip < sw and black[sw - 1 - strip]:
            strip += 1
        log("black columns at the right edge: %d" % strip)
        if strip > k:
            raise AssertionError("a strip of %d black columns at the right edge" % strip)
        s.key("Escape")
        code = s.wait_exit(prog, 20)
        if code != 0:
            raise AssertionError("exit code %d after Escape\n%s" % (code, prog.output()))
        only_game_lines(prog)


class HeldPointerView(driver.GameView):
    """The session as a player's hand sees it on this desktop: while the
    game holds the pointer (its aiming cursor is on the screen) a move is
    a relative one from where that cursor stands, as a mouse gives it, and
    the pointer is where the cursor is seen; otherwise the compositor's
    pointer follows xdotool's (compositor.home_pointer)."""

    def __init__(self, session):
        super().__init__(session, session.width, session.height)

    def to_game(self, img):
        return img

    def pointer(self):
        at = find_cursor(self.s.screenshot())
        return at if at is not None else self.s.pointer()

    def move(self, x, y):
        at = find_cursor(self.s.screenshot())
        if at is None:
            self.s.move(x, y)
            return
        # The outer display's pointer has edges a mouse has not: while the
        # cursor rests on the screen's bottom row (where a shot leaves it),
        # the outer pointer is brought down too, which the confinement
        # absorbs, so that it has room for the moves up.
        ox, oy = self.s.pointer()
        if at[1] == self.height - 1 and oy < self.height - 1:
            self.s._x(["xdotool", "mousemove_relative", "--", "0", str(self.height - 1 - oy)])
        # The cursor seen may lag the last move by a frame: look again until
        # it stands still, then step the rest of the way.
        deadline = time.monotonic() + 10
        while at != (x, y) and time.monotonic() < deadline:
            self.s._x(["xdotool", "mousemove_relative", "--", str(x - at[0]), str(y - at[1])])
            last, at = at, None
            for _ in range(20):
                time.sleep(0.06)
                seen = find_cursor(self.s.screenshot())
                if seen is not None and seen == at:
                    break
                at = seen
            at = at or last

    def click(self, x, y):
        self.move(x, y)
        self.s._x(["xdotool", "click", "1"])


@pytest.mark.parametrize("kind", KINDS)
def test_match_ends_and_gives_the_pointer_back(kind):
    """A whole match of aimed shots through the held pointer; at the
    victory the pointer is the desktop's again: the cursor over the sky is
    the one the intro showed there, and a click on the ready button where
    xdotool puts the pointer starts the next intro."""
    with desktop_game("match", kind) as (s, c, prog):
        view = HeldPointerView(s)
        game = scenario.Game(view, prog, scenario.solver_path(), width=W, height=H)
        game.wait_for(game.is_intro, 60, "the intro, full screen on weston")
        c.home_pointer()
        sky = (W - 30, 200)  # right of the panel, in the intro and the victory alike
        box = (slice(sky[1] - 2, sky[1] + 30), slice(sky[0] - 2, W))
        s.move(*sky)
        time.sleep(0.5)
        desktop_cursor = s.screenshot().a[box].copy()
        build_both(s, game)
        winner = game.battle()
        game.wait_for(game.is_victory, 20, "the victory message of player %d" % winner)
        s.save(s.last, "victory")
        c.home_pointer()
        s.move(*sky)
        time.sleep(0.5)
        img = s.screenshot()
        if (img.a[box] != desktop_cursor).any():
            s.save(img, "victory-cursor")
            raise AssertionError("at the victory the cursor over the sky at %s is not the desktop's of the intro" % (
                sky,))
        s.click(*game.ready_point())
        game.wait_for(game.is_intro, 20, "the intro after the victory's ready button")
        s.key("Escape")
        code = s.wait_exit(prog, 20)
        if code != 0:
            raise AssertionError("exit code %d after Escape\n%s" % (code, prog.output()))
        only_game_lines(prog)


def test_online_host_on_wayland_waits_on_its_sockets():
    """A host on Wayland and a guest in a virtual X display: both building
    turns by real input on each side, each castle seen on the other's
    screen, then the host's Escape ends the guest's match at once. On
    Wayland the game waits on the compositor's connection and the relay's
    socket together; a wait that missed either would freeze input or the
    lockstep here."""
    import online
    exe = driver.native_program()
    with online.relay() as r, \
            driver.Session("wayland_online_host", W, H) as hs, compositor.Compositor(hs) as c, \
            driver.Session("wayland_online_guest", W, H) as gs:
        env = c.env("wayland")
        env.update({"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": None})
        host = hs.start([exe, "--host", "--server", r.address], cwd=os.path.dirname(exe), env=env)
        code = online.wait_output(host, r"Room code: ([0-9A-Z-]+)", 30, "the room's code").group(1)
        guest = online.start(gs, ["--join", code, "--server", r.address])
        for prog in (host, guest):
            online.wait_output(prog, r"the match in room %s begins" % code, 15, "the match's start")
        a = scenario.Game(hs, host, solver=None, width=W, height=H)
        b = scenario.Game(gs, guest, solver=None, width=W, height=H)
        a.wait_for(a.is_intro, 30, "the host's intro on weston")
        c.home_pointer()
        # The compositor draws its cursor into the host's picture: it is
        # moved off the castles before they are read there.
        online.build_both(a, b, before_reading=lambda g: g is a and hs.move(W // 2, 200))
        hs.key("Escape")
        code = hs.wait_exit(host, 20)
        assert code == 0, "exit code %d after Escape\n%s" % (code, host.output())
        online.wait_output(guest, r"the other player has left", 5, "the host's leaving on the guest's side")
        # Besides the game's lines only the room's code and the way in from
        # a browser, for the other player: nothing from libwayland or SDL.
        strangers = [line for line in host.output().splitlines()
                     if line.strip() and not line.startswith(("vardholm: ", "Room code: ", "In a browser: "))]
        assert not strangers, host.output()
