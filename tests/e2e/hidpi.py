"""The native build on a desktop scaled by 2, in a 1920 x 1080 display.

What is checked:
  - with GDK_SCALE=2 the game lays out for a 960 x 540 screen (the
    intro's panel and palette, castle 1's highlight at (50, 234) in game
    pixels) and every game pixel is shown as a 2 x 2 block;
  - a click at screen (132, 532) lands on game pixel (66, 266), cell (0, 1)
    of castle 1, which takes the selected part;
  - after both building turns the pointer is held in player 1's aiming
    area in screen pixels, (0, 318)-(762, 1080): moves outside end on its
    edge, a move to its far corner stays where it is;
  - with Xft.dpi = 192 in the X resources and no GDK_SCALE the game is
    scaled by 2 as well.
"""

import os
import subprocess
import time

import driver
import scenario
from driver import log
from scenario import CASTLE_PLAN, ROOF

SW, SH = 1920, 1080  # the screen
SCALE = 2
W, H = SW // SCALE, SH // SCALE  # what the game sees


def unblocked_rows(img):
    """Rows of the screen whose pixels are not in 2 x 2 blocks of one colour."""
    a = img.a
    bad = (a[0::2] != a[1::2]).any(axis=(1, 2)) | (a[0::2, 0::2] != a[0::2, 1::2]).any(axis=(1, 2))
    return [2 * int(y) for y in bad.nonzero()[0]]


def check_blocks(s, img, label):
    bad = unblocked_rows(img)
    if bad:
        s.save(img, "not-blocks-" + label)
        raise AssertionError("%s: %d row pairs are not 2 x 2 blocks, the first at y = %d" % (label, len(bad), bad[0]))
    log("%s: every pixel a 2 x 2 block" % label)


class ScaledSession(driver.GameView):
    """The session as the game sees it: a screenshot keeps one pixel of each
    block, and positions are multiplied on the way out and divided on the
    way in."""

    def __init__(self, session, scale):
        super().__init__(session, session.width // scale, session.height // scale)
        self.k = scale

    def to_game(self, img):
        return driver.Image(self.width, self.height, img.a[::self.k, ::self.k][:self.height, :self.width])

    def to_display(self, x, y):
        return x * self.k, y * self.k

    def from_display(self, x, y):
        return x // self.k, y // self.k


def wait_screen_pointer(s, want, timeout=3.0):
    deadline = time.monotonic() + timeout
    while True:
        seen = s.pointer()
        if seen == want or time.monotonic() >= deadline:
            return seen
        time.sleep(0.05)


def check_confinement(s):
    """Player 1's area is (0, 159)-(381, 540) in game pixels: (0, 318)-(762,
    1080) on the screen."""
    cases = [((1900, 50), (760, 318)), ((1000, 700), (760, 700)), ((761, 1079), (761, 1079)),
             ((5, 10), (4, 318))]
    for to, want in cases:
        s.move(*to)
        seen = wait_screen_pointer(s, want)
        log("pointer moved to %s is at %s" % (to, seen))
        if seen != want:
            raise AssertionError("a move to %s left the pointer at %s, wanted %s" % (to, seen, want))


def shooting(game, img):
    """A shooting state at 960 x 540: sky where the panel was, no highlight, no counter."""
    sky = img.pixel(20, 150) == scenario.SKY or img.pixel(W - 20, 150) == scenario.SKY
    return (sky and not game.highlighted(img, 1) and not game.highlighted(img, 2)
            and game.counter_pixels(img, scenario.counter_colour(0)) == 0)


def test_scaled_by_gdk_scale():
    exe = driver.native_program()
    with driver.Session("native_hidpi", SW, SH) as s:
        prog = s.start([exe], cwd=os.path.dirname(exe),
                       env={"GDK_SCALE": "2", "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        scaled = ScaledSession(s, SCALE)
        game = scenario.Game(scaled, prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 30, "the intro laid out for 960 x 540")
        s.save(s.last, "intro")
        check_blocks(s, s.last, "intro")

        game.press_ready()
        game.wait_building(1, 0)
        # The first part goes where the screen click lands: game pixel (66, 266).
        s.click(132, 532)
        game.cells[1][0 * 8 + 1] = ROOF  # the part selected at start
        game.wait_castle(1, what="a roof in cell (0, 1) after a click at screen (132, 532)")
        game.build(1, CASTLE_PLAN)
        game.wait_castle(1)
        check_blocks(s, s.last, "castle 1 built")
        game.press_ready()
        game.wait_building(2, 0)
        game.build(2, scenario.mirrored(CASTLE_PLAN))
        game.wait_castle(2)
        game.press_ready()
        game.wait_for(lambda im: shooting(game, im), 5, "player 1's first shooting turn")
        s.save(s.last, "shooting")
        check_confinement(s)
        s.key("Escape")
        code = s.wait_exit(prog, 5)
        if code != 0:
            raise AssertionError("exit code %d after Escape" % code)


def test_scaled_by_xft_dpi():
    driver.require("xrdb")
    exe = driver.native_program()
    with driver.Session("native_hidpi_xft", SW, SH) as s:
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=b"Xft.dpi: 192\n", env=s.env(), check=True, timeout=20)
        prog = s.start([exe], cwd=os.path.dirname(exe),
                       env={"GDK_SCALE": "", "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        scaled = ScaledSession(s, SCALE)
        game = scenario.Game(scaled, prog, solver=None, width=W, height=H)
        game.wait_for(game.is_intro, 30, "the intro laid out for 960 x 540 at Xft.dpi 192")
        check_blocks(s, s.last, "intro at Xft.dpi 192")
